#pragma once

#include <stdexcept>
#include <string>

// Why an image could not be decoded; the caller adds the file name.
class TDecodeError : public std::runtime_error {
public:
  explicit TDecodeError(const std::string &reason) : std::runtime_error(reason) {}
};
