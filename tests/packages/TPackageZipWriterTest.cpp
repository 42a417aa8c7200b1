#include "PackageFixtures.h"

#include "core/QuillonError.h"
#include "packages/TPackageZipWriter.h"
#include "packages/TZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {

const QByteArray kPassword = "K7Q2M9X4B1Z8W3N6P5R0";

// Files of every size that matters to the cipher and the deflate stream: empty, one
// byte, incompressible and repetitive.
QStringList WriteSources(const QString &folder, int count) {
  std::mt19937 rng(11);
  QStringList sources;
  for (int i = 0; i < count; ++i) {
    QByteArray data;
    const int size = i == 0 ? 0 : i == 1 ? 1 : int(rng() % 200000);
    data.reserve(size);
    for (int k = 0; k < size; ++k)
      data.append(i % 2 ? char(rng()) : char('a' + k % 7));
    const QString file =
        QDir(folder).filePath(QStringLiteral("001230045N%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
    sources << file;
  }
  return sources;
}

} // namespace

// Whatever the number of threads, the archive holds every file in the order given,
// each entry deflated and encrypted, readable by libzip, Info-ZIP and 7-Zip.
TEST(PackageZipWriter, EntriesInOrderReadableByEveryReader) {
  QTemporaryDir dir;
  const QStringList sources = WriteSources(dir.path(), 23);
  for (const int threads : {1, 2, 7}) {
    SCOPED_TRACE(threads);
    const QString zipFile = dir.filePath(QStringLiteral("book%1.zip").arg(threads));
    TPackageZipWriter(threads).Write(zipFile, sources, kPassword);

    TZipArchive zip;
    ASSERT_TRUE(zip.Open(zipFile, TZipArchive::Mode::Read, kPassword));
    EXPECT_TRUE(zip.PasswordFits());
    EXPECT_TRUE(zip.UnencryptedEntries().isEmpty());
    ASSERT_EQ(zip.EntryNames().size(), sources.size());
    for (int i = 0; i < sources.size(); ++i) {
      EXPECT_EQ(zip.EntryNames()[i], QFileInfo(sources[i]).fileName());
      QFile source(sources[i]);
      ASSERT_TRUE(source.open(QIODevice::ReadOnly));
      EXPECT_EQ(zip.ReadEntry(i, 1 << 30), source.readAll()) << i;
    }
    zip.Discard();
    EXPECT_EQ(
        RunTool(QStringLiteral("unzip"), {"-t", "-P", QString::fromLatin1(kPassword), zipFile})
            .code,
        0);
    const TToolResult sevenZip = RunTool(
        QStringLiteral("7z"),
        {QStringLiteral("t"), QStringLiteral("-p") + QString::fromLatin1(kPassword), zipFile});
    EXPECT_EQ(sevenZip.code, 0) << sevenZip.out.toStdString();
    EXPECT_NE(RunTool(QStringLiteral("unzip"), {"-t", "-P", "WRONGPASSWORD", zipFile}).code, 0);
    // Each entry carries the time its file was last written, as zip -1 gives it.
    const QString listed = RunTool(QStringLiteral("unzip"), {"-l", zipFile}).out;
    for (const QString &source : sources) {
      const QFileInfo file(source);
      EXPECT_TRUE(listed.contains(file.lastModified().toString("yyyy-MM-dd hh:mm") + "   " +
                                  file.fileName()))
          << listed.toStdString();
    }
  }
}

// More entries than the classic end record counts: the ZIP64 records say how many.
TEST(PackageZipWriter, MoreThan65535EntriesGetTheZip64Records) {
  QTemporaryDir dir;
  QStringList sources;
  const QString one = dir.filePath(QStringLiteral("a.jpg"));
  QFile out(one);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("page");
  out.close();
  // The same file under many names, in folders of their own.
  for (int i = 0; i < 65540; ++i) {
    const QString sub = dir.filePath(QString::number(i / 1000));
    if (i % 1000 == 0) {
      ASSERT_TRUE(QDir().mkpath(sub));
    }
    const QString link = QDir(sub).filePath(QStringLiteral("p%1.jpg").arg(i));
    ASSERT_TRUE(QFile::link(one, link));
    sources << link;
  }
  const QString zipFile = dir.filePath(QStringLiteral("many.zip"));
  TPackageZipWriter(4).Write(zipFile, sources, kPassword);
  TZipArchive zip;
  ASSERT_TRUE(zip.Open(zipFile, TZipArchive::Mode::Read, kPassword));
  EXPECT_EQ(zip.EntryNames().size(), 65540);
  EXPECT_EQ(zip.ReadEntry(65539, 100), QByteArray("page"));
  zip.Discard();
  EXPECT_EQ(
      RunTool(QStringLiteral("unzip"), {"-t", "-q", "-P", QString::fromLatin1(kPassword), zipFile})
          .code,
      0);
}

// A file that cannot be read ends the archive: nothing is left under its name, and the
// reason names the file.
TEST(PackageZipWriter, AnUnreadableSourceLeavesNothing) {
  QTemporaryDir dir;
  QStringList sources = WriteSources(dir.path(), 5);
  sources.insert(3, dir.filePath(QStringLiteral("missing.jpg")));
  const QString zipFile = dir.filePath(QStringLiteral("book.zip"));
  try {
    TPackageZipWriter(3).Write(zipFile, sources, kPassword);
    ADD_FAILURE() << "written";
  } catch (const QuillonError &error) {
    EXPECT_TRUE(error.message().contains(QStringLiteral("missing.jpg")))
        << error.message().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(zipFile));
}
