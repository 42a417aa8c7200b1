#include "CliRun.h"
#include "PackageFixtures.h"

#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "packages/BookInfoDocument.h"
#include "packages/TPackageEditor.h"
#include "support/PageRecords.h"
#include "support/TestCatalogue.h"

#include "catalogue/SqlStatement.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The command line tool works on the catalogue beside its executable, so each
// test runs its own copy in a fresh folder, with one office and one book.
class PackagesCli : public ::testing::Test {
protected:
  // Fills the catalogue and the archive folder side by side, because the tool compares the two.
  // The catalogue object lives only in this function, so it is gone before the tool starts on the
  // same data.
  void SetUp() override {
    exe = dir.filePath("quillon-cli");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_BIN_DIR "/quillon-cli"), exe));
    archive = dir.filePath("archive");
    out = dir.filePath("out");
    TdmNotary dm{TKeys::Defaults()};
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    ASSERT_TRUE(dm.CreateNotary("00123", "0012345679", QStringLiteral("علی رضایی"), archive, 12,
                                QStringLiteral("دفترخانه یک")));
    // Three pages, 0 to 2, with page 7 listed as missed. Together with the statuses set below this
    // leads to the counts "3 1 1 1 1" that verify prints.
    ASSERT_TRUE(dm.CreateBook({"00123", "0045", "N", ""}, "14050101", 3, 0, 2, false, {7}));
    const QString folder = archive + "/00123/0045N";
    QDir().mkpath(folder);
    // The pages get statuses 1, 2 and 3, one each, so every quality column counts exactly one
    // page. The files are written straight to disk, with no control value recorded for them; the
    // audit and export tests rely on that.
    for (int i = 0; i < 3; ++i) {
      TBookInfo bi = PageRecord("0045", "N", QStringLiteral("00%1").arg(i));
      bi.status = i + 1;
      bi.ext.setText("JPG");
      ASSERT_TRUE(dm.CreatePage("00123", bi));
      QFile page(folder + QStringLiteral("/001230045N00%1.jpg").arg(i));
      ASSERT_TRUE(page.open(QIODevice::WriteOnly));
      page.write(SmallJpeg(i));
    }
    // Comes last because the document is made from the catalogue, which must already hold the
    // pages.
    WriteBookInfoDocument(dm, folder, {"00123", "0045", "N", ""});
  }

  using Result = CliResult;
  Result Run(const QStringList &args) { return RunCli(exe, args, 60000); }

  QTemporaryDir dir;
  QString exe, archive, out;
};
} // namespace

TEST_F(PackagesCli, ExportVerifyEditVerify) {
  Result r = Run({"export", "--office", "123", "--all-unexported", "--to", out});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("صحت اطلاعات ارسالی را تأیید نمایید!")))
      << r.err.toStdString();

  r = Run({"export", "--office", "123", "--all-unexported", "--to", out, "--head-confirms"});
  ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral(" دفتر 0045 از نوع N با موفقیت ساخته شد")))
      << r.out.toStdString();
  EXPECT_EQ(UnzipNames(out + "/001230045N.zip", PasswordOfStem("001230045N")),
            (QStringList{"001230045N000.jpg", "001230045N001.jpg", "001230045N002.jpg",
                         "001230045N.bookinfo"}));
  // Exported: no longer in the list of books without a package.
  r = Run({"export", "--office", "00123", "--all-unexported", "--to", out, "--head-confirms"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(
      r.err.contains(QStringLiteral("دفاتر مورد نظر برای ساخت فایل ارسال را انتخاب کنید!")));
  // Building it again over its package needs --overwrite; without it nothing is touched.
  QFile package(out + "/001230045N.zip");
  ASSERT_TRUE(package.open(QIODevice::ReadWrite));
  package.seek(package.size());
  package.write("marker"); // extra bytes after the archive: kept only if nothing is rebuilt
  package.close();
  const qint64 builtSize = package.size();
  r = Run({"export", "--office", "00123", "--book", "0045n", "--to", out, "--head-confirms"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("فایل ارسال 001230045N.zip از قبل در فولدر ") + out +
                             QStringLiteral(" وجود دارد")))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("--overwrite"));
  EXPECT_FALSE(r.out.contains(QStringLiteral("با موفقیت ساخته شد")));
  EXPECT_EQ(QFileInfo(out + "/001230045N.zip").size(), builtSize);
  r = Run({"export", "--office", "00123", "--book", "0045n", "--to", out, "--head-confirms",
           "--overwrite"});
  EXPECT_EQ(r.code, 0) << "an exported book is built again on request";
  EXPECT_TRUE(r.out.contains(QStringLiteral(" دفتر 0045 از نوع N با موفقیت ساخته شد (فایل "
                                            "001230045N.zip در فولدر ")))
      << r.out.toStdString();

  const QString pdf = dir.filePath("qc.pdf");
  r = Run({"verify", out, "--office", "00123", "--report-pdf", pdf});
  ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
  QStringList lines = r.out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("فایل 001230045N با موفقیت پردازش شد "));
  EXPECT_EQ(lines[2],
            QStringLiteral("1\t00123\tعلی رضایی\t0012345679\t0045\tعادی\tخیر\t3\t1\t1\t1\t1"));
  EXPECT_EQ(lines[4], QStringLiteral("جمع:\t3\t1\t1\t1\t1"));
  EXPECT_TRUE(QFile::exists(pdf));

  r = Run({"edit-packages", out, "--code", "777", "--name", QStringLiteral("دفتر نو"), "--person",
           QStringLiteral("مریم احمدی"), "--yes"});
  ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"007770045N.zip"});
  r = Run({"verify", out, "--office", "00123"});
  ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("1\t00777\tمریم احمدی\t0012345679\t0045")));

  QFile broken(out + "/001230046N.zip");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("broken");
  broken.close();
  r = Run({"verify", out, "--office", "00123"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.contains(QStringLiteral("فایل 001230046N معتبر نیست  Code: 2")));
}

