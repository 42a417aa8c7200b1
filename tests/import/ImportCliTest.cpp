#include "CliRun.h"
#include "FakeImageProcessor.h"
#include "catalogue/TdmNotary.h"
#include "core/Keys.h"
#include "core/RC4.h"
#include "imaging/TestImages.h"
#include "support/PageImages.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// quillon-cli keeps its catalogue beside itself and starts the image processor from
// there, so each test runs copies of both in a fresh folder.
class ImportCli : public ::testing::Test {
protected:
  // A failed ASSERT here keeps the test body from running, so the tests can rely on both programs,
  // the source folder and office 123. The person's name given here is the one expected later in
  // the head's declaration.
  void SetUp() override {
    for (const char *name : {"quillon-cli", "Quillon_IP"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_BIN_DIR "/") + QLatin1String(name),
                              dir.filePath(QLatin1String(name))));
    archive = dir.filePath(QStringLiteral("archive"));
    source = dir.filePath(QStringLiteral("تصاویر"));
    ASSERT_TRUE(QDir().mkpath(source));
    const Result added = Run({"office", "add", "--code", "123", "--nin", "0012345679", "--person",
                              QStringLiteral("علی رضایی"), "--folder", archive, "--books", "10",
                              "--name", QStringLiteral("دفترخانه یک")});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
  }

  using Result = CliResult;
  Result Run(const QStringList &args) {
    return RunCli(dir.filePath(QStringLiteral("quillon-cli")), args, 120000);
  }
  // Leaves out --head-confirms, without which nothing is recorded, so each test has to ask for
  // recording itself.
  Result Import(const QStringList &more) {
    return Run(QStringList{"import", "--office", "123", "--book", "45", "--type", "N", "--folder",
                           source} +
               more);
  }

  // A landscape page wide enough for the archive.
  void WritePage(const QString &name, bool colour = true) {
    // An ASSERT inside a helper leaves only the helper: the calling test carries on after a failed
    // write and reports its own errors as well. With colour set to false the page is one that
    // import refuses.
    ASSERT_TRUE(WriteStrokedPage(QDir(source).filePath(name), 5100, 400, colour));
  }

  // Counts the rows of book 45 of type N in office 123 only. The catalogue holds the codes padded
  // with zeros, five digits for the office and four for the book, so "123" and "45" have to be
  // written out in full here. A test that uses another office cannot check its rows with this.
  int PageRows() {
    TdmNotary dm{TKeys::Defaults()};
    EXPECT_TRUE(OpenTestCatalogue(dm, dir));
    return dm.LoadBookPages({"00123", "0045", "N", ""}).size();
  }

  QTemporaryDir dir;
  QString archive;
  QString source;
};

} // namespace

