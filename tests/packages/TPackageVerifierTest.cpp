#include "PackageFixtures.h"

#include "core/Keys.h"
#include "core/QuillonError.h"
#include "packages/PackageReading.h"
#include "packages/TPackageDeepCheck.h"
#include "packages/TPackageVerifier.h"
#include "packages/TZipArchive.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <zip.h>

namespace {
// Code 0 leaves the sentence without a reason. Some cases append further detail, so the trailing
// blank and the order of the parts matter to the comparison.
QString Bad(const QString &stem, int code) {
  return QStringLiteral("فایل ") + stem + QStringLiteral(" معتبر نیست ") +
         (code ? VerdictCodeText(code) : QString());
}
QString Good(const QString &stem) {
  return QStringLiteral("فایل ") + stem + QStringLiteral(" با موفقیت پردازش شد ");
}

TFixtureBook Book(const QString &bookNo) {
  TFixtureBook b;
  b.book_no = bookNo;
  return b;
}

// Writes entries as the builder would, except that those named in plain are stored
// without encryption: what the builder never does, so the library is asked directly.
void WriteZipLeavingPlain(const QString &zipFile, const QByteArray &password,
                          const TEntries &entries, const QStringList &plain) {
  int error = 0;
  zip_t *zip = zip_open(QFile::encodeName(zipFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  for (const auto &[name, data] : entries) {
    // The library does not copy the buffer and reads it only in zip_close. The entries therefore
    // have to outlive the loop, which they do because the caller owns them.
    zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
    const zip_int64_t index = zip_file_add(zip, name.toLatin1().constData(), source, 0);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1), 0);
    // The password is set for each entry separately, so one archive can mix encrypted and plain
    // entries.
    if (!plain.contains(name)) {
      ASSERT_EQ(zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE,
                                        password.constData()),
                0);
    }
  }
  // Everything is written here, so an error in the data or in the encryption settings may show up
  // only at this point.
  ASSERT_EQ(zip_close(zip), 0);
}

// One faulty package: make writes it into the folder, and line is the exact log line it must
// produce. The stem is also used to put the expected lines in order.
struct Case {
  const char *what;
  std::function<void(const QString &folder)> make;
  QString stem;
  QString line;
};
} // namespace