TEST_F(PackagesCli, DeepVerifyJsonOfAMixedFolder) {
  const QString mixed = dir.filePath("mixed");
  QDir().mkpath(mixed);
  WritePackage(mixed, DeepBook("0001"));
  TEntries entries = PackageEntries(DeepBook("0002"));
  entries[1].second = PageJpeg(DeepBook("0099"), 1); // a page of another book
  WriteZip(mixed + "/001230002N.zip", PasswordOf(DeepBook("0002")), entries);
  QFile::rename(WritePackage(mixed, DeepBook("0003")), mixed + "/00123003N.zip");

  Result r = Run({"verify", mixed, "--office", "00123", "--deep", "--json"});
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  QJsonParseError error;
  const QJsonObject answer = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
  EXPECT_TRUE(answer["deep"].toBool());
  EXPECT_EQ(answer["office"].toString(), "00123");
  EXPECT_EQ(answer["failed"].toInt(), 2);
  EXPECT_EQ(answer["pages_checked"].toInt(), 6);
  EXPECT_EQ(answer["pages_failed"].toInt(), 1);
  const QJsonArray packages = answer["packages"].toArray();
  ASSERT_EQ(packages.size(), 3);
  EXPECT_EQ(packages[0]["file"].toString(), "001230001N.zip");
  EXPECT_TRUE(packages[0]["ok"].toBool());
  EXPECT_EQ(packages[0]["code"].toInt(), 0);
  EXPECT_EQ(packages[0]["pages_checked"].toInt(), 3);
  EXPECT_TRUE(packages[0]["failures"].toArray().isEmpty());
  // Every page is on the record, the sound ones with their sizes too.
  const QJsonArray soundPages = packages[0]["pages"].toArray();
  ASSERT_EQ(soundPages.size(), 3);
  for (const QJsonValue &page : soundPages) {
    EXPECT_TRUE(page["ok"].toBool());
    EXPECT_GT(page["bytes"].toInteger(), 0);
    EXPECT_EQ(page["width"].toInt(), 64);
    EXPECT_EQ(page["height"].toInt(), 48);
  }
  EXPECT_EQ(packages[0]["reason_key"].toString(), "sound");
  EXPECT_EQ(packages[1]["reason_key"].toString(), "text_of_other_page");
  const QJsonArray foreignPages = packages[1]["pages"].toArray();
  ASSERT_EQ(foreignPages.size(), 3);
  EXPECT_EQ(foreignPages[1]["file"].toString(), "001230002N001.jpg");
  EXPECT_FALSE(foreignPages[1]["ok"].toBool());
  EXPECT_EQ(foreignPages[1]["codes"].toArray(), QJsonArray({11}));
  EXPECT_TRUE(foreignPages[0]["ok"].toBool());
  EXPECT_EQ(packages[1]["code"].toInt(), 11);
  EXPECT_EQ(packages[1]["pages_failed"].toInt(), 1);
  EXPECT_EQ(packages[2]["file"].toString(), "00123003N.zip");
  EXPECT_EQ(packages[2]["code"].toInt(), 1);
  EXPECT_FALSE(packages[2].toObject().contains("pages_checked")) << "not read page by page";
  const QJsonArray failures = packages[1]["failures"].toArray();
  ASSERT_EQ(failures.size(), 1);
  EXPECT_EQ(failures[0]["file"].toString(), "001230002N001.jpg");
  EXPECT_EQ(failures[0]["code"].toInt(), 11);
  EXPECT_TRUE(failures[0]["message"].toString().contains(QStringLiteral("دفتر 0099N")));
  EXPECT_TRUE(packages[1]["message"].toString().contains("001230002N001.jpg"));
  const QJsonArray rows = answer["rows"].toArray();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]["book_no"].toString(), "0001");
  EXPECT_EQ(rows[0]["row_count"].toInt(), 3);

  // Without --deep the pages are not read and the foreign page passes.
  r = Run({"verify", mixed, "--office", "00123", "--json"});
  EXPECT_EQ(r.code, 1);
  const QJsonObject shallow = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_FALSE(shallow["deep"].toBool());
  EXPECT_EQ(shallow["rows"].toArray().size(), 2);
  EXPECT_FALSE(shallow.contains("pages_checked"));

  // The tables of a deep run carry the pages in the summary line.
  r = Run({"verify", mixed, "--office", "00123", "--deep"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.contains(
      QStringLiteral("تعداد دفاتر:\t1\tبررسی کامل تصاویر: 6 صفحه بررسی شد، 1 صفحه ناسالم")))
      << r.out.toStdString();
}