TEST_F(ImportCli, RecordsABookEndToEnd) {
  for (const char *name : {"p1.png", "p2.png", "p10.jpg"})
    WritePage(QLatin1String(name));
  // Numbering starts at 000 because --no-seal-page is absent; with it the first page would be 001.
  // Marking 2 as missed leaves that number unused, so the third file becomes 003.
  const Result r = Import({"--missed", "2", "--head-confirms"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString() << r.out.toStdString();

  // Sorted by name: p1, p10, p2; row 2 is missed.
  const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("000\tp1.png\t"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("001\tp10.jpg\t")));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("003\tp2.png\t")));
  EXPECT_TRUE(r.out.contains(QStringLiteral("دی پی آی حدودی: 185")));
  EXPECT_TRUE(r.out.contains(QStringLiteral("اینجانب علی رضایی به عنوان سردفتر دفتر شماره 00123")));
  EXPECT_TRUE(r.out.contains(QStringLiteral("دفتر با موفقیت  وارد نرم افزار شد!")));
  // These pages were given no camera data. That is reported on the error stream, yet the import
  // still succeeds with exit code 0.
  EXPECT_TRUE(r.err.contains(QStringLiteral("دوربین مورد استفاده: نامشخص")));

  const QDir book(archive + QStringLiteral("/00123/0045N"));
  // An archived name joins office, book, type and a three-digit row: 00123, 0045, N and 003 make
  // 001230045N003. The PNG sources are stored as JPEG too, and the gap left by the missed row
  // stays visible.
  EXPECT_EQ(book.entryList({"*.jpg", "*.bookinfo"}, QDir::Files, QDir::Name),
            (QStringList{"001230045N.bookinfo", "001230045N000.jpg", "001230045N001.jpg",
                         "001230045N003.jpg"}));
  EXPECT_FALSE(QFileInfo::exists(archive + QStringLiteral("/00123/0045N_temp")));
  EXPECT_EQ(PageRows(), 3);
  const Result audit = Run({"audit", "--office", "123"});
  EXPECT_EQ(audit.code, 0) << audit.out.toStdString() << audit.err.toStdString();
  // The audit counts one book and four files, which are the three pages and the bookinfo file, and
  // finds nothing wrong.
  EXPECT_EQ(audit.out.trimmed(),
            QStringLiteral("دفاتر بررسی شده: 1، فایلها: 4، موارد یافت شده: 0"));

  // The book is now in the catalogue, so a second import is refused even though its temporary
  // folder is gone.
  const Result again = Import({"--head-confirms"});
  EXPECT_EQ(again.code, 1);
  EXPECT_TRUE(again.err.startsWith(QStringLiteral("این دفتر قبلاً به سیستم وارد شده است!\n")))
      << again.err.toStdString();
}

// The image processors end with the command that started them, however it ends.
TEST_F(ImportCli, ImageProcessorsDieWithTheCommandThatStartedThem) {
  ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("Quillon_IP"))));
  ASSERT_TRUE(InstallFakeImageProcessor(dir.path()));
  const QStringList ranges = {"01", "02", "03", "04"};
  // The variables pass from this process through quillon-cli to the fake processors. The script
  // writes its process id and then uses exec, so the sleeping program keeps that id and the ".pid"
  // file names the process to watch. All four ranges are set, since the test does not fix how many
  // will be started.
  for (const QString &k : ranges)
    setenv(qPrintable("FAKE_IP_" + k), "sleep", 1);
  for (const char *name : {"p1.png", "p2.png", "p3.png", "p4.png"})
    WritePage(QLatin1String(name));
  QProcess cli;
  cli.start(dir.filePath(QStringLiteral("quillon-cli")),
            {"import", "--office", "123", "--book", "45", "--type", "N", "--folder", source});
  ASSERT_TRUE(cli.waitForStarted());
  // Every range started and asleep: one process id per exchange file.
  const QDir temp(archive + QStringLiteral("/00123/0045N_temp"));
  QStringList pids;
  // Waits up to 30 seconds, 600 times 50 ms, until there are as many ".pid" files as ".bin" files.
  // Killing quillon-cli earlier could miss a processor that had not started yet.
  for (int waited = 0; waited < 600; ++waited) {
    const qsizetype bins = temp.entryList({"*.bin"}, QDir::Files).size();
    pids = temp.entryList({"*.pid"}, QDir::Files);
    if (bins > 0 && pids.size() == bins)
      break;
    QThread::msleep(50);
  }
  // The started processes hold their own copies of the environment. Clearing it here, ahead of the
  // assertions below, keeps later tests in this program from getting sleeping processors.
  for (const QString &k : ranges)
    unsetenv(qPrintable("FAKE_IP_" + k));
  ASSERT_FALSE(pids.isEmpty());
  std::vector<pid_t> workers;
  for (const QString &name : pids) {
    QFile f(temp.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    workers.push_back(pid_t(f.readAll().trimmed().toInt()));
  }

  ::kill(pid_t(cli.processId()), SIGKILL);
  // SIGKILL cannot be caught, so quillon-cli has no chance to stop its children on the way out.
  // Their end has to come about without any code of the parent running.
  ASSERT_TRUE(cli.waitForFinished(10000));
  // Gone, or a zombie waiting to be collected by whoever took it over.
  const auto alive = [](pid_t pid) {
    // The state letter follows the command name, which stands in parentheses, so ") Z " marks a
    // zombie. For a process that is gone the file cannot be opened, which also counts as not
    // alive.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
  };
  for (const pid_t pid : workers) {
    // Allows each processor 5 seconds. Four of them take 20 at most, less than the 30 seconds the
    // fake sleeps, so a sleep that simply ran out is not mistaken for a processor that was
    // stopped.
    for (int waited = 0; waited < 100 && alive(pid); ++waited)
      QThread::msleep(50);
    EXPECT_FALSE(alive(pid)) << "image processor " << pid << " outlived its parent";
  }
}

