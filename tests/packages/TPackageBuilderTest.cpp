#include "PackageFixtures.h"

#include "core/FileDigest.h"
#include "core/Keys.h"
#include "core/QuillonError.h"
#include "packages/TPackageBuilder.h"
#include "support/RecordingSteps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
TExportBook Row(const TFixtureBook &b, bool selected) {
  return {selected, {b.code, b.book_no, b.book_type, b.book_duplicated}};
}

// The package file and its folder as the log names them, the folder kept left to right.
QString Place(const QString &target, const QString &name) {
  // U+2066 opens a left-to-right isolate and U+2069 closes it, which keeps the slashes of the path
  // in order inside the right-to-left sentence. Both characters are part of the compared log line.
  return QStringLiteral(" (فایل ") + name + QStringLiteral(" در فولدر ") + QChar(0x2066) +
         QDir::toNativeSeparators(target) + QChar(0x2069) + QStringLiteral(")");
}

// The pages come in row order with the book information document last. The lists are compared as
// they stand, so a package with the right entries in another order fails too.
QStringList ExpectedNames(const TFixtureBook &b) {
  QStringList names;
  for (int i = 0; i < b.pages.size(); ++i)
    names << b.pageFile(i);
  return names << b.stem() + QStringLiteral(".bookinfo");
}

class Builder : public ::testing::Test {
protected:
  void SetUp() override {
    office = root.filePath(QStringLiteral("archive"));
    target = root.filePath(QStringLiteral("out"));
    QDir().mkpath(target);
    plain.book_no = QStringLiteral("0045");
    dup.book_no = QStringLiteral("0046");
    dup.book_duplicated = QStringLiteral("M");
    dup.book_type = QStringLiteral("Z");
    WriteBookFolder(office, plain);
    const QString dupFolder = WriteBookFolder(office, dup);
    // A page image in a subfolder enters the package without its folder.
    QDir().mkpath(dupFolder + QStringLiteral("/extra"));
    // The expected names list this page without a folder, so the test of the finished package
    // fails if the builder either misses subfolders or stores the path.
    QFile::rename(dupFolder + QLatin1Char('/') + dup.pageFile(2),
                  dupFolder + QStringLiteral("/extra/") + dup.pageFile(2));
    noImages.book_no = QStringLiteral("0047");
    QDir().mkpath(office + QStringLiteral("/00123/0047N"));
    QFile doc(office + QStringLiteral("/00123/0047N/001230047N.bookinfo"));
    doc.open(QIODevice::WriteOnly);
    doc.write("x\r\n");
    // The pages stay and only the document goes, the reverse of 0047, which has a document and no
    // pages. Each of the two gets its own log line.
    noDocument.book_no = QStringLiteral("0048");
    const QString f = WriteBookFolder(office, noDocument);
    QFile::remove(f + QStringLiteral("/001230048N.bookinfo"));
  }

  TExportResult Run(const QVector<TExportBook> &books, bool markResult = true,
                    std::function<bool()> cancelled = {}) {
    TRunFeedback feedback;
    feedback.log = [this](const QString &l) { log << l; };
    feedback.progress = [this](const QString &p) { progress << p; };
    feedback.cancelled = std::move(cancelled);
    return TPackageBuilder(office, target, TKeys::Defaults())
        .Run(
            books,
            [this, markResult](const TExportBook &b, const QString &file, QString *error) {
              marked << b.key.number + QLatin1Char(' ') + file +
                            (QFile::exists(file) ? "" : " missing");
              if (!markResult)
                *error = QStringLiteral("database is locked");
              return markResult;
            },
            feedback);
  }

  QTemporaryDir root;
  QString office, target;
  TFixtureBook plain, dup, noImages, noDocument;
  QStringList log, progress, marked;
};
} // namespace

