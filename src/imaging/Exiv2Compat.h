#pragma once

// The few names that differ between Exiv2 0.27 (Debian 12) and 0.28 (Debian 13):
// the owning image pointer, the type of buffer sizes and the 64-bit reading of a
// value. Both versions throw exceptions derived from std::exception (0.27's
// Exiv2::AnyError, 0.28's Exiv2::Error), which is all the callers catch.

#include <exiv2/exiv2.hpp>

#include <cstddef>
#include <cstdint>

#if EXIV2_TEST_VERSION(0, 28, 0)
using TExivImagePtr = Exiv2::Image::UniquePtr;
using TExivSize = size_t;
inline int64_t ExivInteger(const Exiv2::Exifdatum &datum) {
  return datum.toInt64();
}
#else
using TExivImagePtr = Exiv2::Image::AutoPtr;
using TExivSize = long;
inline int64_t ExivInteger(const Exiv2::Exifdatum &datum) {
  return datum.toLong();
}
#endif
