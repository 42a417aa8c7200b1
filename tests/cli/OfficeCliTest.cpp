#include "CliRun.h"
#include "catalogue/SqlCipher.h"
#include "catalogue/TdmNotary.h"
#include "core/Keys.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The command line tool works on the catalogue beside its executable, so each
// test runs its own copy in a fresh folder.
class OfficeCli : public ::testing::Test {
protected:
  void SetUp() override {
    exe = dir.filePath(QStringLiteral("quillon-cli"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_BIN_DIR "/quillon-cli"), exe));
  }
  using Result = CliResult;
  Result Run(const QStringList &args) { return RunCli(exe, args, 30000); }
  // An option is directly followed by its value, and the name's value comes last. Tests rely on
  // both when they swap a value in the list.
  QStringList AddArgs(const QString &code, const QString &nin) {
    return {"office",   "add",
            "--code",   code,
            "--nin",    nin,
            "--person", QStringLiteral("علی رضایی"),
            "--folder", "/archive",
            "--books",  "12",
            "--name",   QStringLiteral("دفترخانه یک")};
  }
  QTemporaryDir dir;
  QString exe;
};
} // namespace

TEST_F(OfficeCli, AddAndList) {
  // The code is padded to five digits, so 123 is stored and printed as 00123, and the second call
  // below meets the same office.
  Result r = Run(AddArgs("123", "0012345679"));
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), QStringLiteral("00123"));

  r = Run(AddArgs("00123", "0012345679"));
  EXPECT_EQ(r.code, 1) << "the code exists";
  EXPECT_EQ(r.err.trimmed(), QStringLiteral("دفترخانه با کد 00123 قبلاً تعریف شده است!"));

  r = Run({"office", "list"});
  ASSERT_EQ(r.code, 0);
  const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
  // The header and one office; the refused second call added nothing.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[1], QStringLiteral("00123\tدفترخانه یک\t0012345679\tعلی رضایی\t12\t/archive"));
}

// A relative folder is taken from the folder the command runs in, and stored absolute:
// the books are recorded under it, and must be found from anywhere.
TEST_F(OfficeCli, ARelativeFolderIsStoredAbsolute) {
  QStringList args = AddArgs("123", "0012345679");
  args[args.indexOf("/archive")] = QStringLiteral("rel/../rel/dir");
  QProcess p;
  p.setWorkingDirectory(dir.path());
  p.start(exe, args);
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  TdmNotary dm{TKeys::Defaults()};
  ASSERT_TRUE(OpenTestCatalogue(dm, dir));
  const std::optional<TOffice> office = dm.FindOffice(QStringLiteral("00123"));
  ASSERT_TRUE(office.has_value());
  EXPECT_EQ(office->save_path, QDir(dir.path()).filePath(QStringLiteral("rel/dir")));
}

TEST_F(OfficeCli, RefusalsAndUsageErrors) {
  Result r = Run(AddArgs("123", "0012345678"));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.trimmed(), QStringLiteral("شماره ملی وارد شده نامعتبر است!"));

  QStringList noName = AddArgs("124", "0012345679");
  noName.replace(noName.size() - 1, QStringLiteral("  "));
  r = Run(noName);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.trimmed(), QStringLiteral("نام دفترخانه را وارد کنید!"));

  r = Run({"office", "add", "--code", "1"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("گزینه --nin داده نشده است")));
  r = Run(AddArgs("12a", "0012345679"));
  EXPECT_EQ(r.code, 2);
  r = Run({"nonsense"});
  EXPECT_EQ(r.code, 2);
}

// Cut to its last five digits, 900123 would be office 00123, which exists.
TEST_F(OfficeCli, CodesOfMoreThanFiveDigitsAreRefusedByEveryCommand) {
  ASSERT_EQ(Run(AddArgs("123", "0012345679")).code, 0);
  const QString folder = dir.filePath(QStringLiteral("packages"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const struct {
    QStringList args;
    int code;
  } cases[] = {
      {AddArgs("900123", "0012345679"), 2},
      {{"stats", "--office", "900123"}, 2},
      {{"audit", "--office", "900123"}, 2},
      {{"export", "--office", "900123", "--all-unexported", "--to", folder, "--head-confirms"}, 2},
      {{"import", "--office", "900123", "--book", "45", "--type", "N", "--folder", folder}, 2},
      {{"verify", folder, "--office", "900123"}, 2},
      {{"edit-packages", folder, "--code", "9900555", "--name", "n", "--person", "pari", "--yes"},
       1},
  };
  for (const auto &c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("کد دفترخانه نمی تواند بیش از پنج رقم باشد!")))
        << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
  }
  EXPECT_TRUE(QDir(folder).isEmpty());
  TdmNotary dm{TKeys::Defaults()};
  ASSERT_TRUE(OpenTestCatalogue(dm, dir));
  EXPECT_EQ(dm.ListNotaries().size(), 1);
}