TEST_F(Builder, OnePackagePerSelectedBookReadableByInfoZipAnd7z) {
  const TExportResult r = Run({Row(noImages, true), Row(plain, true), Row(noDocument, true),
                               Row(dup, true), Row(plain, false)});
  // Books 0047 and 0048 lack images or a document. They are logged and skipped, and count neither
  // as exported nor as errors.
  EXPECT_EQ(r.exportCount, 2);
  EXPECT_EQ(r.errorCount, 0);
  EXPECT_EQ(log, (QStringList{QStringLiteral(" دفتر 0047 از نوع N فاقد تصویر است "),
                              QStringLiteral(" دفتر 0045 از نوع N با موفقیت ساخته شد") +
                                  Place(target, "001230045N.zip"),
                              QStringLiteral(" دفتر 0048 از نوع N فاقد فایل مشخصات است "),
                              QStringLiteral(" دفتر 0046 از نوع Z با موفقیت ساخته شد") +
                                  Place(target, "001230046ZM.zip")}));
  // The position and total come from the whole list, not from the selected books: 0046 is the
  // fourth of five rows. The fifth row is not selected, so it adds no progress line after this
  // one.
  EXPECT_EQ(progress.last(),
            QStringLiteral("در حال ساخت فایل دفتر شماره 0046 از نوع Z فایل 4 از 5"));
  EXPECT_EQ(marked, (QStringList{"0045 " + target + "/001230045N.zip",
                                 "0046 " + target + "/001230046ZM.zip"}));
  EXPECT_EQ(QDir(target).entryList(QDir::Files),
            (QStringList{"001230045N.zip", "001230046ZM.zip"}));

  // The stem of the plain book has just ten characters, so cutting it to ten changes nothing. Only
  // the second pass shows that the mark is dropped: 001230046ZM becomes 001230046Z.
  for (const TFixtureBook &b : {plain, dup}) {
    const QString zipFile = target + QLatin1Char('/') + b.stem() + QStringLiteral(".zip");
    EXPECT_EQ(UnzipNames(zipFile, PasswordOf(b)), ExpectedNames(b)) << b.stem().toStdString();
    // The duplicate mark is not part of the password.
    EXPECT_EQ(PasswordOf(b), PasswordOfStem(b.stem().left(10)));
    EXPECT_EQ(PasswordOf(b).size(), 20);
    const TToolResult sevenZip = RunTool(
        QStringLiteral("7z"),
        {QStringLiteral("t"), QStringLiteral("-p") + QString::fromLatin1(PasswordOf(b)), zipFile});
    EXPECT_EQ(sevenZip.code, 0) << sevenZip.out.toStdString();
    // Testing the archive with a wrong password must fail. Without this, an archive stored
    // unencrypted would pass the checks above.
    const TToolResult wrong =
        RunTool(QStringLiteral("unzip"), {"-t", "-P", "WRONGPASSWORD", zipFile});
    EXPECT_NE(wrong.code, 0);
    // Every entry deflated and encrypted, names without the UTF-8 flag.
    const QString details = RunTool(QStringLiteral("unzip"), {"-Z", "-v", zipFile}).out;
    // The searched text, padding included, is how unzip -Z -v prints the field. It must occur once
    // for each page and once more for the document.
    EXPECT_EQ(
        details.count(QStringLiteral("compression method:                             deflated")),
        b.pages.size() + 1);
    EXPECT_EQ(
        details.count(QStringLiteral("file security status:                           encrypted")),
        b.pages.size() + 1);
    EXPECT_FALSE(details.contains(QStringLiteral("UTF-8"))) << details.toStdString();
  }
}