// What a package of this system never holds fails a deep run as a plain one, with its
// code and the entry it names, and reaches no report row.
TEST_F(PackagesCli, DeepVerifyRefusesEntriesAndOfficeDataTheSystemNeverWrites) {
  const QString crafted = dir.filePath("crafted");
  QDir().mkpath(crafted);
  TEntries traversal = PackageEntries(DeepBook("0001"));
  traversal.append({"../../victim.jpg", SmallJpeg(5)});
  WriteZip(crafted + "/001230001N.zip", PasswordOf(DeepBook("0001")), traversal);
  TEntries edited = PackageEntries(DeepBook("0002"));
  edited.append({"edit_info.txt", ScrambleForTest("9900124$n$p")});
  WriteZip(crafted + "/001230002N.zip", PasswordOf(DeepBook("0002")), edited);
  for (const bool deep : {true, false}) {
    QStringList args = {"verify", crafted, "--office", "00123", "--json"};
    if (deep)
      args << "--deep";
    const Result r = Run(args);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(answer["failed"].toInt(), 2) << r.out.toStdString();
    const QJsonArray packages = answer["packages"].toArray();
    ASSERT_EQ(packages.size(), 2);
    EXPECT_EQ(packages[0]["code"].toInt(), 17);
    EXPECT_TRUE(packages[0]["message"].toString().contains("../../victim.jpg"));
    EXPECT_EQ(packages[1]["code"].toInt(), 18);
    EXPECT_TRUE(packages[1]["message"].toString().contains("9900124"));
    EXPECT_TRUE(answer["rows"].toArray().isEmpty()) << "9900124 never reaches the report";
  }
}

// First checks that refused names leave the folder untouched, then that a name clash stops only
// the package it concerns.
TEST_F(PackagesCli, EditPackagesFailsWhenANewNameIsTakenOrANameCannotBeStored) {
  const QString folder = dir.filePath("received");
  QDir().mkpath(folder);
  TFixtureBook a;
  TFixtureBook b;
  // Both books have number 0045, so changing either code to 777 leads to the same file name,
  // 007770045N.zip.
  b.code = "00124";
  WritePackage(folder, a);
  WritePackage(folder, b);

  // The "$" is refused before any package is changed; the folder listing further down proves it
  // for this run and the next.
  Result r = Run({"edit-packages", folder, "--code", "777", "--name", QStringLiteral("دفتر $ نو"),
                  "--person", QStringLiteral("مریم احمدی"), "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.trimmed(), QStringLiteral("نویسه «$» در نام دفترخانه مجاز نیست!"));
  // A name longer than the documents keep is refused with its length, never cut.
  r = Run({"edit-packages", folder, "--code", "777", "--name", QStringLiteral("دفتر نو"),
           "--person", QString(51, QChar(0x0645)), "--yes"});
  // 51 letters are one more than the limit of 50, so the boundary itself is tested.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.trimmed(), QStringLiteral("نام و نام خانوادگی سردفتر حداکثر 50 نویسه می تواند "
                                            "باشد؛ 51 نویسه وارد شده است!"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
            (QStringList{"001230045N.zip", "001240045N.zip"}));

  r = Run({"edit-packages", folder, "--code", "777", "--name", QStringLiteral("دفتر نو"),
           "--person", QStringLiteral("مریم احمدی"), "--yes"});
  // The package of 00123 takes the new name and the one of 00124 finds it in use. A partly
  // successful run reports both counts and still exits with 1.
  EXPECT_EQ(r.code, 1) << r.out.toStdString();
  EXPECT_TRUE(r.err.contains(NameTakenLine("001240045N.zip", "007770045N.zip")))
      << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(EditedCountMessage(1)));
  EXPECT_TRUE(r.err.contains(NotEditedCountMessage(1)));
  // The refused package stays under its old name and is neither lost nor overwritten.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
            (QStringList{"001240045N.zip", "007770045N.zip"}));
}

