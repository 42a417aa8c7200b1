/*
 * Builds the same five-name list afresh on each call.
 */
#include "core/Typeface.h"

QStringList SansFamilies() {
  return {QStringLiteral("Tahoma"), QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans"),
          QStringLiteral("Vazirmatn"), QStringLiteral("DejaVu Sans")};
}
