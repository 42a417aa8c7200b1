#include "PackageFixtures.h"

#include "core/Keys.h"
#include "packages/PackageContents.h"
#include "packages/PackageReading.h"
#include "packages/TPackageDeepCheck.h"
#include "packages/TPackageEditor.h"
#include "packages/TPackageVerifier.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <zip.h>

namespace {
// An entry as a crafted package holds it: what the builder never writes is asked of the
// library directly. unixMode, when not 0, is the Unix file mode the entry records.
struct TRawEntry {
  QByteArray name;
  QByteArray data;
  zip_uint32_t unixMode = 0;
};

void WriteRawZip(const QString &zipFile, const QByteArray &password,
                 const QVector<TRawEntry> &entries) {
  int error = 0;
  zip_t *zip = zip_open(QFile::encodeName(zipFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  for (const TRawEntry &e : entries) {
    zip_source_t *source =
        zip_source_buffer(zip, e.data.constData(), zip_uint64_t(e.data.size()), 0);
    const zip_int64_t index = zip_file_add(zip, e.name.constData(), source, 0);
    ASSERT_GE(index, 0) << e.name.left(80).constData();
    ASSERT_EQ(zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1), 0);
    ASSERT_EQ(
        zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password.constData()),
        0);
    if (e.unixMode != 0) {
      ASSERT_EQ(zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                 e.unixMode << 16),
                0);
    }
  }
  ASSERT_EQ(zip_close(zip), 0);
}

QVector<TRawEntry> RawEntries(const TFixtureBook &book) {
  QVector<TRawEntry> raw;
  for (const auto &[name, data] : PackageEntries(book))
    raw.append({name.toLatin1(), data});
  return raw;
}

struct TCrafted {
  const char *what;
  QString bookNo;
  std::function<void(QVector<TRawEntry> &)> craft;
  int code;
  QByteArray entry; // the entry the verdict names
};
} // namespace