namespace {
// Output that is not JSON gives an empty object, so the comparisons that follow fail instead of
// crashing.
QJsonObject AuditJson(const CliResult &r) {
  return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// Keeps the order of the report, so tests comparing this list also fix the order in which findings
// appear.
QStringList Kinds(const QJsonObject &report) {
  QStringList kinds;
  for (const QJsonValue &item : report.value("items").toArray())
    kinds << item.toObject().value("kind").toString() + QLatin1Char(' ') +
                 item.toObject().value("file").toString();
  return kinds;
}

// Creates the file or replaces its whole content. A failed open is recorded as a test failure but
// ends only this helper, not the calling test.
void Overwrite(const QString &fileName, const QByteArray &bytes) {
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}
} // namespace

TEST_F(PackagesCli, AuditOfABookRecordedBeforeTheValuesThenOfDamage) {
  const QString folder = archive + "/00123/0045N";
  Result r = Run({"audit", "--office", "123", "--json"});
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  QJsonObject report = AuditJson(r);
  EXPECT_EQ(report.value("books").toInt(), 1);
  EXPECT_EQ(Kinds(report),
            (QStringList{"no-checksum 001230045N000.jpg", "no-checksum 001230045N001.jpg",
                         "no-checksum 001230045N002.jpg", "no-checksum 001230045N.bookinfo"}));

  r = Run({"audit", "--record-missing"});
  EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("مقدار کنترلی فایل 001230045N002.jpg ثبت شد")))
      << r.out.toStdString();
  r = Run({"audit", "--book", "0045n"});
  EXPECT_EQ(r.code, 0) << r.out.toStdString();
  EXPECT_TRUE(r.err.isEmpty()) << "no progress into a pipe: " << r.err.toStdString();

  // One byte flipped, one page deleted, a stray file added, the document removed.
  QFile page(folder + "/001230045N000.jpg");
  ASSERT_TRUE(page.open(QIODevice::ReadWrite));
  QByteArray bytes = page.readAll();
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
  page.seek(0);
  page.write(bytes);
  page.close();
  ASSERT_TRUE(QFile::remove(folder + "/001230045N001.jpg"));
  Overwrite(folder + "/notes.txt", "stray");
  ASSERT_TRUE(QFile::remove(folder + "/001230045N.bookinfo"));
  r = Run({"audit", "--office", "00123", "--json", "--record-missing"});
  EXPECT_EQ(r.code, 1);
  report = AuditJson(r);
  EXPECT_EQ(report.value("failures").toInt(), 4);
  EXPECT_EQ(Kinds(report),
            (QStringList{"missing-page 001230045N001.jpg", "missing-document 001230045N.bookinfo",
                         "extra-file notes.txt", "changed 001230045N000.jpg"}));

  r = Run({"audit", "--office", "12x"});
  EXPECT_EQ(r.code, 2);
  r = Run({"audit", "--office", "124"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.trimmed(), QStringLiteral("دفترخانه 00124 در بانک اطلاعات نیست"));
  r = Run({"audit", "--book", "0099N"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.trimmed(), QStringLiteral("دفتر 0099N در بانک اطلاعات نیست"));
}

TEST_F(PackagesCli, ExportRefusesAChangedBookAndPacksAnUnchangedOne) {
  {
    // A second book like the first.
    TdmNotary dm{TKeys::Defaults()};
    ASSERT_TRUE(dm.OpenDatabase(dir.filePath("notary_db.ldat")));
    ASSERT_TRUE(dm.CreateBook({"00123", "0046", "N", ""}, "14050101", 1, 0, 0, false, {}));
    TBookInfo bi;
    bi.book_number.setText("0046");
    bi.book_type.setText("N");
    bi.page_number.setText("000");
    bi.status = 1;
    ASSERT_TRUE(dm.CreatePage("00123", bi));
    const QString folder = archive + "/00123/0046N";
    QDir().mkpath(folder);
    Overwrite(folder + "/001230046N000.jpg", SmallJpeg(9));
    WriteBookInfoDocument(dm, folder, {"00123", "0046", "N", ""});
  }
  // Without stored values a book is packed as before, with a line saying so.
  Result r = Run({"export", "--office", "123", "--book", "0046N", "--to", out, "--head-confirms"});
  EXPECT_EQ(r.code, 0) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(
      QStringLiteral(" دفتر 0046 از نوع N مقدار کنترلی ثبت شده ندارد و فایلهای آن بررسی نشد")))
      << r.out.toStdString();
  ASSERT_TRUE(QFile::remove(out + "/001230046N.zip"));

  ASSERT_EQ(Run({"audit", "--record-missing"}).code, 0);
  Overwrite(archive + "/00123/0045N/001230045N001.jpg", SmallJpeg(5));
  r = Run({"export", "--office", "123", "--book", "0045N", "--book", "0046N", "--to", out,
           "--head-confirms"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.contains(
      QStringLiteral(" دفتر 0045 از نوع N: فایل 001230045N001.jpg پس از ثبت تغییر کرده است")))
      << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral(" دفتر 0046 از نوع N با موفقیت ساخته شد")));
  EXPECT_FALSE(QFile::exists(out + "/001230045N.zip")) << "a damaged page is never delivered";
  EXPECT_TRUE(QFile::exists(out + "/001230046N.zip"));

  // A page gone and an image never recorded are each called what they are.
  ASSERT_TRUE(QFile::remove(archive + "/00123/0046N/001230046N000.jpg"));
  Overwrite(archive + "/00123/0046N/001230046N001.jpg", SmallJpeg(6));
  r = Run({"export", "--office", "123", "--book", "0046N", "--to", out, "--head-confirms",
           "--overwrite"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(
      r.out.contains(QStringLiteral(" دفتر 0046 از نوع N: فایل 001230046N000.jpg وجود ندارد")))
      << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(
      QStringLiteral(" دفتر 0046 از نوع N: فایل 001230046N001.jpg جزو فایلهای ثبت شده دفتر نیست")))
      << r.out.toStdString();
  EXPECT_FALSE(r.out.contains(QStringLiteral("تغییر کرده است"))) << r.out.toStdString();
}

