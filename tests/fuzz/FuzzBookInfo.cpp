// The book information document, as read from a book folder or a package.
#include "FuzzSupport.h"

#include "core/Keys.h"
#include "core/QuillonError.h"
#include "packages/BookInfoReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartFuzzing();
  static const TKeys keys = TKeys::Defaults();
  try {
    ReadBookInfoDocument(Bytes(data, size), keys);
  } catch (const QuillonError &) {
  }
  return 0;
}
