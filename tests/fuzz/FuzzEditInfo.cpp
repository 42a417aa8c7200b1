// The "edit_info.txt" entry of a package: the office data written by the
// package editor, read back by the verifier and the editor.
#include "FuzzSupport.h"

#include "core/Keys.h"
#include "core/QuillonError.h"
#include "packages/PackageReading.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartFuzzing();
  static const TKeys keys = TKeys::Defaults();
  try {
    const TEditedOffice edited = ParseEditedOffice(Bytes(data, size), keys);
    // What the editor writes for an office must read back as that office.
    if (edited.present != edited.problem.isEmpty())
      std::abort();
    if (edited.present) {
      const TEditedOffice again = ParseEditedOffice(
          EditInfoText(edited.code, edited.notary_name, edited.person_name, keys).toLatin1(), keys);
      if (!again.present || again.code != edited.code || again.notary_name != edited.notary_name ||
          again.person_name != edited.person_name)
        std::abort();
    }
  } catch (const QuillonError &) {
  }
  return 0;
}