TEST_F(Builder, RefusedMarkRemovesThePackageAndCountsAnError) {
  const TExportResult r = Run({Row(plain, true)}, false);
  EXPECT_EQ(r.exportCount, 0);
  EXPECT_EQ(r.errorCount, 1);
  ASSERT_EQ(marked.size(), 1);
  EXPECT_FALSE(marked[0].endsWith(QStringLiteral("missing")))
      << "marked only once the file is closed";
  EXPECT_EQ(log, QStringList{QStringLiteral(" فایل ارسال دفتر 0045 از نوع N قابل ساخت نیست ") +
                             Place(target, "001230045N.zip") +
                             QStringLiteral(": فایل اطلاعات برنامه دفتر را ارسال شده ثبت نکرد "
                                            "(database is locked)")});
  EXPECT_TRUE(QDir(target).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(ExportSummary(r), QString());
}

// The builder delivers nothing that verification refuses: a second document left in the
// book's folder fails the book, and no package is left.
TEST_F(Builder, APackageVerificationWouldRefuseIsNotDelivered) {
  const QString folder = office + QStringLiteral("/00123/0045N");
  ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/001230045N.bookinfo"),
                          folder + QStringLiteral("/001230045N_old.bookinfo")));
  const QString zipFile = target + QStringLiteral("/001230045N.zip");
  try {
    TPackageBuilder::BuildPackage(TPackageBuilder::PackageSources(folder), zipFile,
                                  PasswordOf(plain));
    ADD_FAILURE() << "built";
  } catch (const QuillonError &e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("دومین فایل مشخصات دفتر"))) << e.what();
  }
  EXPECT_TRUE(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty());
  const TExportResult r = Run({Row(plain, true)});
  EXPECT_EQ(r.exportCount, 0);
  EXPECT_EQ(r.errorCount, 1);
  EXPECT_TRUE(marked.isEmpty());
}