// An office typed without the leading zero of its head's national ID: the
// hidden text of its pages still carries all ten digits.
TEST_F(ImportCli, HiddenTextCarriesTheNationalIdPaddedToTenDigits) {
  // Nine digits here; one zero in front gives the 0012345679 expected below.
  const Result added = Run({"office", "add", "--code", "124", "--nin", "012345679", "--person",
                            QStringLiteral("علی رضایی"), "--folder", archive, "--books", "10",
                            "--name", QStringLiteral("دفترخانه دو")});
  ASSERT_EQ(added.code, 0) << added.err.toStdString();
  WritePage(QStringLiteral("a.png"));
  const Result r = Run({"import", "--office", "124", "--book", "45", "--type", "N", "--folder",
                        source, "--no-seal-page", "--head-confirms"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QByteArray hex = XpSubjectOf(archive + QStringLiteral("/00124/0045N/001240045N001.jpg"));
  TRC4 rc4;
  rc4.SetKey(TKeys::Defaults().HiddenTextKey);
  // The expected start is the ten-digit ID, then office 00124, book 0045, type N and row 001. Only
  // the start is compared, so whatever follows the row is left open. The row is 001 because of
  // --no-seal-page.
  EXPECT_TRUE(rc4.Decrypt(hex).startsWith("0012345679001240045N001")) << rc4.Decrypt(hex).data();
}

// One unsuitable page holds back the whole book. The good page is still listed on standard output,
// while the bad one goes to the error stream with its row, name and reason, and neither catalogue
// rows nor the book's folder appear.
TEST_F(ImportCli, PagesFailingColourAreListedAndNothingIsRecorded) {
  WritePage(QStringLiteral("a.png"));
  WritePage(QStringLiteral("b.png"), false);
  const Result r = Import({"--no-seal-page", "--head-confirms"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(
      QStringLiteral("برخی از تصاویر دارای عمق رنگ یا اندازه مناسب نیستند!\nامکان ورود این دفتر "
                     "به نرم افزار وجود ندارد.")))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("002\tb.png\tتصویر رنگی نیست")));
  EXPECT_TRUE(r.out.contains(QStringLiteral("001\ta.png\t")));
  EXPECT_EQ(PageRows(), 0);
  EXPECT_FALSE(QFileInfo::exists(archive + QStringLiteral("/00123/0045N")));
}

TEST_F(ImportCli, WithoutTheHeadsConfirmationNothingIsRecordedAndLeftoversNeedAWord) {
  WritePage(QStringLiteral("a.png"));
  Result r = Import({});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(PageRows(), 0);
  // The processed pages of that run are gone with it: nothing stands in the way.
  const QString temp = archive + QStringLiteral("/00123/0045N_temp");
  EXPECT_FALSE(QFileInfo::exists(temp));
  EXPECT_FALSE(QFileInfo::exists(archive + QStringLiteral("/00123/0045N")));

  // A folder of the book that this run did not make needs a word, and is kept.
  ASSERT_TRUE(QDir().mkpath(temp));
  r = Import({"--head-confirms"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("فولدر مربوط به این دفتر قبلاً ایجاد شده است!")))
      << r.err.toStdString();
  r = Import({"--head-confirms", "--leftover", "overwrite"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(PageRows(), 1);
}

TEST_F(ImportCli, RefusalsWithTheApplicationsTexts) {
  // Book number 0000 is treated as no number at all and gets the message that asks for one.
  Result r =
      Run({"import", "--office", "123", "--book", "0000", "--type", "N", "--folder", source});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.trimmed(),
            QStringLiteral("شماره دفتری که قصد انتخاب تصاویر آن را دارید وارد کنید!"));
  r = Run({"import", "--office", "123", "--book", "45", "--type", "X", "--folder", source});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.trimmed(), QStringLiteral("نوع دفتر را مشخص کنید!"));
  // The source folder exists but no page has been written to it in this test.
  r = Import({"--head-confirms"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.trimmed(), QStringLiteral("مسیر انتخاب شده فاقد فایل تصویری است!"));
  r = Run({"import", "--office", "999", "--book", "45", "--type", "N", "--folder", source});
  EXPECT_EQ(r.code, 1);
  // Code 2 instead of 1 sets a malformed option apart from a refused import. One bad item spoils
  // the list, although the 2 before it is valid. The folder is still empty, so reaching the search
  // for images would have given 1.
  r = Import({"--missed", "2,x"});
  EXPECT_EQ(r.code, 2);
}

TEST_F(ImportCli, UnreadableImageStopsBeforeTheSummary) {
  WritePage(QStringLiteral("a.png"));
  QFile broken(QDir(source).filePath(QStringLiteral("broken.jpg")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  const Result r = Import({"--head-confirms"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("broken.jpg"))) << r.err.toStdString();
  // Unlike a page of the wrong colour, a file that cannot be decoded stops the run before any page
  // is listed, so even the good a.png is missing from the output.
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  EXPECT_EQ(PageRows(), 0);
}

TEST_F(ImportCli, SortByDateUsesTheCameraDatesFoundByProcessing) {
  // The dates put the files in the order c, a, b. Neither the names nor the order in which the
  // files are written gives that, so only the camera dates can lead to rows 000, 001 and 002 as
  // expected.
  const std::pair<const char *, const char *> pages[] = {{"a.jpg", "2025:03:02 10:00:00"},
                                                         {"b.jpg", "2025:03:03 09:00:00"},
                                                         {"c.jpg", "2025:03:01 08:00:00"}};
  for (const auto &[name, date] : pages) {
    WritePage(QLatin1String(name));
    AddExif(QDir(source).filePath(QLatin1String(name)), {"Canon", "EOS", date});
  }
  const Result r = Import({"--sort", "date"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString() << r.out.toStdString();
  const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("000\tc.jpg\t"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("001\ta.jpg\t"))) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("002\tb.jpg\t"))) << lines[2].toStdString();
}

TEST_F(ImportCli, FoldersWithQuotesBlanksAndPersianLetters) {
  // The image processor gets the folders as arguments of their own: nothing in a
  // folder name may split or join them.
  const QString quotedArchive = dir.filePath(QStringLiteral("بایگانی \"اصلی\" ۲"));
  const Result added = Run({"office", "add", "--code", "124", "--nin", "0012345687", "--person",
                            QStringLiteral("مریم احمدی"), "--folder", quotedArchive, "--books",
                            "10", "--name", QStringLiteral("دفترخانه دو")});
  ASSERT_EQ(added.code, 0) << added.err.toStdString();
  // WritePage reads this member at each call, so the pages below go to the new folder. The
  // temporary folder handed to the image processor lies under the quoted archive, so both paths
  // are put to the test.
  source = dir.filePath(QStringLiteral("تصاویر \"دفتر\" ۴۵"));
  ASSERT_TRUE(QDir().mkpath(source));
  for (const char *name : {"p1.png", "p2.jpg"})
    WritePage(QLatin1String(name));
  const Result r = Run({"import", "--office", "124", "--book", "45", "--type", "N", "--folder",
                        source, "--head-confirms"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString() << r.out.toStdString();
  const QDir book(quotedArchive + QStringLiteral("/00124/0045N"));
  EXPECT_EQ(book.entryList({"*.jpg"}, QDir::Files, QDir::Name),
            (QStringList{"001240045N000.jpg", "001240045N001.jpg"}));
}

TEST_F(ImportCli, JsonAnswersWithThePagesAndTheRefusal) {
  WritePage(QStringLiteral("a.png"));
  WritePage(QStringLiteral("b.png"), false);
  Result r = Import({"--no-seal-page", "--head-confirms", "--json"});
  EXPECT_EQ(r.code, 1);
  QJsonObject answer = QJsonDocument::fromJson(r.out.toUtf8()).object();
  // Text that is not valid JSON parses to an empty object, so this also fails if anything else is
  // printed around the answer.
  ASSERT_FALSE(answer.isEmpty()) << r.out.toStdString();
  EXPECT_FALSE(answer["ok"].toBool());
  // The pages went through processing and the book was refused afterwards, hence processed is true
  // while ok and recorded are false. The refusal of book 0000 below comes before processing and
  // leaves processed false.
  EXPECT_TRUE(answer["processed"].toBool());
  EXPECT_FALSE(answer["recorded"].toBool());
  EXPECT_EQ(answer["book_number"].toString(), "0045");
  EXPECT_TRUE(answer["message"].toString().startsWith(
      QStringLiteral("برخی از تصاویر دارای عمق رنگ یا اندازه مناسب نیستند!")));
  const QJsonArray pages = answer["pages"].toArray();
  ASSERT_EQ(pages.size(), 2);
  EXPECT_EQ(pages[0]["row"].toString(), "001");
  EXPECT_EQ(pages[0]["file"].toString(), "a.png");
  EXPECT_EQ(pages[0]["width"].toInt(), 5100);
  EXPECT_TRUE(pages[0]["blocking"].toArray().isEmpty());
  EXPECT_EQ(pages[1]["blocking"].toArray().first().toString(), QStringLiteral("تصویر رنگی نیست"));

  r = Run(
      {"import", "--office", "123", "--book", "0000", "--type", "N", "--folder", source, "--json"});
  EXPECT_EQ(r.code, 1);
  answer = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_FALSE(answer["processed"].toBool());
  EXPECT_EQ(answer["message"].toString(),
            QStringLiteral("شماره دفتری که قصد انتخاب تصاویر آن را دارید وارد کنید!"));
}

TEST_F(ImportCli, ListsSuspectedRepeatsBeforeRecording) {
  // p2 is p1 photographed again; p3 is written only on its left half.
  WritePage(QStringLiteral("p1.png"));
  WritePage(QStringLiteral("p2.png"));
  QImage half = StrokedPage(5100, 400);
  QPainter painter(&half);
  painter.fillRect(2500, 0, 2600, 400, QColor(240, 230, 210));
  painter.end();
  ASSERT_TRUE(half.save(QDir(source).filePath(QStringLiteral("p3.png"))));
  const Result r = Import({});
  ASSERT_EQ(r.code, 0) << r.err.toStdString() << r.out.toStdString();
  const QStringList repeats = r.out.split(QLatin1Char('\n')).filter(QStringLiteral("احتمال تکرار"));
  EXPECT_EQ(repeats, QStringList{QStringLiteral("احتمال تکرار\t000\tp1.png\t001\tp2.png")})
      << r.out.toStdString();
  EXPECT_EQ(PageRows(), 0);

  // The same pair in the JSON answer.
  const Result json = Import({"--json", "--leftover", "delete"});
  ASSERT_EQ(json.code, 0) << json.err.toStdString();
  const QJsonArray pairs = QJsonDocument::fromJson(json.out.toUtf8()).object()["repeats"].toArray();
  ASSERT_EQ(pairs.size(), 1) << json.out.toStdString();
  EXPECT_EQ(pairs[0]["row"].toString(), "000");
  EXPECT_EQ(pairs[0]["file"].toString(), "p1.png");
  EXPECT_EQ(pairs[0]["repeat_row"].toString(), "001");
  EXPECT_EQ(pairs[0]["repeat_file"].toString(), "p2.png");
}

// check-image says of a page what import would: both estimate a page's memory as archiving
// it costs, so that under one budget they refuse the same pages. A small budget, and pages
// to match: a progressive 4:4:4 JPEG and an interlaced PNG, whose decoders hold the whole
// picture, fit it without the buffers of the archived JPEG and exceed it with them.
TEST_F(ImportCli, CheckImageAndImportRefuseThePagesOfOneBudget) {
  // The settings file lies beside the copied programs in this test's own folder, so the small
  // budget does not reach other tests.
  QFile ini(dir.filePath(QStringLiteral("config.ini")));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[CONFIG]\npage_memory_mib=56\n");
  ini.close();
  const QString jpeg = QDir(source).filePath(QStringLiteral("a.jpg"));
  const QString png = QDir(source).filePath(QStringLiteral("b.png"));
  // At three bytes a pixel this picture takes 9,720,000 bytes and the PNG below 12,000,000, both
  // far under 56 MiB. The refusal therefore depends on the decoder and archiving buffers being
  // counted in the estimate.
  WriteFile(jpeg, JpegBytes(FilledImage(1800, 1800, 200, 190, 170), TJpegLayout{true, true}));
  TRgbImage decoded;
  WriteFile(png,
            PngBytes(FilledImage(2000, 2000, 200, 190, 170), TPngKind::Rgb8Interlaced, decoded));
  // Looks for the budget message on a line that names the file, once for each file. Exit code 1
  // would not be enough, since other refusals give it too, and one refused page must not hide that
  // the other was let through.
  const auto refusedBoth = [](const QString &err) {
    for (const char *name : {"a.jpg", "b.png"}) {
      const QStringList lines = err.split(QLatin1Char('\n')).filter(QLatin1String(name));
      EXPECT_FALSE(lines.filter(QStringLiteral("above the memory budget of 56 MiB")).isEmpty())
          << name << "\n"
          << err.toStdString();
    }
  };

  const Result checked = Run({"check-image", jpeg, png});
  EXPECT_EQ(checked.code, 1);
  refusedBoth(checked.err);
  // The confirmation is given, so the absence of catalogue rows below is due to the budget and not
  // to a missing --head-confirms.
  const Result imported = Import({"--head-confirms"});
  EXPECT_EQ(imported.code, 1);
  refusedBoth(imported.err);
  EXPECT_EQ(PageRows(), 0);
}

// Camera cards and sticks written by Windows carry names in its code page, which are no
// UTF-8: such a page is imported like the others, opened by its own name and shown escaped.
TEST_F(ImportCli, PageWhoseNameIsNoUtf8IsImportedAndShownEscaped) {
  WritePage(QStringLiteral("IMG_1.jpg"));
  WritePage(QStringLiteral("IMG_3.jpg"));
  WritePage(QStringLiteral("raw.jpg"));
  // "IMG_2_" and "سلام" in Windows-1256, then ".jpg".
  const QByteArray raw = QFile::encodeName(source) + "/IMG_2_\xd3\xe1\xc7\xe3.jpg";
  ASSERT_EQ(
      std::rename(QFile::encodeName(QDir(source).filePath("raw.jpg")).constData(), raw.constData()),
      0);
  // Qt could not remove it with the folder.
  const std::unique_ptr<const char, void (*)(const char *)> removeRaw(
      raw.constData(), [](const char *name) { std::remove(name); });

  const Result r = Import({"--head-confirms"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString() << r.out.toStdString();
  const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("000\tIMG_1.jpg\t1\t"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("001\tIMG_2_%D3%E1%C7%E3.jpg\t1\t")))
      << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("002\tIMG_3.jpg\t1\t"))) << lines[2].toStdString();
  EXPECT_EQ(PageRows(), 3);
  const QDir book(archive + QStringLiteral("/00123/0045N"));
  EXPECT_EQ(book.entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{"001230045N.bookinfo", "001230045N000.jpg", "001230045N001.jpg",
                         "001230045N002.jpg"}));
  std::FILE *stays = std::fopen(raw.constData(), "rb");
  EXPECT_NE(stays, nullptr) << "the source stays";
  if (stays)
    std::fclose(stays);
}
