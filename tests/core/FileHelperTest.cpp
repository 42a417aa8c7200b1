#include "core/FileHelper.h"
#include "core/NativeNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {
void Touch(const QString &path, int bytes = 3) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(bytes, 'x'));
}
} // namespace

TEST(TimeStampText, FormatAndMicroseconds) {
  EXPECT_EQ(TimeStampText(QDateTime(QDate(2022, 7, 13), QTime(14, 5, 9))).toStdString(),
            "20220713 14:05:09.000000");
  // The last millisecond of a day must not round up into a seventh digit.
  const QString late = TimeStampText(QDateTime(QDate(2022, 7, 13), QTime(23, 59, 59, 999)));
  EXPECT_EQ(late.toStdString(), "20220713 23:59:59.999000");
  // 8 date digits, a space, 8 characters of time, a point and 6 digits make 24.
  EXPECT_EQ(late.length(), 24);
}

TEST(ListFiles, ImportMasks) {
  QTemporaryDir dir;
  Touch(dir.filePath("a.jpeg"), 10);
  Touch(dir.filePath("b.JPG"));
  Touch(dir.filePath("c.Tiff"));
  // Pieces of listed extensions are no images.
  for (const char *stray : {"x.jp", "readme.t", "scan.b", "y.iff", "z.jpgx", "w.pn", "v.", "u.g"})
    Touch(dir.filePath(QLatin1String(stray)));
  Touch(dir.filePath("d.txt"));
  Touch(dir.filePath("noext"));
  Touch(dir.filePath("صفحه.png"));
  QDir(dir.path()).mkdir("sub.jpg");
  Touch(dir.filePath("sub.jpg/inner.jpg"));

  TFileInfoList list;
  ASSERT_TRUE(ListFiles(dir.path(), "*.jpg;*.png;*.jpeg;*.bmp;*.tif;*.tiff", list));
  QStringList names;
  for (const TFileInfo &f : list)
    names << f.name;
  names.sort();
  EXPECT_EQ(names, (QStringList{"a.jpeg", "b.JPG", "c.Tiff", "صفحه.png"}));
  const auto a = std::find_if(list.begin(), list.end(), [](auto &f) { return f.name == "a.jpeg"; });
  EXPECT_EQ(a->ext, QStringLiteral("jpeg"));
  EXPECT_EQ(a->size, 10);
  EXPECT_TRUE(a->createTime.isValid());
  EXPECT_EQ(a->nativeName, QByteArray("a.jpeg"));

  // One mask, with or without its star.
  ASSERT_TRUE(ListFiles(dir.path(), ".tiff", list));
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].name, QStringLiteral("c.Tiff"));

  EXPECT_FALSE(ListFiles(dir.filePath("missing"), "*.jpg", list));
  EXPECT_TRUE(list.isEmpty());
}