TEST_F(PackagesCli, ACopyRefusedDuringAnExportLeavesEveryBookToIt) {
  // More books, so that the export is still at work when the other copies start.
  QStringList books = {QStringLiteral("0045N")};
  {
    TdmNotary dm{TKeys::Defaults()};
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    for (int n = 50; n < 58; ++n) {
      const TBookKey key{"00123", QStringLiteral("00%1").arg(n), "N", ""};
      ASSERT_TRUE(dm.CreateBook(key, "14050101", 3, 0, 2, false, {}));
      const QString folder = archive + "/00123/" + key.FolderName();
      QDir().mkpath(folder);
      for (int i = 0; i < 3; ++i) {
        TBookInfo bi = PageRecord(key.number, "N", QStringLiteral("00%1").arg(i));
        bi.status = 1;
        bi.ext.setText("JPG");
        ASSERT_TRUE(dm.CreatePage("00123", bi));
        QFile page(folder + QStringLiteral("/00123%1N00%2.jpg").arg(key.number).arg(i));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(SmallJpeg(i));
      }
      WriteBookInfoDocument(dm, folder, key);
      books.append(key.FolderName());
    }
  }
  QProcess exportRun;
  exportRun.start(
      exe, {"export", "--office", "123", "--all-unexported", "--to", out, "--head-confirms"});
  ASSERT_TRUE(exportRun.waitForStarted());
  // It prints the declaration once it holds the catalogue; from then on others are refused.
  ASSERT_TRUE(exportRun.waitForReadyRead(30000)) << exportRun.readAllStandardError().toStdString();
  int others = 0;
  while (exportRun.state() != QProcess::NotRunning && others < 40) {
    const QStringList command =
        others % 2 ? QStringList{"office", "list"} : QStringList{"stats", "--office", "123"};
    const Result r = Run(command);
    ++others;
    if (r.code == 0)
      continue; // before the export took the catalogue, or after it let go
    EXPECT_EQ(r.code, 4) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("فایل اطلاعات برنامه در حال استفاده")))
        << r.err.toStdString();
  }
  ASSERT_TRUE(exportRun.waitForFinished(60000));
  EXPECT_EQ(exportRun.exitCode(), 0) << exportRun.readAllStandardError().toStdString();
  for (const QString &book : books)
    EXPECT_TRUE(QFile::exists(out + "/00123" + book + ".zip")) << book.toStdString();
  // Every book is marked exported: a second run finds nothing left to build.
  const Result again = Run({"stats", "--office", "123", "--json"});
  ASSERT_EQ(again.code, 0) << again.err.toStdString();
  const QJsonArray rows =
      QJsonDocument::fromJson(again.out.toUtf8()).object()[QStringLiteral("rows")].toArray();
  ASSERT_EQ(rows.size(), books.size());
  for (const QJsonValue &row : rows)
    EXPECT_TRUE(row.toObject()[QStringLiteral("exported")].toBool())
        << row.toObject()[QStringLiteral("book_no")].toString().toStdString();
}

