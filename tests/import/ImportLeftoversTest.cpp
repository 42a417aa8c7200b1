#include "import/ImportLeftovers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void Touch(const QString &path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write("x");
}
} // namespace

// What an import made in the book's temporary folder goes when it ends unrecorded; a file
// it did not make stays, with the folder.
TEST(ImportLeftovers, RemovesWhatTheImportMadeAndKeepsWhatItDidNot) {
  QTemporaryDir dir;
  const QString temp = dir.filePath(QStringLiteral("0045N_temp"));
  ASSERT_TRUE(QDir().mkpath(temp));
  TPageList pages(2);
  pages[0].file_name.setText(QStringLiteral("IMG_1.jpg"));
  pages[1].file_name.setText(QStringLiteral("صفحه 2.png"));
  const QStringList own{"IMG_1.jpg",
                        "IMG_1.jpg.fingerprint",
                        "IMG_1.jpg.thumb",
                        "صفحه 2.png",
                        "IMG_1.jpg.Ab12Cd", // a page being written when the run was cut short
                        "01-k3x9.bin",
                        "01-k3x9.res",        // the batch's exchange files
                        "02-k3x9.res.Zz09aB", // and one being written
                        "01.err"};
  for (const QString &name : own)
    Touch(QDir(temp).filePath(name));
  Touch(QDir(temp).filePath("notes.txt"));
  Touch(QDir(temp).filePath("IMG_9.jpg")); // not a page of this import

  QStringList kept;
  EXPECT_FALSE(RemoveImportLeftovers(temp, pages, &kept));
  kept.sort();
  EXPECT_EQ(kept, (QStringList{"IMG_9.jpg", "notes.txt"}));
  EXPECT_TRUE(QDir(temp).exists());

  ASSERT_TRUE(QFile::remove(QDir(temp).filePath("notes.txt")));
  ASSERT_TRUE(QFile::remove(QDir(temp).filePath("IMG_9.jpg")));
  Touch(QDir(temp).filePath("IMG_1.jpg"));
  EXPECT_TRUE(RemoveImportLeftovers(temp, pages, &kept));
  EXPECT_TRUE(kept.isEmpty());
  EXPECT_FALSE(QDir(temp).exists());
  EXPECT_TRUE(QDir(dir.path()).exists()) << "the office's folder stays";

  // Nothing made, nothing to remove.
  EXPECT_TRUE(RemoveImportLeftovers(temp, pages));
  EXPECT_TRUE(RemoveImportLeftovers(QString(), pages));
}
