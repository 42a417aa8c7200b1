#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The entry names of a package, for checking every page line of a large package
// against them: each look-up takes the same time however many entries there are.
// Letter case is ignored, as in the archive's own name matching.
class TEntryIndex {
public:
  explicit TEntryIndex(const QStringList &names);

  bool Contains(const QString &name) const;
  // Whether some entry is named prefix, then anything, then ".jpg".
  bool HasJpegStartingWith(const QString &prefix) const;

private:
  QSet<QString> m_names;
  QSet<QString> m_jpegPrefixes; // every prefix of every ".jpg" entry's name before ".jpg"
};
