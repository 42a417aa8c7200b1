#include "CliRun.h"
#include "PackageFixtures.h"

#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "packages/BookInfoDocument.h"
#include "support/PageRecords.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The command line tool works on the catalogue beside its executable, so each
// test runs its own copy in a fresh folder, with one office and one book.
class PackagesCli : public ::testing::Test {
protected:
  void SetUp() override {
    exe = dir.filePath("quillon-cli");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_BIN_DIR "/quillon-cli"), exe));
    archive = dir.filePath("archive");
    out = dir.filePath("out");
    TdmNotary dm;
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    ASSERT_TRUE(dm.CreateNotary("00123", "0012345679", QStringLiteral("علی رضایی"), archive, 12,
                                QStringLiteral("دفترخانه یک")));
    ASSERT_TRUE(dm.CreateBook("00123", "0045", "N", "", "14050101", 3, 0, 2, false, {7}));
    const QString folder = archive + "/00123/0045N";
    QDir().mkpath(folder);
    for (int i = 0; i < 3; ++i) {
      TBookInfo bi = PageRecord("0045", "N", QStringLiteral("00%1").arg(i));
      bi.status = i + 1;
      bi.ext.setText("JPG");
      ASSERT_TRUE(dm.CreatePage("00123", bi));
      QFile page(folder + QStringLiteral("/001230045N00%1.jpg").arg(i));
      ASSERT_TRUE(page.open(QIODevice::WriteOnly));
      page.write(SmallJpeg(i));
    }
    WriteBookInfoDocument(dm, folder, "00123", "0045", "N", "");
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
  r = Run({"export", "--office", "00123", "--book", "0045n", "--to", out, "--head-confirms"});
  EXPECT_EQ(r.code, 0) << "an exported book is built again on request";

  const QString pdf = dir.filePath("qc.pdf");
  r = Run({"verify", out, "--office", "00123", "--report-pdf", pdf});
  ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
  QStringList lines = r.out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("فایل 001230045N با موفقیت پردازش شد "));
  EXPECT_EQ(lines[2],
            QStringLiteral("1\t00123\tعلی رضایی\t0012345679\t0045\tعادی\t\t3\t1\t1\t1\t1"));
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
