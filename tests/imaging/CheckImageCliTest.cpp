#include "TestImages.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The -1 stays when the program could not start or ran too long. It differs from the exit codes
// expected below, so such a run fails the comparison.
struct TRun {
  int exitCode = -1;
  QString out;
  QString err;
};

TRun RunCli(const QStringList &args) {
  QProcess process;
  process.start(QStringLiteral(QUILLON_BIN_DIR "/quillon-cli"),
                QStringList{QStringLiteral("check-image")} + args);
  // Also false when the program could not be started, not just after the 60 seconds.
  if (!process.waitForFinished(60000))
    return {};
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}
} // namespace

TEST(CheckImageCli, ReportsEveryFieldAndReasonAndFailsOnUnreadableFiles) {
  if (!QFileInfo::exists(QStringLiteral(QUILLON_BIN_DIR "/quillon-cli")))
    GTEST_SKIP() << "quillon-cli is not built";
  QTemporaryDir dir;
  const QString page = dir.filePath("page.jpg");
  // A flat grey page; with the text on the right every blur sample stays on it.
  WriteFile(page, JpegBytes(FilledImage(768, 480, 128, 128, 128)));

  const TRun checked = RunCli({"--text-position", "1", page});
  EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();
  for (const char *line :
       {"WID: 768", "HEI: 480", "ColorDepth: 1 (خاکستری)", "save_size: 0", "Device: ,",
        "عرض 768 < 5000: نامناسب", "رنگ خاکستری: نامناسب", "روشنایی 50.0 < 60: زرد",
        "وضوح 250.0 >= 200: سبز", "وضعیت کیفیت: 3 (نامناسب)"})
    EXPECT_TRUE(checked.out.contains(QString::fromUtf8(line))) << line << "\n"
                                                               << checked.out.toStdString();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "nothing written without --out";

  QTemporaryDir out;
  const TRun written = RunCli({"--out", out.path(), page, dir.filePath("missing.png")});
  EXPECT_EQ(written.exitCode, 1);
  EXPECT_TRUE(written.err.contains("missing.png")) << written.err.toStdString();
  EXPECT_TRUE(QFileInfo::exists(QDir(out.path()).filePath("page.jpg")));

  EXPECT_EQ(RunCli({"--text-position", "3", page}).exitCode, 2);
  EXPECT_EQ(RunCli({}).exitCode, 2);
  EXPECT_EQ(RunCli({"--out", dir.path(), page}).exitCode, 1) << "would replace the source";
}

TEST(CheckImageCli, JsonHoldsOneObjectPerImage) {
  if (!QFileInfo::exists(QStringLiteral(QUILLON_BIN_DIR "/quillon-cli")))
    GTEST_SKIP() << "quillon-cli is not built";
  QTemporaryDir dir;
  const QString page = dir.filePath("page.jpg");
  WriteFile(page, JpegBytes(FilledImage(768, 480, 128, 128, 128)));
  const TRun run = RunCli({"--json", "--text-position", "1", page, dir.filePath("missing.png")});
  EXPECT_EQ(run.exitCode, 1) << "exit codes do not change with --json";
  QJsonParseError error;
  // Parsing all of standard output also proves that no report text is mixed in with the JSON.
  const QJsonDocument json = QJsonDocument::fromJson(run.out.toUtf8(), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
  const QJsonArray images = json.object()["images"].toArray();
  // Fatal on a mismatch, because both elements are read below. They come in the order of the
  // arguments, and the missing file keeps its place with ok false and a message.
  ASSERT_EQ(images.size(), 2);
  const QJsonObject first = images[0].toObject();
  EXPECT_TRUE(first["ok"].toBool());
  EXPECT_EQ(first["width"].toInt(), 768);
  EXPECT_EQ(first["height"].toInt(), 480);
  EXPECT_EQ(first["color_depth"].toInt(), 1);
  EXPECT_EQ(first["quality_status"].toInt(), 3);
  EXPECT_EQ(first["b_val"].toArray().size(), 10);
  EXPECT_FALSE(first["size_ok"].toBool());
  const QJsonObject second = images[1].toObject();
  EXPECT_FALSE(second["ok"].toBool());
  EXPECT_TRUE(second["message"].toString().contains("missing.png"));
}

TEST(CheckImageCli, UnsupportedImageIsRefusedInPersian) {
  if (!QFileInfo::exists(QStringLiteral(QUILLON_BIN_DIR "/quillon-cli")))
    GTEST_SKIP() << "quillon-cli is not built";
  QTemporaryDir dir;
  // A BMP that holds a JPEG stream, which no page camera or scanner writes.
  TRgbImage ignored;
  QByteArray bmp = BmpBytes(FilledImage(8, 8, 200, 200, 200), TBmpKind::Bits8, ignored);
  // Byte 30 is the low byte of the compression field: 14 bytes of file header plus 16 into the
  // info header. The depth stays 8, which is why the message names both numbers.
  bmp[30] = 4; // BI_JPEG
  const QString file = dir.filePath("scan.bmp");
  WriteFile(file, bmp);
  const TRun run = RunCli({file});
  EXPECT_EQ(run.exitCode, 1);
  // The whole of standard error is compared, apart from white space at the ends, so extra output
  // would fail too.
  EXPECT_EQ(run.err.trimmed(),
            QStringLiteral("فایل «%1» از نوعی تصویر است که نرم افزار آن را پشتیبانی نمی کند. "
                           "(unsupported BMP compression 4 with 8 bits per pixel)")
                .arg(QDir::toNativeSeparators(file)));
}

// Many pages are measured side by side and told in the order given, as one processor
// alone tells them.
TEST(CheckImageCli, PagesMeasuredSideBySideAreToldInTheirOrder) {
  if (!QFileInfo::exists(QStringLiteral(QUILLON_BIN_DIR "/quillon-cli")))
    GTEST_SKIP() << "quillon-cli is not built";
  const QString taskset = QStandardPaths::findExecutable(QStringLiteral("taskset"));
  if (taskset.isEmpty())
    GTEST_SKIP() << "taskset is not installed";
  QTemporaryDir dir;
  QStringList args{QStringLiteral("--json")};
  for (int i = 0; i < 7; ++i) {
    const QString page = dir.filePath(QStringLiteral("page%1.jpg").arg(i));
    WriteFile(page, JpegBytes(PageImage(640 + 32 * i, 420, uint32_t(i + 3))));
    args << page;
    if (i == 3)
      args << dir.filePath(QStringLiteral("missing.png"));
  }
  const TRun together = RunCli(args);
  QProcess alone;
  alone.start(taskset, QStringList{QStringLiteral("-c"), QStringLiteral("0"),
                                   QStringLiteral(QUILLON_BIN_DIR "/quillon-cli"),
                                   QStringLiteral("check-image")} +
                           args);
  ASSERT_TRUE(alone.waitForFinished(60000));
  EXPECT_EQ(together.exitCode, 1);
  EXPECT_EQ(alone.exitCode(), 1);
  EXPECT_EQ(together.out, QString::fromUtf8(alone.readAllStandardOutput()));
  const QJsonArray images =
      QJsonDocument::fromJson(together.out.toUtf8()).object()[QStringLiteral("images")].toArray();
  ASSERT_EQ(images.size(), 8);
  EXPECT_FALSE(images[4].toObject()[QStringLiteral("ok")].toBool());
  EXPECT_EQ(images[7].toObject()[QStringLiteral("width")].toInt(), 640 + 32 * 6);
}