TEST_F(PackagesCli, EditPackagesIsRefusedWhileAnotherEditorHoldsTheFolder) {
  const QString folder = dir.filePath("received");
  QDir().mkpath(folder);
  const QString zipFile = WritePackage(folder, TFixtureBook{});
  QFile package(zipFile);
  ASSERT_TRUE(package.open(QIODevice::ReadOnly));
  const QByteArray before = package.readAll();
  package.close();
  const QStringList args = {"edit-packages", folder,
                            "--code",        "124",
                            "--name",        QStringLiteral("دفتر نو"),
                            "--person",      QStringLiteral("مریم احمدی"),
                            "--yes"};
  {
    TPackageEditor window(folder, TKeys::Defaults()); // the window's editor, scanning
    ASSERT_TRUE(window.HoldFolder().isEmpty());
    const Result r = Run(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(
        r.err.startsWith(QStringLiteral("فایلهای این فولدر در حال ویرایش با برنامه دیگری است")))
        << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("با موفقیت پردازش شد"))) << r.out.toStdString();
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    EXPECT_EQ(package.readAll(), before);
    package.close();
    EXPECT_EQ(QDir(folder).entryList({"*.zip"}, QDir::Files), QStringList{"001230045N.zip"});
  }
  const Result r = Run(args);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"001240045N.zip"});
}