// Packages holding entries this system never writes: each fails verification, deep or
// not, with a code and the entry's name, and the editor refuses to rewrite it.
TEST(PackageContents, EveryEntryAPackageCannotHoldIsRefusedEverywhere) {
  QTemporaryDir dir;
  const QByteArray longName = QByteArray(60000, 'a') + ".jpg";
  const QVector<TCrafted> cases = {
      {"a name that climbs out of the folder", "0001",
       [](QVector<TRawEntry> &e) {
         e.append(TRawEntry{"../001230001N001.jpg", "x"});
       },
       kForeignEntryCode, "../001230001N001.jpg"},
      {"an absolute name", "0002",
       [](QVector<TRawEntry> &e) {
         e.append(TRawEntry{"/tmp/victim.jpg", "x"});
       },
       kForeignEntryCode, "/tmp/victim.jpg"},
      {"a backslash traversal", "0003",
       [](QVector<TRawEntry> &e) {
         e.append(TRawEntry{"..\\..\\victim.jpg", "x"});
       },
       kForeignEntryCode, "..\\..\\victim.jpg"},
      {"a page entry that is a symbolic link", "0004",
       [](QVector<TRawEntry> &e) { e[1].unixMode = 0120777; }, kForeignEntryCode,
       "001230004N001.jpg"},
      {"a second document", "0005",
       [](QVector<TRawEntry> &e) {
         e.append(TRawEntry{"001230005N.BOOKINFO", e.last().data});
       },
       kForeignEntryCode, "001230005N.BOOKINFO"},
      {"a second document of another name", "0006",
       [](QVector<TRawEntry> &e) {
         e.prepend(TRawEntry{"001230006Nold.bookinfo", e.last().data});
       },
       kForeignEntryCode, "001230006N.bookinfo"},
      {"a name of 60,000 characters", "0007",
       [&longName](QVector<TRawEntry> &e) {
         e.append(TRawEntry{longName, "x"});
       },
       kForeignEntryCode, longName},
      {"30,000 junk entries", "0008",
       [](QVector<TRawEntry> &e) {
         for (int i = 0; i < 30000; ++i)
           e.append(TRawEntry{QByteArray("junk") + QByteArray::number(i), QByteArray()});
       },
       kForeignEntryCode, "junk0"},
      {"a folder entry", "0009",
       [](QVector<TRawEntry> &e) {
         e.append(TRawEntry{"pages/", QByteArray()});
       },
       kForeignEntryCode, "pages/"},
      {"an image no row names", "0010",
       [](QVector<TRawEntry> &e) {
         e.insert(2, TRawEntry{"001230010N009.jpg", e[1].data});
       },
       dcImageWithoutRow, "001230010N009.jpg"},
      {"a name outside ASCII", "0011",
       [](QVector<TRawEntry> &e) {
         e.append(TRawEntry{"001230011N\xd8\xb5.jpg", "x"});
       },
       kForeignEntryCode, "001230011N\xd8\xb5.jpg"},
      {"sound", "0012", [](QVector<TRawEntry> &) {}, 0, {}},
  };
  for (const TCrafted &c : cases) {
    const TFixtureBook book = DeepBook(c.bookNo);
    QVector<TRawEntry> entries = RawEntries(book);
    c.craft(entries);
    WriteRawZip(dir.filePath(book.stem() + ".zip"), PasswordOf(book), entries);
  }

  TPackageVerifier verifier(QStringLiteral("00123"), TKeys::Defaults());
  const TPackageDeepCheck deep(TKeys::Defaults(), 2);
  for (const bool deepRun : {false, true}) {
    verifier.SetDeepCheck(deepRun ? &deep : nullptr);
    const TVerifyResult r = verifier.VerifyFolder(dir.path());
    ASSERT_EQ(r.verdicts.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
      const TCrafted &c = cases[i];
      const TPackageVerdict &v = r.verdicts[i];
      EXPECT_EQ(v.code, c.code) << c.what << (deepRun ? " (deep) " : " ") << v.line.toStdString();
      if (c.code == 0)
        continue;
      const QString entry = QString::fromLatin1(c.entry);
      EXPECT_TRUE(v.line.startsWith(InvalidPackageLine(v.stem, c.code)))
          << c.what << v.line.toStdString();
      // A deep run names an image without its row as it names every failing page.
      EXPECT_TRUE(v.line.contains(ShownEntryName(entry)) || (deepRun && v.line.contains(entry)))
          << c.what << v.line.left(300).toStdString();
      EXPECT_LT(v.line.size(), 400) << c.what;
    }
    EXPECT_EQ(r.rows.size(), 1) << "deep: " << deepRun;
  }

  // The deep check, asked alone, refuses them as well.
  for (const TCrafted &c : cases) {
    if (c.code != kForeignEntryCode)
      continue;
    const TFixtureBook book = DeepBook(c.bookNo);
    const TDeepCheckResult result =
        deep.Check(dir.filePath(book.stem() + ".zip"), PasswordOf(book), book.stem());
    ASSERT_FALSE(result.failures.isEmpty()) << c.what;
    EXPECT_EQ(result.failures.first().code, c.code) << c.what;
    EXPECT_EQ(result.failures.first().file, ShownEntryName(QString::fromLatin1(c.entry))) << c.what;
  }

  // The editor rewrites only the sound package.
  TPackageEditor editor(dir.path(), TKeys::Defaults());
  QStringList scanned;
  TRunFeedback scanLog;
  scanLog.log = [&scanned](const QString &l) { scanned << l; };
  ASSERT_EQ(editor.Scan(editor.ListPackages(), scanLog), QString())
      << scanned.join('\n').toStdString();
  QStringList log;
  TRunFeedback feedback;
  feedback.log = [&log](const QString &l) { log << l; };
  EXPECT_EQ(editor.Save("00123", "n", "pari", feedback), 1);
  EXPECT_EQ(editor.failed(), editor.rows().size() - 1);
  for (const QString &line : log)
    EXPECT_TRUE(line.contains(QStringLiteral(" ویرایش نشد: فایل ")))
        << line.left(300).toStdString();
}

TEST(PackageContents, ShownNamesAreEscapedAndShortened) {
  EXPECT_EQ(ShownEntryName("a\nb"), QStringLiteral("a\\x0ab"));
  EXPECT_EQ(EntryFaultText({kForeignEntryCode, "../a", "f"}),
            QStringLiteral("فایل ") + QChar(0x2066) + "../a" + QChar(0x2069) + " f");
  const QString shown = ShownEntryName(QString(60000, 'a'));
  EXPECT_LT(shown.size(), 120);
  EXPECT_TRUE(shown.contains(QStringLiteral("60000 نویسه")));
}
