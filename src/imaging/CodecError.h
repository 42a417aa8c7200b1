#pragma once

#include <stdexcept>
#include <string>

// Why an image could not be decoded or encoded; the caller adds the file name.
class TCodecError : public std::runtime_error {
public:
  explicit TCodecError(const std::string &reason) : std::runtime_error(reason) {}
};
