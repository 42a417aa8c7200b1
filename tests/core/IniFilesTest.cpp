#include "core/IniFiles.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/KavoGlobal.h"
#include "core/Keys.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
  SaveConfig(config, read);
  EXPECT_TRUE(IniFileIsPlain(config));
  EXPECT_EQ(LoadConfig(config).IMPORT_PATH, QStringLiteral("/scans"));

  const QString keys = dir.filePath(QStringLiteral("keys.ini"));
  Write(keys, "[KEYS]\nPackageKey=other\nCatalogPassword=" + kGreedy + "\n");
  EXPECT_EQ(TKeys::Load(keys).PackageKey, TKeys::Defaults().PackageKey);
  EXPECT_TRUE(IniFileIsPlain(dir.filePath(QStringLiteral("missing.ini"))));
}