// One folder holding a package made wrong on purpose for each verdict; the
// log holds one line per package, in file name order.
TEST(Verifier, EachVerdictOnOneFolder) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  const std::vector<Case> cases = {
      {"sound, quality 0 counts only in the page count",
       [](const QString &f) {
         TFixtureBook b = Book("0001");
         b.quality = {1, 0, 3};
         b.notaryName = QString();
         WritePackage(f, b);
       },
       "001230001N", Good("001230001N")},
      {"nine-character name",
       [](const QString &f) { QFile::rename(WritePackage(f, Book("0002")), f + "/001230002.zip"); },
       "001230002", Bad("001230002", 1)},
      {"two dots: the stem ends at the last, and such a name opens as no book",
       [](const QString &f) {
         QFile::rename(WritePackage(f, Book("0003")), f + "/0012300.03N.zip");
       },
       "0012300.03N", Bad("0012300.03N", 3)},
      {"not a zip archive",
       [](const QString &f) {
         QFile file(f + "/001230004N.zip");
         file.open(QIODevice::WriteOnly);
         file.write("not a zip archive at all");
       },
       "001230004N", Bad("001230004N", 2) + QStringLiteral(" - فایل از نوع zip نیست")},
      {"wrong password: opened, but its entries' check bytes refuse the password",
       [](const QString &f) {
         WriteZip(f + "/001230005N.zip", "WRONG", PackageEntries(Book("0005")));
       },
       "001230005N",
       Bad("001230005N", 2) +
           QStringLiteral(" - رمز فایل با نام آن مطابقت ندارد و محتوای آن خوانده نشد")},
      {"cut short: the directory at its end is lost",
       [](const QString &f) {
         QFile file(WritePackage(f, Book("0015")));
         ASSERT_TRUE(file.resize(file.size() / 2));
       },
       "001230015N",
       Bad("001230015N", 2) +
           QStringLiteral(" - فایل zip ناقص یا آسیب دیده است و فهرست محتوای آن خوانده نشد")},
      {"no document",
       [](const QString &f) {
         TEntries e = PackageEntries(Book("0006"));
         e.removeLast();
         WriteZip(f + "/001230006N.zip", PasswordOf(Book("0006")), e);
       },
       "001230006N", Bad("001230006N", 3)},
      {"empty document",
       [](const QString &f) {
         TEntries e = PackageEntries(Book("0007"));
         e.last().second.clear();
         WriteZip(f + "/001230007N.zip", PasswordOf(Book("0007")), e);
       },
       "001230007N", Bad("001230007N", 4)},
      {"foreign office, right name and password",
       [](const QString &f) {
         TFixtureBook b = Book("0008");
         b.code = "00999";
         QFile::rename(WritePackage(f, b), f + "/009990008N.zip");
       },
       "009990008N",
       QStringLiteral("فایل 009990008N متعلق به دفترخانه انتخاب شده نیست!  Code: 41 (کد "
                      "دفترخانه فایل مشخصات با دفترخانه انتخاب شده یکی نیست)")},
      {"book of another office",
       [](const QString &f) {
         TFixtureBook b = Book("0009");
         b.bookCodeOverride = "00124";
         WritePackage(f, b);
       },
       "001230009N", Bad("001230009N", 5)},
      {"a removed page image",
       [](const QString &f) {
         TEntries e = PackageEntries(Book("0010"));
         e.removeAt(1);
         WriteZip(f + "/001230010N.zip", PasswordOf(Book("0010")), e);
       },
       "001230010N",
       QStringLiteral("فایل 001230010N معتبر نیست  Code: 6 (تصویر یکی از صفحات فایل مشخصات در "
                      "آن نیست)")},
      {"fewer PAGE lines than page_count",
       [](const QString &f) {
         TFixtureBook b = Book("0011");
         b.pageLinesDropped = 1;
         WritePackage(f, b);
       },
       "001230011N", Bad("001230011N", 8)},
      {"a document over 64 MB",
       [](const QString &f) {
         TEntries e = PackageEntries(Book("0012"));
         e.last().second = DocumentBytes(Book("0012")) + QByteArray(kMaxDocumentSize, 'A');
         WriteZip(f + "/001230012N.zip", PasswordOf(Book("0012")), e);
       },
       "001230012N",
       InvalidPackageLine(
           "001230012N", 9,
           "001230012N.bookinfo: " +
               DamagedEntryText(
                   "001230012N.bookinfo: حجم آن بیش از حد مجاز است (entry too large)"))},
      // The editor writes three parts, never two or four.
      {"edit_info.txt with two parts",
       [](const QString &f) {
         TEntries e = PackageEntries(Book("0013"));
         e.append({kEditInfoEntry, ScrambleForTest("00777$only two")});
         WriteZip(f + "/001230013N.zip", PasswordOf(Book("0013")), e);
       },
       "001230013N",
       InvalidPackageLine(
           "001230013N", kEditedOfficeCode,
           QStringLiteral("edit_info.txt به جای سه بخش جدا شده با «$»، 2 بخش دارد"))},
      {"edit_info.txt with four parts",
       [](const QString &f) {
         TEntries e = PackageEntries(Book("0014"));
         e.append({kEditInfoEntry, ScrambleForTest("00777$a$b$c")});
         WriteZip(f + "/001230014N.zip", PasswordOf(Book("0014")), e);
       },
       "001230014N",
       InvalidPackageLine(
           "001230014N", kEditedOfficeCode,
           QStringLiteral("edit_info.txt به جای سه بخش جدا شده با «$»، 4 بخش دارد"))},
      {"edit_info.txt the editor wrote, keeping the office",
       [](const QString &f) {
         TEntries e = PackageEntries(Book("0016"));
         e.append({kEditInfoEntry, ScrambleForTest(QStringLiteral("00123$دفترخانه یک$علی رضایی"))});
         WriteZip(f + "/001230016N.zip", PasswordOf(Book("0016")), e);
       },
       "001230016N", Good("001230016N")},
      {"edit_info.txt the editor wrote, keeping the head of office",
       [](const QString &f) {
         TEntries e = PackageEntries(Book("0017"));
         e.append({kEditInfoEntry, ScrambleForTest(QStringLiteral("00123$دفتر دو$علی رضایی"))});
         WriteZip(f + "/001230017N.zip", PasswordOf(Book("0017")), e);
       },
       "001230017N", Good("001230017N")},
  };
  for (const Case &c : cases)
    c.make(folder);

  QStringList logged;
  TRunFeedback feedback;
  feedback.log = [&logged](const QString &l) { logged << l; };
  const TVerifyResult r =
      TPackageVerifier(QStringLiteral("00123"), TKeys::Defaults()).VerifyFolder(folder, feedback);
  QStringList expected;
  std::vector<Case> sorted = cases;
  std::sort(sorted.begin(), sorted.end(), [](const Case &a, const Case &b) {
    // file names sort as the stems followed by the rest of the name
    return a.stem + (a.stem.size() == 7 ? ".03N" : "") <
           b.stem + (b.stem.size() == 7 ? ".03N" : "");
  });
  for (const Case &c : sorted)
    expected << c.line;
  ASSERT_EQ(logged.size(), int(cases.size()));
  for (int i = 0; i < logged.size(); ++i)
    EXPECT_EQ(logged[i], expected[i])
        << sorted[i].what << ": " << logged[i].toStdString() << " | " << expected[i].toStdString();
  EXPECT_EQ(r.failedCount(), int(cases.size()) - 3);

  ASSERT_EQ(r.rows.size(), 3);
  const TQC &first = r.rows[0];
  EXPECT_EQ(first.key.number, "0001");
  EXPECT_EQ(first.row_count, 3);
  EXPECT_EQ(first.good_count + first.notbad_count + first.bad_count, 2);
  EXPECT_EQ(first.missed_count, 1);
  // The first package names no office; it takes the name of the others.
  EXPECT_EQ(first.notary_name, QStringLiteral("دفترخانه یک"));
  for (const TQC &row : r.rows) {
    EXPECT_EQ(row.key.code, "00123") << "the edits keep the office code";
    EXPECT_EQ(row.person_name, QStringLiteral("علی رضایی"));
  }
}