// A name written in Windows-1256 between two in UTF-8: listed with its bytes, shown escaped.
TEST(ListFiles, ANameThatIsNoUtf8IsListedWithItsBytes) {
  QTemporaryDir dir;
  Touch(dir.filePath("IMG_1.jpg"));
  Touch(dir.filePath("IMG_3.jpg"));
  const QByteArray raw = "IMG_2_\xd3\xe1\xc7\xe3.jpg";
  const QByteArray path = QFile::encodeName(dir.path()) + '/' + raw;
  std::FILE *f = std::fopen(path.constData(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("12345", f);
  std::fclose(f);

  TFileInfoList list;
  ASSERT_TRUE(ListFiles(dir.path(), "*.jpg", list));
  std::sort(list.begin(), list.end(), [](auto &x, auto &y) { return x.nativeName < y.nativeName; });
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[1].nativeName, raw);
  EXPECT_EQ(list[1].name, QStringLiteral("IMG_2_%D3%E1%C7%E3.jpg"));
  EXPECT_EQ(list[1].ext, QStringLiteral("jpg"));
  EXPECT_EQ(list[1].size, 5);

  // Opened by its bytes; Qt's own classes could not.
  QFile file(QDir(dir.path()).filePath(NativeNameText(raw)));
  QString error;
  ASSERT_TRUE(OpenRegularFile(file, &error)) << error.toStdString();
  EXPECT_EQ(file.readAll(), QByteArray("12345"));
  EXPECT_EQ(std::remove(path.constData()), 0);
}

TEST(NativeNames, BytesComeBackAndAreShownEscaped) {
  const struct {
    QByteArray bytes;
    const char *shown;
  } cases[] = {
      {"plain.jpg", "plain.jpg"},
      {"\xd8\xb5\xd9\x81\xd8\xad\xd9\x87.png", "\xd8\xb5\xd9\x81\xd8\xad\xd9\x87.png"}, // صفحه
      {"\xf0\x9f\x93\xb7.jpg", "\xf0\x9f\x93\xb7.jpg"}, // beyond 16 bits
      {"IMG_\xd3\xe1.jpg", "IMG_%D3%E1.jpg"},
      {"cut\xd8", "cut%D8"},                        // a character cut short
      {"over\xc0\xaf", "over%C0%AF"},               // an overlong "/"
      {"sur\xed\xb3\x93", "sur%ED%B3%93"},          // a surrogate
      {"high\xf4\x90\x80\x80", "high%F4%90%80%80"}, // above U+10FFFF
      {"\x80\xff", "%80%FF"},
      {"100%.jpg", "100%.jpg"},
  };
  for (const auto &c : cases) {
    const QString text = NativeNameText(c.bytes);
    EXPECT_EQ(NativeNameBytes(text), c.bytes) << c.shown;
    EXPECT_EQ(ShownName(c.bytes), QString::fromUtf8(c.shown)) << c.shown;
    EXPECT_EQ(ShownName(text), QString::fromUtf8(c.shown)) << c.shown;
  }
  EXPECT_EQ(NativeNameText("\xd8\xb5"), QStringLiteral("ص"));
  EXPECT_EQ(NativeNameBytes(QStringLiteral("ص")), QByteArray("\xd8\xb5"));
}

TEST(RunProcess, QuotedArgumentsWithoutShell) {
  // An empty pair of quotes still counts as an argument and yields an empty text instead of
  // vanishing.
  EXPECT_EQ(SplitCommandLine(R"("/a b/prog" one "two three" "")"),
            (QStringList{"/a b/prog", "one", "two three", ""}));

  QTemporaryDir dir;
  const QString target = dir.filePath("made by child; rm -rf x");
  ASSERT_TRUE(RunProcess(QStringLiteral("/usr/bin/touch \"%1\"").arg(target), true));
  EXPECT_TRUE(QFile::exists(target)) << "the whole quoted text is one argument, no shell";
  EXPECT_FALSE(RunProcess(QStringLiteral("/nonexistent/program"), true));
}

TEST(RunProcess, ArgumentListPassesEveryCharacter) {
  QTemporaryDir dir;
  // The name holds both kinds of quotes and spaces, which a command line would need escaped. In a
  // list it passes unchanged.
  const QString target = dir.filePath(QStringLiteral("پوشه \"نقل\" قول 'x'"));
  ASSERT_TRUE(RunProcess(QStringList{"/usr/bin/touch", target}, true));
  EXPECT_TRUE(QFile::exists(target));
  EXPECT_FALSE(RunProcess(QStringList{"/nonexistent/program"}, true));
  EXPECT_FALSE(RunProcess(QStringList{}, true));
}

namespace {
// A process that is gone or only waits to be reaped.
bool Gone(OsUtils::ProcessId pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return true;
  const QByteArray text = stat.readAll();
  // The state letter follows the command name, which stands in parentheses and may itself contain
  // them, so the search runs from the end. In "12 (sleep) S", close + 2 skips the parenthesis and
  // the space and lands on "S"; "Z" marks a zombie.
  const qsizetype close = text.lastIndexOf(')');
  return close < 0 || text.mid(close + 2, 1) == "Z";
}
} // namespace

TEST(RunProcess, StartedProcessEndsWithTheProcessThatStartedIt) {
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  // The process in the middle has to be killed, so a fork takes that part and the test itself
  // survives to watch.
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    OsUtils::ProcessId worker = 0;
    // Passing false returns at once, with the id of the running program in worker.
    if (!RunProcess(QStringList{"/bin/sleep", "30"}, false, &worker))
      _exit(1);
    if (write(channel[1], &worker, sizeof worker) != ssize_t(sizeof worker))
      _exit(1);
    pause();
    _exit(0);
  }
  // With the test's own writing end closed, read returns 0 if the child exits early, instead of
  // waiting forever.
  close(channel[1]);
  OsUtils::ProcessId worker = 0;
  ASSERT_EQ(read(channel[0], &worker, sizeof worker), ssize_t(sizeof worker));
  close(channel[0]);
  ASSERT_FALSE(Gone(worker));

  // SIGKILL cannot be caught, so the child gets no chance to end the worker itself.
  kill(parent, SIGKILL);
  int status = 0;
  waitpid(parent, &status, 0);
  bool gone = false;
  // The worker's end is not immediate, so it is polled up to 100 times, 10 ms apart, for about one
  // second.
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = Gone(worker);
    if (!gone)
      usleep(10000);
  }
  EXPECT_TRUE(gone) << "worker " << worker << " outlived its parent by a second";
  if (!gone)
    kill(worker, SIGKILL);
}
