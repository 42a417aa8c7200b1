#include "packages/EntryIndex.h"

#include "packages/PackageContents.h"

TEntryIndex::TEntryIndex(const QStringList &names) {
  m_names.reserve(names.size());
  for (const QString &name : names) {
    const QString folded = name.toCaseFolded();
    m_names.insert(folded);
    // A name longer than any page's is no page, and its prefixes would fill memory.
    if (!folded.endsWith(QLatin1String(".jpg")) || folded.size() > kMaxEntryNameLength)
      continue;
    const qsizetype stem = folded.size() - 4;
    for (qsizetype length = 0; length <= stem; ++length)
      m_jpegPrefixes.insert(folded.left(length));
  }
}

bool TEntryIndex::Contains(const QString &name) const {
  return m_names.contains(name.toCaseFolded());
}

bool TEntryIndex::HasJpegStartingWith(const QString &prefix) const {
  return m_jpegPrefixes.contains(prefix.toCaseFolded());
}