// The office data of an "edit_info.txt" are judged by the rules that guard them where they
// are typed: only what the editor writes reaches the report.
TEST(Verifier, EditedOfficeDataTheEditorNeverWritesAreRefused) {
  QTemporaryDir dir;
  struct Edit {
    QByteArray content;
    QString problem; // empty: sound
  };
  const std::vector<Edit> edits = {
      {ScrambleForTest("9900124$n$p"),
       QStringLiteral("کد دفترخانه «9900124» در edit_info.txt کد پنج رقمی یک دفترخانه نیست")},
      {ScrambleForTest("124$n$p"),
       QStringLiteral("کد دفترخانه «124» در edit_info.txt کد پنج رقمی یک دفترخانه نیست")},
      {ScrambleForTest("00000$n$p"),
       QStringLiteral("کد دفترخانه «00000» در edit_info.txt کد پنج رقمی یک دفترخانه نیست")},
      {ScrambleForTest("$n$p"),
       QStringLiteral("کد دفترخانه «» در edit_info.txt کد پنج رقمی یک دفترخانه نیست")},
      {ScrambleForTest(QStringLiteral("۰۰۱۲۴$n$p")),
       QStringLiteral("کد دفترخانه «۰۰۱۲۴» در edit_info.txt کد پنج رقمی یک دفترخانه نیست")},
      {QByteArray(), QStringLiteral("edit_info.txt خالی است")},
      {ScrambleForTest("00124"),
       QStringLiteral("edit_info.txt به جای سه بخش جدا شده با «$»، 1 بخش دارد")},
      {ScrambleForTest("00124$ $p"), QStringLiteral("نام دفترخانه در edit_info.txt خالی است")},
      {ScrambleForTest("00124$n,x$p"),
       QStringLiteral("edit_info.txt: نویسه «,» در نام دفترخانه مجاز نیست!")},
      {ScrambleForTest("00124$n$" + QString(51, 'p')),
       QStringLiteral("edit_info.txt: نام و نام خانوادگی سردفتر حداکثر 50 نویسه می تواند باشد؛ "
                      "51 نویسه وارد شده است!")},
      {ScrambleForTest("00124$n$p"), QString()},
  };
  for (size_t i = 0; i < edits.size(); ++i) {
    const TFixtureBook book = Book(QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')));
    TEntries entries = PackageEntries(book);
    entries.append({kEditInfoEntry, edits[i].content});
    WriteZip(dir.filePath(book.stem() + ".zip"), PasswordOf(book), entries);
  }
  const TVerifyResult r =
      TPackageVerifier(QStringLiteral("00123"), TKeys::Defaults()).VerifyFolder(dir.path());
  ASSERT_EQ(r.verdicts.size(), int(edits.size()));
  for (size_t i = 0; i < edits.size(); ++i) {
    const TPackageVerdict &v = r.verdicts[int(i)];
    if (edits[i].problem.isEmpty()) {
      EXPECT_TRUE(v.ok()) << v.line.toStdString();
      continue;
    }
    EXPECT_EQ(v.code, kEditedOfficeCode) << i;
    EXPECT_EQ(v.line, InvalidPackageLine(v.stem, kEditedOfficeCode, edits[i].problem))
        << v.line.toStdString();
  }
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_EQ(r.rows[0].key.code, "00124");
  EXPECT_EQ(r.rows[0].person_name, "p");
}

// The folder without packages comes first, then a single package without an office name. With no
// other row to take a name from, its own stays empty, unlike in the test before.
TEST(Verifier, EmptyFolderAndSingleRowKeepsItsName) {
  QTemporaryDir dir;
  EXPECT_FALSE(TPackageVerifier("00123", TKeys::Defaults()).VerifyFolder(dir.path()).anyPackage);
  TFixtureBook b;
  b.notaryName = QString();
  WritePackage(dir.path(), b);
  const TVerifyResult r = TPackageVerifier("00123", TKeys::Defaults()).VerifyFolder(dir.path());
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_EQ(r.rows[0].notary_name, QString());
}

// A package held in memory is checked exactly as its file is; bytes that are
// not a whole archive do not open.
TEST(Verifier, PackageInMemoryChecksLikeItsFile) {
  QTemporaryDir dir;
  TFixtureBook book;
  // Two pages of quality 1 and one of quality 3 give the two good and the one bad page expected
  // below.
  book.quality = {1, 1, 3};
  QFile file(WritePackage(dir.path(), book));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const TPackageVerifier verifier(book.code, TKeys::Defaults());
  TQCList rows;
  ASSERT_TRUE(verifier.VerifyPackage(dir.path(), book.stem() + ".zip", rows).ok());

  TZipArchive zip;
  ASSERT_TRUE(zip.OpenData(bytes, PasswordOf(book)));
  TQC row;
  // Zero means that the check found nothing wrong. CheckOpened gets the stem as an argument
  // because an archive held in memory has no file name.
  EXPECT_EQ(verifier.CheckOpened(zip, book.stem(), row), 0);
  EXPECT_EQ(row.key, rows[0].key);
  EXPECT_EQ(row.row_count, 3);
  EXPECT_EQ(row.good_count, 2);
  EXPECT_EQ(row.bad_count, 1);
  EXPECT_EQ(row.missed_count, rows[0].missed_count);
  // The archive stays open after a check, so a second verifier can judge the same one. Only the
  // chosen office differs, which gives code 41.
  EXPECT_EQ(TPackageVerifier(QStringLiteral("00999"), TKeys::Defaults())
                .CheckOpened(zip, book.stem(), row),
            41);

  for (const QByteArray &broken : {QByteArray("not a zip archive"), bytes.left(bytes.size() / 2)}) {
    EXPECT_FALSE(zip.OpenData(broken, PasswordOf(book)));
    // The archive was open from the successful load above, so this also shows that a failed load
    // does not leave the former package in place.
    EXPECT_FALSE(zip.IsOpen());
  }
}

// An entry marked for an encryption other than the package format's is refused
// before the zip library opens it (it loses memory on that path).
TEST(Verifier, EntryOfAnotherEncryptionIsRefused) {
  QTemporaryDir dir;
  TFixtureBook book;
  TEntries entries = PackageEntries(book);
  entries.append({QStringLiteral("edit_info.txt"), ScrambleForTest("00124$a$b")});
  const QString zipFile = dir.filePath("package.zip");
  WriteZip(zipFile, PasswordOf(book), entries);
  QFile file(zipFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  // The last central directory record is the edit_info.txt entry's; bit 6 of
  // its flags asks for strong encryption.
  const qsizetype central = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
  ASSERT_GT(central, 0);
  // The flags start at offset 8 of the record, low byte first, so bit 6 is 0x40 in this byte. The
  // other flags stay as they were.
  bytes[central + 8] = char(bytes[central + 8] | 0x40);

  TZipArchive zip;
  // Opening reads just the directory and still succeeds; the refusal comes when the entry itself
  // is read.
  ASSERT_TRUE(zip.OpenData(bytes, PasswordOf(book)));
  try {
    zip.ReadEntry(zip.IndexOf(QStringLiteral("edit_info.txt")), kMaxEditInfoSize);
    ADD_FAILURE() << "read";
  } catch (const QuillonError &e) {
    EXPECT_TRUE(e.message().contains(QLatin1String("unsupported encryption"))) << e.what();
  }
  TQC row;
  // The check also reads the edit data and lets the error through instead of turning it into a
  // code, so whoever calls CheckOpened directly has to be ready for an exception.
  EXPECT_THROW(TPackageVerifier(book.code, TKeys::Defaults()).CheckOpened(zip, book.stem(), row),
               QuillonError);
}

// A package holding entries stored without its password passes no check, whatever else
// it holds: all of them, one page or only the document. The line names the entry.
TEST(Verifier, EntriesStoredWithoutEncryptionFailWithTheirOwnCode) {
  QTemporaryDir dir;
  // One package of the test: plain picks the entries to leave unencrypted, and detail is the text
  // that names them. An empty detail marks the package that must pass.
  struct Plain {
    QString bookNo;
    std::function<QStringList(const TEntries &)> plain;
    QString detail;
  };
  const auto all = [](const TEntries &e) {
    QStringList names;
    for (const auto &entry : e)
      names << entry.first;
    return names;
  };
  // With every entry plain, the line names the first one and counts the rest: four entries give
  // one name and 3 others. With a single plain entry there is no count.
  const std::vector<Plain> cases = {
      {"0001", all,
       QStringLiteral("فایل 001230001N000.jpg بدون رمز در فایل ارسال ذخیره شده است (و 3 فایل "
                      "دیگر)")},
      {"0002", [](const TEntries &e) { return QStringList{e[1].first}; },
       QStringLiteral("فایل 001230002N001.jpg بدون رمز در فایل ارسال ذخیره شده است")},
      {"0003", [](const TEntries &e) { return QStringList{e.last().first}; },
       QStringLiteral("فایل 001230003N.bookinfo بدون رمز در فایل ارسال ذخیره شده است")},
      {"0004", [](const TEntries &) { return QStringList(); }, QString()},
  };
  for (const Plain &c : cases) {
    const TFixtureBook book = DeepBook(c.bookNo);
    const TEntries entries = PackageEntries(book);
    WriteZipLeavingPlain(dir.filePath(book.stem() + ".zip"), PasswordOf(book), entries,
                         c.plain(entries));
  }

  TPackageVerifier verifier(QStringLiteral("00123"), TKeys::Defaults());
  // Declared outside the loop because the verifier is given only a pointer to it, which must stay
  // valid while VerifyFolder runs.
  const TPackageDeepCheck deep(TKeys::Defaults(), 2);
  // The result must not depend on the deep check, so the same folder is verified once without it
  // and once with it.
  for (const bool deepRun : {false, true}) {
    verifier.SetDeepCheck(deepRun ? &deep : nullptr);
    const TVerifyResult r = verifier.VerifyFolder(dir.path());
    ASSERT_EQ(r.verdicts.size(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
      const TPackageVerdict &v = r.verdicts[int(i)];
      if (cases[i].detail.isEmpty()) {
        EXPECT_TRUE(v.ok()) << v.line.toStdString();
        continue;
      }
      EXPECT_EQ(v.code, kUnencryptedEntryCode) << cases[i].bookNo.toStdString();
      // Compares the whole line, while the next check makes sure that the general sentence and its
      // code come before the detail.
      EXPECT_EQ(v.line, InvalidPackageLine(v.stem, kUnencryptedEntryCode, cases[i].detail));
      EXPECT_TRUE(v.line.startsWith(Bad(v.stem, kUnencryptedEntryCode))) << v.line.toStdString();
    }
    // Only the fully encrypted package yields a row; the refused ones add nothing to the result.
    EXPECT_EQ(r.rows.size(), 1) << "deep: " << deepRun;
  }
}
