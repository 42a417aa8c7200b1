#include "core/KavoGlobal.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Outer blanks are dropped first, then the left side is adjusted to reach count characters: "123"
// at 5 gains two zeros, while "123456" loses its first digit.
TEST(LeadingZeros, PadsTrimsAndCuts) {
  struct Case {
    const char *text;
    int count;
    const char *expected;
  };
  const Case cases[] = {
      {"", 5, "00000"},    {"123", 5, "00123"},   {"123456", 5, "23456"},
      {"  42 ", 3, "042"}, {"12345", 5, "12345"}, {"7", 10, "0000000007"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(LeadingZeros(QString::fromUtf8(c.text), c.count), QString::fromUtf8(c.expected))
        << c.text << " / " << c.count;
}

// Digits are counted, not the value, so "000123" is refused although it equals 123. Cutting
// "900123" to its last five would give 00123, a different office. An empty code brings no refusal.
TEST(OfficeCodeRefusal, MoreThanFiveDigitsWouldNameAnotherOffice) {
  const QString tooLong = QStringLiteral("کد دفترخانه نمی تواند بیش از پنج رقم باشد!");
  const QString notDigits = QStringLiteral("کد دفترخانه فقط از رقم تشکیل می شود!");
  const struct {
    const char *code;
    QString refusal;
  } cases[] = {
      {"123", QString()},  {" 00123 ", QString()}, {"", QString()},     {"99999", QString()},
      {"900123", tooLong}, {"9900555", tooLong},   {"000123", tooLong}, {"12a", notDigits},
      {"1 23", notDigits}, {"-123", notDigits},
  };
  for (const auto &c : cases)
    EXPECT_EQ(OfficeCodeRefusal(QString::fromLatin1(c.code)), c.refusal) << c.code;
}

// From r = 2 upwards the check digit must be 11 - r: r = 9 asks for 2, so 4608968882 passes and
// the same number ending in 3 fails. Eight characters are padded, seven are refused.
TEST(CheckNationalID, CheckDigitRules) {
  struct Case {
    const char *nin;
    int expected;
  };
  const Case cases[] = {
      {"1234567", -1},                         // seven characters
      {"0000000000", 1},                       // ten equal digits always pass
      {"1111111111", 1},  {"0012345679", 1},   // sum 156, r = 2, c = 9
      {"0012345678", -1}, {"12345679", 1},     // eight digits gain two leading zeros
      {"4608968882", 1},                       // r = 9, c = 2
      {"1000000011", 1},                       // r = 1 keeps c = r
      {"4608968883", -1}, {"990012345679", 1}, // more than ten keeps the last ten
  };
  for (const Case &c : cases)
    EXPECT_EQ(CheckNationalID(QString::fromUtf8(c.nin)), c.expected) << c.nin;
}

// The unit changes only above 1024, not at it: 1024 stays in bytes, while 1025 is about 1.001 KB
// and prints as "1 KB" without decimals.
TEST(FormatByteSize, Limits) {
  struct Case {
    int64_t size;
    const char *expected;
  };
  const Case cases[] = {
      {0, "0 Bytes"},       {1024, "1024 Bytes"}, {1025, "1 KB"},         {1536, "1.5 KB"},
      {1048576, "1024 KB"}, {1048577, "1 MB"},    {1288490189, "1.2 GB"}, {INT64_MAX, "8 EB"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FormatByteSize(c.size).toStdString(), c.expected) << c.size;
}

TEST(Config, MissingKeysAreEmptyAndRoundTrip) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("config.ini"));
  EXPECT_TRUE(LoadConfig(ini).IMPORT_PATH.isEmpty());
  EXPECT_FALSE(QFile::exists(ini)) << "reading must not create the file";

  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[CONFIG]\nexport_path=/data/out/\n");
  f.close();
  TConfig config = LoadConfig(ini);
  EXPECT_TRUE(config.IMPORT_PATH.isEmpty());
  EXPECT_EQ(config.EXPORT_PATH, QStringLiteral("/data/out/"));

  config.IMPORT_PATH = QStringLiteral("/تصاویر/دفتر/");
  EXPECT_TRUE(SaveConfig(ini, config, nullptr));
  const TConfig read = LoadConfig(ini);
  EXPECT_EQ(read.IMPORT_PATH, QStringLiteral("/تصاویر/دفتر/"));
  EXPECT_EQ(read.EXPORT_PATH, QStringLiteral("/data/out/"));
}

// The organisation's name of the status bar: kept when the paths are saved, empty when
// unset, and not read from a file holding serialized objects.
TEST(Config, OrganisationName) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("config.ini"));
  EXPECT_TRUE(LoadConfig(ini).organisationName.isEmpty());
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral("[CONFIG]\norganisation_name=سازمان نمونه\nimport_path=/in/\n").toUtf8());
  f.close();
  EXPECT_EQ(LoadConfig(ini).organisationName, QStringLiteral("سازمان نمونه"));
  TConfig paths;
  paths.EXPORT_PATH = QStringLiteral("/out/");
  EXPECT_TRUE(SaveConfig(ini, paths, nullptr));
  EXPECT_EQ(LoadConfig(ini).organisationName, QStringLiteral("سازمان نمونه"));

  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral("[CONFIG]\norganisation_name=سازمان نمونه\nx=@Variant(\\0\\0\\0\\x2)\n")
              .toUtf8());
  f.close();
  EXPECT_TRUE(LoadConfig(ini).organisationName.isEmpty());
}

TEST(AppPaths, DerivedFromTheExecutableFolder) {
  const TAppPaths paths = TAppPaths::For(QStringLiteral("/opt/quillon"));
  EXPECT_EQ(paths.APP_PATH, QStringLiteral("/opt/quillon/"));
  EXPECT_EQ(paths.DATA_PATH, QStringLiteral("/opt/quillon/"));
  EXPECT_EQ(paths.MAIN_DB_FN, QStringLiteral("/opt/quillon/notary_db.ldat"));
  EXPECT_EQ(paths.DB_BACKUP_PATH, QStringLiteral("/opt/quillon/DB_BACKUPS/"));
  EXPECT_EQ(paths.INI_FN, QStringLiteral("/opt/quillon/config.ini"));
  EXPECT_EQ(paths.HELP_FN, QStringLiteral("/opt/quillon/notary_user_manual.pdf"));
  EXPECT_EQ(GetAppVersion(), QStringLiteral("1.0.2.0"));
}