TEST_F(Builder, FailurePartWayLeavesNoFileUnderThePackageName) {
  const QString zipFile = target + QStringLiteral("/001230045N.zip");
  QFile old(zipFile);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older package");
  old.close();
  QStringList sources = TPackageBuilder::PackageSources(office + QStringLiteral("/00123/0045N"));
  // Index 1 puts the missing file behind the first page, so the build fails after it has already
  // taken in a source rather than at the start.
  sources.insert(1, office + QStringLiteral("/00123/0045N/vanished.jpg"));
  EXPECT_THROW(TPackageBuilder::BuildPackage(sources, zipFile, PasswordOf(plain)), QuillonError);
  // The older package is gone as well. After a failed build nothing under this name can be
  // mistaken for the new package.
  EXPECT_FALSE(QFile::exists(zipFile));
  // Work files begin with a dot, so QDir::Hidden is needed for a leftover one to show up here.
  EXPECT_TRUE(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

namespace {
// A disk that takes no more: every flush fails as a full one does.
class TFullDisk : public OsUtils::TDurableSteps {
public:
  bool SyncFile(const QString &, QString *error) const override {
    *error = QStringLiteral("No space left on device");
    return false;
  }
};
} // namespace

TEST_F(Builder, AFullDiskSaysWhatFailedAndWhyAndMarksNothing) {
  const TFullDisk full;
  TPackageBuilder builder(office, target, TKeys::Defaults());
  builder.UseDurableSteps(full);
  TRunFeedback feedback;
  feedback.log = [this](const QString &l) { log << l; };
  const TExportResult r = builder.Run(
      {Row(plain, true)},
      [this](const TExportBook &b, const QString &, QString *) {
        marked << b.key.number;
        return true;
      },
      feedback);
  EXPECT_EQ(r.exportCount, 0);
  EXPECT_EQ(r.errorCount, 1);
  EXPECT_TRUE(marked.isEmpty());
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0], QStringLiteral(" فایل ارسال دفتر 0045 از نوع N قابل ساخت نیست ") +
                        Place(target, "001230045N.zip") +
                        QStringLiteral(": فایل ارسال روی دیسک ثبت نشد (No space left on device)"));
  EXPECT_TRUE(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(Builder, ABookThatWouldNotFitTheDiskIsRefusedBeforeItsPackageIsBegun) {
  TRecordingSteps steps(target);
  TPackageBuilder builder(office, target, TKeys::Defaults());
  builder.UseDurableSteps(steps);
  builder.UseFreeSpace([](const QString &) { return qint64(1000); });
  TRunFeedback feedback;
  feedback.log = [this](const QString &l) { log << l; };
  const TExportResult r = builder.Run({Row(plain, true)}, {}, feedback);
  EXPECT_EQ(r.exportCount, 0);
  EXPECT_EQ(r.errorCount, 1);
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(
      QStringLiteral(" دفتر 0045 از نوع N ساخته نشد: فضای خالی دیسک کافی نیست؛ ")))
      << log[0].toStdString();
  EXPECT_TRUE(steps.notes.isEmpty()) << "nothing was written";
  EXPECT_TRUE(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(Builder, APackageIsOnTheDiskBeforeItsBookIsMarkedAndItsSuccessTold) {
  TRecordingSteps steps(target);
  TPackageBuilder builder(office, target, TKeys::Defaults());
  builder.UseDurableSteps(steps);
  QStringList events;
  TRunFeedback feedback;
  feedback.log = [&](const QString &line) { events << "log" + line; };
  steps.onStep = [&](const QString &note) { events << note; };
  const TExportResult r = builder.Run(
      {Row(plain, true)},
      [&](const TExportBook &, const QString &, QString *) {
        events << "mark";
        return true;
      },
      feedback);
  ASSERT_EQ(r.exportCount, 1);
  ASSERT_EQ(events.size(), 5);
  EXPECT_TRUE(events[0].startsWith("sync .001230045N.zip.")) << events[0].toStdString();
  EXPECT_TRUE(events[1].endsWith(".part -> 001230045N.zip")) << events[1].toStdString();
  EXPECT_EQ(events[2], "sync-folder .");
  EXPECT_EQ(events[3], "mark");
  EXPECT_TRUE(events[4].startsWith(QStringLiteral("log دفتر 0045 از نوع N با موفقیت ساخته شد")));
  EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{"001230045N.zip"});
}

TEST_F(Builder, APageThatIsAFifoFailsItsBookInsteadOfBlocking) {
  const QString page = office + QStringLiteral("/00123/0045N/") + plain.pageFile(1);
  ASSERT_TRUE(QFile::remove(page));
  // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
  // here, so a reader that does not test the file type would hang the whole test run.
  ASSERT_EQ(mkfifo(QFile::encodeName(page).constData(), 0600), 0);
  // Without stored values the builder meets the page itself, with them the check does.
  for (const bool checked : {false, true}) {
    TPackageBuilder builder(office, target, TKeys::Defaults());
    if (checked)
      builder.SetFileCheck([](const TExportBook &, const QString &folder) {
        TPackageBuilder::TFileCheck check;
        check.checked = true;
        // DigestFile reports the FIFO as not read, and the check then lists the page as changed.
        // The book is refused before packing starts, which is why the first log line differs
        // between the two passes.
        for (const QString &file : TPackageBuilder::PackageSources(folder))
          if (!DigestFile(file).read)
            check.changed << QFileInfo(file).fileName();
        return check;
      });
    QStringList lines;
    TRunFeedback feedback;
    feedback.log = [&](const QString &line) { lines << line; };
    // The mark callback is left empty, and 0046 is still exported. In the second pass its package
    // from the first pass is already there and is replaced, which is what the builder does unless
    // told to keep it.
    const TExportResult r = builder.Run({Row(plain, true), Row(dup, true)}, {}, feedback);
    EXPECT_EQ(r.exportCount, 1) << checked;
    EXPECT_EQ(r.errorCount, 1) << checked;
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(checked ? QStringLiteral(" دفتر 0045 از نوع N: فایل ")
                                            : QStringLiteral(" فایل ارسال دفتر 0045")))
        << lines[0].toStdString();
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{"001230046ZM.zip"});
  }
}

TEST_F(Builder, WhatKilledRunsLeftInTheFolderIsRemovedByTheNext) {
  // Ours, and the zip library's work file beside ours.
  const QStringList left = {".001230045N.zip.5e6f.part", ".001230046ZM.zip.5e6f.part.Zz9Yy8"};
  // Files of the same look that this program never makes stay: the user's copies and
  // checksums beside a package have the zip library's form, but the library is only
  // ever given a part name.
  const QStringList others = {"holiday.zip.a1B2c3",    ".notes.txt.5e6f.part",
                              "001230045N.zip.bak",    "001230045N.zip.backup",
                              "001230045N.zip.sha256", "001230045N.zip.md5sum"};
  for (const QString &name : left + others)
    ASSERT_TRUE(QFile(target + '/' + name).open(QIODevice::WriteOnly));
  ASSERT_EQ(Run({Row(plain, true)}).exportCount, 1);
  EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{".notes.txt.5e6f.part", "001230045N.zip", "001230045N.zip.backup",
                         "001230045N.zip.bak", "001230045N.zip.md5sum", "001230045N.zip.sha256",
                         "holiday.zip.a1B2c3"}));
}

