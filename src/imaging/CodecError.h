#pragma once

#include <stdexcept>
#include <string>

// What is wrong with an image that cannot be taken, as the operator is told.
enum class TImageFault {
  Unreadable,  // the file cannot be read
  Damaged,     // damaged or cut short
  Unsupported, // a kind of image the engine does not read
  TooLarge,    // above the size limit or the page memory budget
  OutOfMemory, // the system granted less memory than the page needs
};

// Why an image could not be decoded or encoded, in the library's words; the
// caller adds the file name.
class TCodecError : public std::runtime_error {
public:
  explicit TCodecError(const std::string &reason, TImageFault fault = TImageFault::Damaged)
      : std::runtime_error(reason), m_fault(fault) {}
  TImageFault fault() const { return m_fault; }

private:
  TImageFault m_fault;
};
