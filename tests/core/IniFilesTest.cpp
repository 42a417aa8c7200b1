#include "core/IniFiles.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/KavoGlobal.h"
#include "core/Keys.h"

#include "core/FileHelper.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
void Write(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A list whose stream asks for more than a billion items.
const QByteArray kGreedy = "@Variant(\\0\\0\\0\\t10__cxxabiv117)";
} // namespace

TEST(IniTextIsPlain, SerializedObjectsAreFoundHoweverTheyAreSpelt) {
  struct Case {
    const char *text;
    bool plain;
  };
  const Case cases[] = {
      {"[CONFIG]\nimport_path=/home/office/scans\n", true},
      {"[KEYS]\nCatalogPassword=notar_ybook@731_\n", true},
      {"[A]\nx=@@Variant(text)\n", true}, // a text starting with '@', as QSettings writes it
      {"[A]\nx=@ByteArray(abc)\n", true},
      {"[A]\nx=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n", false},
      {"[A]\nx = \"@DateTime(\\0)\"\n", false},
      {"[A]\nx=\\x40Variant(\\0)\n", false},
      {"[A]\nx=\\100Variant(\\0)\n", false},
      {"[A]\nx=a, @Variant(\\0)\n", false},     // the second item of a list
      {"[A]\nx=\"a, @Variant(\\0)\"\n", true},  // one quoted text
      {"[A]\nx=a, \\\n@Variant(\\0)\n", false}, // continued on the next line
      {"[A]\r\nx=@Variant(\\0)", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(IniTextIsPlain(QByteArray(c.text)), c.plain) << c.text;
}

TEST(IniTextIsPlain, AgreesWithQSettingsOnWhatItCallsPlain) {
  // Every plain case above must read back through QSettings as a text.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.ini"));
  for (const char *text : {"[A]\nx=@@Variant(text)\n", "[A]\nx=\"a, @Variant(\\0)\"\n"}) {
    Write(path, text);
    ASSERT_TRUE(IniFileIsPlain(path));
    QSettings ini(path, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("A/x")).typeId(), QMetaType::QString) << text;
  }
}

TEST(IniFileIsPlain, SettingsFilesHoldingObjectsAreNotRead) {
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("config.ini"));
  Write(config, "[CONFIG]\nimport_path=/scans\nexport_path=" + kGreedy + "\n");
  TConfig read = LoadConfig(config);
  EXPECT_TRUE(read.IMPORT_PATH.isEmpty());
  EXPECT_TRUE(read.EXPORT_PATH.isEmpty());
  // The next choice of a folder replaces the file with a readable one.
  read.IMPORT_PATH = QStringLiteral("/scans");
  EXPECT_TRUE(SaveConfig(config, read, nullptr));
  EXPECT_TRUE(IniFileIsPlain(config));
  EXPECT_EQ(LoadConfig(config).IMPORT_PATH, QStringLiteral("/scans"));

  const QString keys = dir.filePath(QStringLiteral("keys.ini"));
  Write(keys, "[KEYS]\nPackageKey=other\nCatalogPassword=" + kGreedy + "\n");
  EXPECT_EQ(TKeys::Load(keys).PackageKey, TKeys::Defaults().PackageKey);
  EXPECT_TRUE(IniFileIsPlain(dir.filePath(QStringLiteral("missing.ini"))));
}

TEST(IniFileIsPlain, OnlyASmallPlainFileIsRead) {
  QTemporaryDir dir;
  // A FIFO would keep every start waiting for a writer; a link to an endless device
  // would be read until memory runs out; a huge file costs seconds and gigabytes.
  const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString zeros = dir.filePath(QStringLiteral("zeros.ini"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeros));
  const QString big = dir.filePath(QStringLiteral("big.ini"));
  Write(big, "[CONFIG]\nimport_path=/scans\npage_memory_mib=64\n" +
                 QByteArray(kMaxSettingsFileSize, ';') + "\n[KEYS]\nPackageKey=other\n");
  const QString small = dir.filePath(QStringLiteral("small.ini"));
  Write(small, "[CONFIG]\nimport_path=/scans\npage_memory_mib=64\n[KEYS]\nPackageKey=other\n");
  for (const QString &unread : {fifo, zeros, big}) {
    EXPECT_FALSE(IniFileIsPlain(unread)) << unread.toStdString();
    EXPECT_TRUE(LoadConfig(unread).IMPORT_PATH.isEmpty());
    EXPECT_EQ(TKeys::Load(unread).PackageKey, TKeys::Defaults().PackageKey);
  }
  EXPECT_EQ(LoadConfig(small).IMPORT_PATH, QStringLiteral("/scans"));
  EXPECT_EQ(TKeys::Load(small).PackageKey, QByteArray("other"));

  // The next choice of a folder puts a plain file in the place of the FIFO or the link.
  for (const QString &unread : {fifo, zeros}) {
    EXPECT_TRUE(SaveConfig(unread, TConfig{QStringLiteral("/scans"), {}, {}, {}}, nullptr));
    EXPECT_EQ(LoadConfig(unread).IMPORT_PATH, QStringLiteral("/scans"));
  }
  EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/dev/zero")));
}

TEST(OpenRegularFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("page.jpg"));
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QString error;
  QFile file(fifo);
  EXPECT_FALSE(OpenRegularFile(file, &error));
  EXPECT_EQ(error, fifo + QStringLiteral(": not a regular file"));
  QFile device(QStringLiteral("/dev/zero"));
  EXPECT_FALSE(OpenRegularFile(device, &error));
  QFile folder(dir.path());
  EXPECT_FALSE(OpenRegularFile(folder, &error));
  QFile missing(dir.filePath(QStringLiteral("missing.jpg")));
  EXPECT_FALSE(OpenRegularFile(missing, &error));
  EXPECT_TRUE(error.endsWith(QStringLiteral("No such file or directory"))) << error.toStdString();

  const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
  Write(plain, "bytes");
  QFile regular(plain);
  ASSERT_TRUE(OpenRegularFile(regular, &error)) << error.toStdString();
  EXPECT_EQ(regular.size(), 5);
  EXPECT_EQ(regular.readAll(), QByteArray("bytes"));
}