TEST_F(Builder, CancelTakesEffectBeforeTheNextBookOnly) {
  int asked = 0;
  // The counter makes the first question answer false and the second true. Book 0045 is built
  // after the first, and the run stops at the second, before 0046. A further question during the
  // first book would cancel too early and fail the counts.
  const TExportResult r =
      Run({Row(plain, true), Row(dup, true)}, true, [&asked] { return ++asked > 1; });
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.exportCount, 1);
  EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{"001230045N.zip"});
  EXPECT_EQ(ExportSummary(r), QStringLiteral(" فایل ارسال مربوط به  1  دفتر ساخته شد"));
}

TEST(ExportTexts, RefusalsInOrder) {
  EXPECT_EQ(ExportRefusal(QStringLiteral("  "), false, false),
            QStringLiteral("فولدر مورد نظر برای ذخیره فایلهای ارسال را انتخاب کنید!"));
  EXPECT_EQ(ExportRefusal(QStringLiteral("/x"), false, false),
            QStringLiteral("دفاتر مورد نظر برای ساخت فایل ارسال را انتخاب کنید!"));
  EXPECT_EQ(ExportRefusal(QStringLiteral("/x"), true, false),
            QStringLiteral("صحت اطلاعات ارسالی را تأیید نمایید!"));
  EXPECT_EQ(ExportRefusal(QStringLiteral("/x"), true, true), QString());
  // A folder that takes no file is refused before any package is begun.
  QTemporaryDir dir;
  ASSERT_TRUE(QFile(dir.path()).setPermissions(QFile::ReadOwner | QFile::ExeOwner));
  EXPECT_TRUE(ExportRefusal(dir.path(), true, true)
                  .startsWith(QStringLiteral("برنامه نمی تواند در فولدر انتخاب شده فایل بسازد")));
  ASSERT_TRUE(
      QFile(dir.path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  EXPECT_EQ(ExportRefusal(dir.path(), true, true), QString());
}

TEST_F(Builder, FileCheckRefusesAChangedBookAndNamesTheUncheckedOnes) {
  TPackageBuilder builder(office, target, TKeys::Defaults());
  QStringList checkedFolders;
  builder.SetFileCheck([&](const TExportBook &b, const QString &folder) {
    checkedFolders << folder;
    TPackageBuilder::TFileCheck check;
    // Only 0046 comes back as unchecked. That is a warning in the log and the book is still
    // packed, while the changed files of 0045 refuse it.
    check.checked = b.key.number != dup.book_no;
    if (b.key.number == plain.book_no)
      check.changed = QStringList{plain.pageFile(1), plain.pageFile(2)};
    return check;
  });
  TRunFeedback feedback;
  feedback.log = [this](const QString &l) { log << l; };
  const TExportResult r = builder.Run({Row(plain, true), Row(dup, true)}, {}, feedback);
  EXPECT_EQ(r.exportCount, 1);
  EXPECT_EQ(r.errorCount, 1);
  // The check runs once for each book and gets the same folder that BookFolder returns, so it
  // looks at the files that would be packed.
  EXPECT_EQ(checkedFolders, (QStringList{builder.BookFolder(Row(plain, true)),
                                         builder.BookFolder(Row(dup, true))}));
  EXPECT_EQ(log, (QStringList{QStringLiteral(" دفتر 0045 از نوع N: فایل 001230045N001.jpg، "
                                             "001230045N002.jpg پس از ثبت تغییر کرده است"),
                              QStringLiteral(" دفتر 0046 از نوع Z مقدار کنترلی ثبت شده ندارد و "
                                             "فایلهای آن بررسی نشد"),
                              QStringLiteral(" دفتر 0046 از نوع Z با موفقیت ساخته شد") +
                                  Place(target, "001230046ZM.zip")}));
  EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{"001230046ZM.zip"});
}

// Each file that keeps a book from being packed is named with what is wrong with it.
TEST_F(Builder, FileCheckSaysWhatIsWrongWithEachFile) {
  TPackageBuilder builder(office, target, TKeys::Defaults());
  builder.SetFileCheck([&](const TExportBook &, const QString &) {
    TPackageBuilder::TFileCheck check;
    check.checked = true;
    check.missing = QStringList{plain.pageFile(0), plain.pageFile(2)};
    check.unreadable = QStringList{plain.pageFile(1)};
    check.stray = QStringList{QStringLiteral("extra.jpg")};
    check.changed = QStringList{plain.stem() + QStringLiteral(".bookinfo")};
    return check;
  });
  TRunFeedback feedback;
  feedback.log = [this](const QString &l) { log << l; };
  const TExportResult r = builder.Run({Row(plain, true)}, {}, feedback);
  EXPECT_EQ(r.exportCount, 0);
  // Four log lines still make one error, because books are counted, not files. Files with the same
  // fault share a line, as the two missing pages do.
  EXPECT_EQ(r.errorCount, 1);
  EXPECT_EQ(log, (QStringList{
                     QStringLiteral(" دفتر 0045 از نوع N: فایل 001230045N000.jpg، "
                                    "001230045N002.jpg وجود ندارد"),
                     QStringLiteral(" دفتر 0045 از نوع N: فایل 001230045N001.jpg قابل خواندن نیست"),
                     QStringLiteral(" دفتر 0045 از نوع N: فایل extra.jpg جزو فایلهای ثبت شده دفتر "
                                    "نیست"),
                     QStringLiteral(" دفتر 0045 از نوع N: فایل 001230045N.bookinfo پس از ثبت "
                                    "تغییر کرده است"),
                 }));
  EXPECT_TRUE(QDir(target).entryList(QDir::Files).isEmpty());
}

// Without the operator's consent a package already in the folder is left as it is.
TEST_F(Builder, KeptPackagesAreNamedAndTheirBooksSkipped) {
  const QString existing = target + QStringLiteral("/001230045N.zip");
  QFile old(existing);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("delivered earlier");
  old.close();
  TPackageBuilder builder(office, target, TKeys::Defaults());
  const QVector<TExportBook> books{Row(plain, true), Row(dup, true), Row(noImages, false)};
  // Only selected books with a package in the folder are named: 0046 is selected but has none yet.
  EXPECT_EQ(builder.ExistingPackages(books), QStringList{existing});
  EXPECT_EQ(ExistingPackagesQuestion({existing}, target),
            QStringLiteral("فایل ارسال دفاتر زیر از قبل در فولدر ") + QChar(0x2066) + target +
                QChar(0x2069) +
                QStringLiteral(" وجود دارد:\r001230045N.zip\rآیا فایلهای موجود با فایلهای جدید "
                               "جایگزین شوند؟\r(خیر: فقط فایل دفاتر دیگر ساخته می شود؛ انصراف: "
                               "هیچ فایلی ساخته نمی شود)"));

  builder.SetExistingPackages(TPackageBuilder::ExistingPackage::Keep);
  TRunFeedback feedback;
  feedback.log = [this](const QString &l) { log << l; };
  const TExportResult r = builder.Run(books, {}, feedback);
  EXPECT_EQ(r.exportCount, 1);
  // A kept package is neither an export nor an error, so the counts alone do not reveal that a
  // book was skipped; the log line does.
  EXPECT_EQ(r.errorCount, 0);
  EXPECT_EQ(log.first(), QStringLiteral(" دفتر 0045 از نوع N ساخته نشد: فایل ارسال آن از قبل "
                                        "وجود دارد") +
                             Place(target, "001230045N.zip"));
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("delivered earlier"));
  old.close();

  // The setting can be changed between runs of the same builder. The old bytes were no archive at
  // all, so listing the entries proves that the file was replaced.
  builder.SetExistingPackages(TPackageBuilder::ExistingPackage::Replace);
  EXPECT_EQ(builder.Run({Row(plain, true)}, {}, feedback).exportCount, 1);
  EXPECT_EQ(UnzipNames(existing, PasswordOf(plain)), ExpectedNames(plain));
}