TEST_F(OfficeCli, RefusesWhileTheApplicationHasTheCatalogue) {
  ASSERT_EQ(Run({"office", "list"}).code, 0);
  TdmNotary app{TKeys::Defaults()};
  ASSERT_TRUE(OpenTestCatalogue(app, dir));
  const Result r = Run({"office", "list"});
  EXPECT_EQ(r.code, 4) << "could not run";
  EXPECT_TRUE(r.err.contains(QStringLiteral("استفاده"))) << r.err.toStdString();
}

// The keys of the data folder are the ones the tool's catalogue is made with.
TEST_F(OfficeCli, CatalogueUsesTheKeysOfTheDataFolder) {
  // Written before the first run, because the catalogue is encrypted with the password in force
  // when it is made.
  QFile ini(dir.filePath(QStringLiteral("keys.ini")));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[KEYS]\r\nCatalogPassword=another_pass@123\r\n");
  ini.close();
  const Result r = Run(AddArgs("123", "0012345679"));
  ASSERT_EQ(r.code, 0) << r.err.toStdString();

  const TKeys keys = TKeys::LoadFrom(dir.path());
  ASSERT_EQ(keys.CatalogPassword, QByteArray("another_pass@123"));
  // This open would succeed if the tool had passed over keys.ini and used its built-in password.
  TdmNotary withDefaults{TKeys::Defaults()};
  EXPECT_FALSE(withDefaults.OpenDatabase(dir.filePath(QStringLiteral("notary_db.ldat"))));
  TdmNotary withFolderKeys(keys);
  ASSERT_TRUE(withFolderKeys.OpenDatabase(dir.filePath(QStringLiteral("notary_db.ldat"))))
      << withFolderKeys.lastError().toStdString();
  EXPECT_EQ(withFolderKeys.ListNotaries().size(), 1);
}

TEST_F(OfficeCli, BackupPrintsTheNewCopy) {
  // Creates the catalogue, so there is something to back up.
  ASSERT_EQ(Run({"office", "list"}).code, 0);
  const Result r = Run({"backup"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // The output is the path alone, so a script can use it as it stands.
  const QString copy = r.out.trimmed();
  EXPECT_TRUE(copy.startsWith(dir.filePath(QStringLiteral("DB_BACKUPS/notary_db_"))));
  EXPECT_TRUE(QFile::exists(copy));
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("LastBackup.Txt"))));
  EXPECT_EQ(Run({"backup", "extra"}).code, 2);
}