TEST_F(PackagesCli, HistoryJsonCarriesTheChain) {
  Result r = Run({"export", "--office", "123", "--all-unexported", "--to", out, "--head-confirms"});
  ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
  const QString exportHead = r.out.trimmed().split('\n').last();
  r = Run({"edit-packages", out, "--code", "123", "--name", QStringLiteral("دفتر نو"), "--person",
           QStringLiteral("مریم احمدی"), "--yes"});
  ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
  Run({"audit", "--office", "123"});

  r = Run({"history", "--office", "123", "--book", "0045n", "--json"});
  ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
  QJsonParseError error;
  const QJsonObject history = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
  EXPECT_EQ(history.value("office").toString(), QStringLiteral("00123"));
  EXPECT_EQ(history.value("book").toString(), QStringLiteral("0045N"));
  EXPECT_TRUE(history.value("chain_ok").toBool());
  const QJsonArray events = history.value("events").toArray();
  ASSERT_EQ(events.size(), 3);
  const QStringList kinds{"book-audited", "office-data-rewritten", "package-built"};
  const QStringList words{"fixity check", "metadata modification", "dissemination"};
  for (int i = 0; i < 3; ++i) {
    const QJsonObject e = events[i].toObject();
    EXPECT_EQ(e.value("kind").toString(), kinds[i]);
    EXPECT_EQ(e.value("event_type").toString(), words[i]);
    EXPECT_EQ(e.value("sequence").toInt(), 3 - i);
    EXPECT_EQ(e.value("book").toString(), QStringLiteral("0045N"));
    EXPECT_EQ(e.value("solar_date").toString().size(), 8);
    EXPECT_FALSE(e.value("utc").toString().isEmpty());
    EXPECT_FALSE(e.value("user").toString().isEmpty());
    EXPECT_FALSE(e.value("program_version").toString().isEmpty());
    EXPECT_TRUE(e.value("details").isObject());
    if (i + 1 < 3) {
      EXPECT_EQ(e.value("previous_hash").toString(),
                events[i + 1].toObject().value("hash").toString());
    }
  }
  EXPECT_EQ(history.value("head").toString(), events[0].toObject().value("hash").toString());
  const QJsonObject built = events[2].toObject().value("details").toObject();
  EXPECT_EQ(built.value("name").toString(), QStringLiteral("001230045N.zip"));
  EXPECT_EQ(built.value("sha256").toString().size(), 64);
  const QJsonObject edited = events[1].toObject().value("details").toObject();
  EXPECT_EQ(edited.value("new_office").toObject().value("person").toString(),
            QStringLiteral("مریم احمدی"));
  EXPECT_EQ(edited.value("old_office").toObject().value("person").toString(),
            QStringLiteral("علی رضایی"));
  // The export's last line named the head the chain had after it.
  EXPECT_TRUE(exportHead.contains(events[2].toObject().value("hash").toString()))
      << exportHead.toStdString();

  // The QC report printed now carries the same head under its summary.
  const QString pdf = dir.filePath("qc.pdf");
  ASSERT_EQ(Run({"verify", out, "--office", "123", "--report-pdf", pdf}).code, 0);
  const QString printed = RunCli(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out;
  EXPECT_TRUE(printed.contains(history.value("head").toString()))
      << history.value("head").toString().toStdString() << "\n"
      << printed.toStdString();

  r = Run({"history", "--office", "123"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.contains(QStringLiteral("ساخت فایل ارسال"))) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(history.value("head").toString()));

  {
    TdmNotary dm{TKeys::Defaults()};
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    SqlStatement(dm.handle(), "update BOOKLET_EVENT set user_name = 'someone else' where seq = 2")
        .exec();
  }
  r = Run({"history", "--office", "123", "--json"});
  EXPECT_EQ(r.code, 1);
  const QJsonObject changed = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_FALSE(changed.value("chain_ok").toBool());
  EXPECT_TRUE(
      changed.value("chain_message").toString().contains(QStringLiteral("رویداد شماره 2 ")));
  r = Run({"audit", "--office", "123", "--json"});
  EXPECT_TRUE(r.out.contains("history-changed")) << r.out.toStdString();
}

TEST_F(PackagesCli, VerifyKeepsARecordThatOutlivesAKillAndResumes) {
  const QString folder = dir.filePath("packages");
  QDir().mkpath(folder);
  for (const char *book : {"0001", "0002", "0003"})
    WritePackage(folder, DeepBook(book));
  const QString record = dir.filePath("run.jsonl");
  const auto lines = [&record] {
    QFile file(record);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QJsonObject> objects;
    for (const QByteArray &line : file.readAll().split('\n'))
      if (!line.isEmpty())
        objects << QJsonDocument::fromJson(line).object();
    return objects;
  };

  Result r = Run({"verify", folder, "--office", "123", "--deep", "--threads", "2", "--output",
                  record, "--json"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  QList<QJsonObject> written = lines();
  ASSERT_EQ(written.size(), 5) << "run, three packages, end";
  EXPECT_EQ(written[0]["type"].toString(), "run");
  EXPECT_EQ(written[0]["schema_version"].toInt(), 2);
  EXPECT_EQ(written[0]["tool_version"].toString(), "1.0.2.0");
  EXPECT_EQ(written[0]["folder_real_path"].toString(), QFileInfo(folder).canonicalFilePath());
  EXPECT_EQ(written[0]["keys_fingerprint"].toString().size(), 16);
  EXPECT_EQ(written[1]["type"].toString(), "package");
  EXPECT_EQ(written[1]["file"].toString(), "001230001N.zip");
  EXPECT_EQ(written[1]["reason_key"].toString(), "sound");
  EXPECT_EQ(written[1]["size"].toInteger(), QFileInfo(folder + "/001230001N.zip").size());
  EXPECT_EQ(written[1]["sha256"].toString().size(), 64);
  EXPECT_EQ(written[4]["type"].toString(), "end");
  const QJsonObject answer = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_EQ(answer["schema_version"].toInt(), 2);
  EXPECT_EQ(answer["packages"][0]["sha256"].toString(), written[1]["sha256"].toString());
  EXPECT_TRUE(answer.contains("started_at") && answer.contains("ended_at"));

  // Killed while the third package was being written: the first two lines are kept.
  QFile file(record);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray kept;
  for (int i = 0; i < 3; ++i)
    kept += file.readLine();
  file.close();
  kept += "{\"type\":\"package\",\"file\":\"001230003N.zi";
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(kept);
  file.close();
  // The second package changed since it was judged: it is read again.
  TFixtureBook changed = DeepBook("0002");
  changed.importDate = QStringLiteral("14050918");
  ASSERT_TRUE(QFile::remove(folder + "/001230002N.zip"));
  WritePackage(folder, changed);

  r = Run(
      {"verify", folder, "--office", "123", "--deep", "--output", record, "--resume", "--json"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object()["resumed"].toInt(), 1);
  written = lines();
  QStringList judgedAgain;
  for (int i = 3; i < written.size(); ++i)
    if (written[i]["type"].toString() == "package")
      judgedAgain << written[i]["file"].toString();
  EXPECT_EQ(judgedAgain, QStringList({"001230002N.zip", "001230003N.zip"}));

  const struct {
    QStringList args;
    int code;
  } refusals[] = {
      {{"verify", folder, "--office", "123", "--threads", "0"}, 2},
      {{"verify", folder, "--office", "123", "--resume"}, 2},
      {{"verify", folder, "--office", "123", "--keys", dir.filePath("none.ini")}, 4},
      {{"verify", folder, "--office", "123", "--output", dir.filePath("no/such/run.jsonl")}, 4},
  };
  for (const auto &c : refusals)
    EXPECT_EQ(Run(c.args).code, c.code) << c.args.join(' ').toStdString();
}

// The organisation's recipe, as shipped: GNU parallel over a tree of office folders,
// one deep verification per office, merged into one summary and QC report.
TEST_F(PackagesCli, TheParallelRecipeMergesATreeOfOfficesWithItsFaults) {
  const QString tree = dir.filePath("tree");
  const auto book = [](const char *office, const char *number) {
    TFixtureBook b = DeepBook(number);
    b.code = office;
    return b;
  };
  for (const char *office : {"00123", "00124", "00125"})
    QDir().mkpath(tree + "/" + office);
  WritePackage(tree + "/00123", book("00123", "0001"));
  WritePackage(tree + "/00123", book("00123", "0002"));
  WritePackage(tree + "/00124", book("00124", "0001"));
  // Planted: a page of another book (code 11), and a package misnamed (code 1).
  TEntries entries = PackageEntries(book("00124", "0002"));
  entries[1].second = PageJpeg(book("00124", "0099"), 1);
  WriteZip(tree + "/00124/001240002N.zip", PasswordOf(book("00124", "0002")), entries);
  QFile::rename(WritePackage(tree + "/00125", book("00125", "0003")),
                tree + "/00125/00125003N.zip");

  const QString results = dir.filePath("results");
  QProcess recipe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUILLON_CLI", exe);
  recipe.setProcessEnvironment(env);
  recipe.start("bash", {QStringLiteral(QUILLON_SOURCE_DIR "/docs/examples/verify-parallel.sh"),
                        tree, results, "2"});
  ASSERT_TRUE(recipe.waitForFinished(120000));
  ASSERT_EQ(recipe.exitCode(), 1) << "the summary tells of failed packages\n"
                                  << recipe.readAllStandardError().toStdString();

  QFile file(results + "/summary.json");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject summary = QJsonDocument::fromJson(file.readAll()).object();
  EXPECT_EQ(summary["offices"].toInt(), 3);
  EXPECT_EQ(summary["packages"].toInt(), 5);
  EXPECT_EQ(summary["books"].toInt(), 5);
  EXPECT_EQ(summary["failed"].toInt(), 2);
  EXPECT_EQ(summary["pages"].toInt(), 9) << "three sound books of three pages";
  EXPECT_EQ(summary["pages_failed"].toInt(), 1);
  EXPECT_EQ(summary["failures_by_code"].toObject(), QJsonObject({{"1", 1}, {"11", 1}}));
  EXPECT_EQ(summary["failures_by_office"].toObject(), QJsonObject({{"00124", 1}, {"00125", 1}}));
  EXPECT_EQ(summary["packages_by_office"].toObject(),
            QJsonObject({{"00123", 2}, {"00124", 2}, {"00125", 1}}));
  // The organisation's report: the sound books, the failed packages counted, the totals.
  QString printed =
      RunCli(QStringLiteral("pdftotext"), {results + "/qc.pdf", QStringLiteral("-")}).out;
  printed.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}"
                                                   "\\x{2066}-\\x{2069}]")));
  EXPECT_TRUE(printed.contains(QStringLiteral("معتبر نبود"))) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("خلاصه سازمان"))) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("خطاها"))) << printed.toStdString();

  // Run again, nothing is read twice, and the summary is the same.
  recipe.start("bash", {QStringLiteral(QUILLON_SOURCE_DIR "/docs/examples/verify-parallel.sh"),
                        tree, results, "2"});
  ASSERT_TRUE(recipe.waitForFinished(120000));
  file.close();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object(), summary);
  QFile log(results + "/00123.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("دوباره خوانده نشد")));
}
