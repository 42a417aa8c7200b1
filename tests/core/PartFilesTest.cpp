#include "core/PartFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The pattern has no anchors, yet "x001230045N.zip.aZ09xy" must be refused, so IsPartName has to
// match the whole name. Ignoring case applies to the package part only; the hexadecimal digits
// after it stay lower case.
const QRegularExpression kPackages(QStringLiteral("[0-9]{9}[NFZAOE]M?\\.zip"),
                                   QRegularExpression::CaseInsensitiveOption);

void Touch(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Part names start with a dot, so without QDir::Hidden a leftover would go unnoticed. Sorting by
// name gives the comparisons a fixed order.
QStringList Files(const QTemporaryDir &dir) {
  return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

TEST(PartFiles, OnlyOurOwnTemporaryNamesAreRecognised) {
  const struct {
    const char *name;
    bool ours;
  } cases[] = {
      {".001230045N.zip.1f2e3d4c.part", true},          // ours
      {".001230045NM.zip.1f2e3d4c5b6a7980.part", true}, // ours, 64 random bits
      {".001230045N.zip.1f2e.part.aZ09xy", true},       // the zip library's beside ours
      // The zip library's form beside a package: never made here, so a user's own.
      {"001230045N.zip.aZ09xy", false},
      {"001230045N.zip.backup", false},
      {"001230045N.zip.sha256", false},
      {"001230045N.zip.md5sum", false},
      {"001230045N.zip", false},       // a package
      {"001230045N.zip.aZ09x", false}, // five letters
      {"001230045N.zip.aZ09x!", false},
      {".001230045N.zip.1F2E.part", false}, // upper-case digits are not ours
      {".001230045N.zip.1f2e.part.old", false},
      {".holiday.zip.1f2e.part", false}, // not a package name of ours
      {"holiday.zip.aZ09xy", false},
      {"x001230045N.zip.aZ09xy", false},
      {".001230045N.zip.part", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsPartName(QString::fromLatin1(c.name), kPackages), c.ours) << c.name;
}

TEST(PartFiles, PartNamesAreHiddenUnusedAndRecognised) {
  QTemporaryDir dir;
  const QString final = dir.filePath(QStringLiteral("001230045N.zip"));
  const QString part = UnusedPartName(final);
  EXPECT_EQ(QFileInfo(part).path(), dir.path());
  EXPECT_TRUE(QFileInfo(part).fileName().startsWith(QStringLiteral(".001230045N.zip.")));
  EXPECT_TRUE(IsPartName(QFileInfo(part).fileName(), kPackages));
  // Only a name is handed out; creating the file is left to the caller.
  EXPECT_FALSE(QFile::exists(part));
}

TEST(PartFiles, ARunRemovesWhatEarlierRunsLeftButNotWhatAnotherRunMakes) {
  QTemporaryDir dir;
  const QStringList left = {".001230045N.zip.1f2e.part", ".001230045N.zip.1f2e.part.aZ09xy"};
  const QStringList others = {".holiday.zip.1f2e.part", "001230045N.zip", "001230046N.zip.qq11ZZ",
                              "notes.txt"};
  for (const QString &name : left + others)
    Touch(dir.filePath(name));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("001230047N.zip.aaaaaa")));
  {
    const TFolderRun first(dir.path(), kPackages);
    EXPECT_TRUE(first.locked());
    EXPECT_EQ(Files(dir), (QStringList{".holiday.zip.1f2e.part", "001230045N.zip",
                                       "001230046N.zip.qq11ZZ", "notes.txt"}));

    // While the first run works, another one leaves its part files alone.
    Touch(dir.filePath(QStringLiteral(".001230048N.zip.77.part")));
    const TFolderRun second(dir.path(), kPackages);
    EXPECT_TRUE(second.locked());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral(".001230048N.zip.77.part"))));
  }
  // Once both ended, the next run clears it.
  const TFolderRun third(dir.path(), kPackages);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".001230048N.zip.77.part"))));
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("001230047N.zip.aaaaaa"))).isDir());
}