TEST_F(OfficeCli, StatsListsTheOfficesBooks) {
  ASSERT_EQ(Run(AddArgs("123", "0012345679")).code, 0);
  {
    TdmNotary dm{TKeys::Defaults()};
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    ASSERT_TRUE(dm.CreateBook({"00123", "0045", "N", ""}, "14030215", 3, 1, 3, false, {2}));
    ASSERT_TRUE(dm.CreateBook({"00123", "0045", "N", "M"}, "14030215", 5, 1, 5, false, {}));
    ASSERT_TRUE(dm.UpdateExportedFlag({"00123", "0045", "N", "M"}, "001230045NM.zip"));
  }
  const Result r = Run({"stats", "--office", "123"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[1], QStringLiteral("1\t0045\tN\t3\t1\t0\t0\t0\t0"));
  EXPECT_EQ(lines[2], QStringLiteral("2\t0045\tN\t5\t0\t0\t0\t0\t1"));
  EXPECT_EQ(Run({"stats"}).code, 2);

  const Result json = Run({"stats", "--office", "123", "--json"});
  ASSERT_EQ(json.code, 0) << json.err.toStdString();
  const QJsonObject answer = QJsonDocument::fromJson(json.out.toUtf8()).object();
  EXPECT_EQ(answer["office"].toString(), "00123");
  const QJsonArray rows = answer["rows"].toArray();
  ASSERT_EQ(rows.size(), 2) << json.out.toStdString();
  EXPECT_EQ(rows[0]["book_no"].toString(), "0045");
  EXPECT_EQ(rows[0]["page_count"].toInt(), 3);
  EXPECT_EQ(rows[0]["miss_count"].toInt(), 1);
  EXPECT_FALSE(rows[0]["exported"].toBool());
  EXPECT_EQ(rows[1]["book_duplicated"].toString(), "M");
  EXPECT_TRUE(rows[1]["exported"].toBool());
  const Result unknown = Run({"stats", "--office", "999"});
  EXPECT_EQ(unknown.code, 1);
  EXPECT_EQ(unknown.err.trimmed(), QStringLiteral("دفترخانه 00999 در بانک اطلاعات نیست"));
  EXPECT_TRUE(unknown.out.isEmpty()) << unknown.out.toStdString();
}

// "," separates the fields of a package's office line and "$" those of its
// edited office data; neither, nor a line break or a tab, may enter a name.
TEST_F(OfficeCli, RefusesSeparatorsAndControlCharactersInNames) {
  struct Case {
    const char *option;
    QString value;
    QString named; // the character as the message names it
  };
  const Case cases[] = {
      {"--name", QStringLiteral("دفتر، یک,دو"), QStringLiteral("«,»")},
      {"--name", QStringLiteral("دفتر $1"), QStringLiteral("«$»")},
      {"--person", QStringLiteral("علی\nرضایی"), QStringLiteral("خط جدید")},
      {"--person", QStringLiteral("علی\tرضایی"), QStringLiteral("Tab")},
  };
  for (const Case &c : cases) {
    QStringList args = AddArgs("123", "0012345679");
    // Replaces the value that follows the option and leaves the other arguments valid, so only the
    // tested character can cause the refusal.
    args[args.indexOf(QLatin1String(c.option)) + 1] = c.value;
    const Result r = Run(args);
    EXPECT_EQ(r.code, 1) << c.option;
    EXPECT_TRUE(r.err.contains(c.named)) << r.err.toStdString();
  }
  // The trimmed list has no line break when only the header is printed.
  EXPECT_EQ(Run({"office", "list"}).out.trimmed().count(QLatin1Char('\n')), 0) << "nothing added";
}

// Names are kept whole or refused, in Persian and with their length: 50 characters pass,
// 51 do not, and nothing is added.
TEST_F(OfficeCli, NamesLongerThanFiftyCharactersAreRefusedWhole) {
  // Nine characters, including the space, plus 41 letters make 50. The limit counts characters and
  // not bytes: a Persian letter takes two bytes in UTF-8.
  const QString fifty = QStringLiteral("دفترخانه ") + QString(41, QChar(0x0628));
  ASSERT_EQ(fifty.length(), 50);
  struct Case {
    const char *option;
    QString value;
    int code;
    QString message;
  };
  // The second case has 4 + 50 = 54 characters, the number its message must state. The accepted
  // case stands last, because it adds office 00123 and a later add of that code would fail as a
  // duplicate.
  const Case cases[] = {
      {"--name", fifty + QChar(0x0628), 1,
       QStringLiteral("نام دفترخانه حداکثر 50 نویسه می تواند باشد؛ 51 نویسه وارد شده است!")},
      {"--person", QStringLiteral("علی ") + fifty, 1,
       QStringLiteral("نام و نام خانوادگی سردفتر حداکثر 50 نویسه می تواند باشد؛ 54 نویسه وارد "
                      "شده است!")},
      {"--name", fifty, 0, QStringLiteral("00123")},
  };
  for (const Case &c : cases) {
    QStringList args = AddArgs("123", "0012345679");
    args[args.indexOf(QLatin1String(c.option)) + 1] = c.value;
    const Result r = Run(args);
    EXPECT_EQ(r.code, c.code) << c.option;
    // A success prints the code to the output, a refusal its message to the error stream.
    EXPECT_EQ((c.code == 0 ? r.out : r.err).trimmed(), c.message) << r.err.toStdString();
  }
  const QStringList lines = Run({"office", "list"}).out.trimmed().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[1].split(QLatin1Char('\t')).value(1), fifty) << "stored as typed, not cut";
}

// A write the catalogue refuses is reported with the engine's reason, not as
// an office that exists already.
TEST_F(OfficeCli, AddReportsTheCataloguesReason) {
  // The catalogue and its NOTARY table have to exist before a trigger can be put on them.
  ASSERT_EQ(Run({"office", "list"}).code, 0);
  {
    TdmNotary dm{TKeys::Defaults()};
    ASSERT_TRUE(dm.OpenDatabase(dir.filePath(QStringLiteral("notary_db.ldat"))));
    // A trigger is stored in the file, so it also acts on the connection the tool opens later.
    ASSERT_EQ(sqlite3_exec(dm.handle(),
                           "CREATE TRIGGER refuse BEFORE INSERT ON NOTARY "
                           "BEGIN SELECT RAISE(ABORT, 'office table is locked by test'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  const Result r = Run(AddArgs("123", "0012345679"));
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("office table is locked by test")))
      << r.err.toStdString();
  // A failed insert alone does not prove a duplicate; the tool must not give that as the reason
  // here.
  EXPECT_FALSE(r.err.contains(QStringLiteral("قبلاً تعریف شده"))) << r.err.toStdString();
}
