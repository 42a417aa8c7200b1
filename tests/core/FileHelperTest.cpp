#include "core/FileHelper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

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
  EXPECT_EQ(late.length(), 24);
}

TEST(ListFiles, ImportMasks) {
  QTemporaryDir dir;
  Touch(dir.filePath("a.jpeg"), 10);
  Touch(dir.filePath("b.JPG"));
  Touch(dir.filePath("c.jp")); // a piece of a listed extension counts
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
  EXPECT_EQ(names, (QStringList{"a.jpeg", "b.JPG", "c.jp", "صفحه.png"}));
  const auto a = std::find_if(list.begin(), list.end(), [](auto &f) { return f.name == "a.jpeg"; });
  EXPECT_EQ(a->ext, QStringLiteral("jpeg"));
  EXPECT_EQ(a->size, 10);
  EXPECT_TRUE(a->createTime.isValid());

  EXPECT_FALSE(ListFiles(dir.filePath("missing"), "*.jpg", list));
  EXPECT_TRUE(list.isEmpty());
}

TEST(RunProcess, QuotedArgumentsWithoutShell) {
  EXPECT_EQ(SplitCommandLine(R"("/a b/prog" one "two three" "")"),
            (QStringList{"/a b/prog", "one", "two three", ""}));

  QTemporaryDir dir;
  const QString target = dir.filePath("made by child; rm -rf x");
  ASSERT_TRUE(RunProcess(QStringLiteral("/usr/bin/touch \"%1\"").arg(target), true));
  EXPECT_TRUE(QFile::exists(target)) << "the whole quoted text is one argument, no shell";
  EXPECT_FALSE(RunProcess(QStringLiteral("/nonexistent/program"), true));
}
