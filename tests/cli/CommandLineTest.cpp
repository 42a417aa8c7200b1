#include "CliRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const QStringList kCommands = {"office", "check-image",   "backup", "stats", "import",  "export",
                               "verify", "edit-packages", "paths",  "audit", "qc-merge"};

// Each test runs its own copy of the program, whose catalogue lies beside it.
class CommandLine : public ::testing::Test {
protected:
  void SetUp() override {
    exe = dir.filePath(QStringLiteral("bin/quillon-cli"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_BIN_DIR "/quillon-cli"), exe));
  }
  CliResult Run(const QStringList &args) { return RunCli(exe, args, 30000); }
  QString Catalogue() const { return dir.filePath(QStringLiteral("bin/notary_db.ldat")); }
  QTemporaryDir dir;
  QString exe;
};

QJsonObject Json(const CliResult &r) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
  return doc.object();
}
} // namespace

TEST_F(CommandLine, HelpAndVersionGoToStandardOutputAndTouchNoData) {
  const struct {
    QStringList args;
    QString inOut; // a text the answer holds
  } cases[] = {
      {{"--help"}, "quillon-cli verify DIR"}, {{"-h"}, "quillon-cli edit-packages DIR"},
      {{"help"}, "quillon-cli audit"},        {{"--version"}, "quillon-cli 1.0.2.0"},
      {{"help", "verify"}, "--report-pdf"},
  };
  for (const auto &c : cases) {
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.code, 0) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.out.contains(c.inOut)) << c.args.join(' ').toStdString() << r.out.toStdString();
    EXPECT_EQ(r.err, QString()) << c.args.join(' ').toStdString();
  }
  for (const QString &command : kCommands)
    for (const QString &word : {QStringLiteral("--help"), QStringLiteral("-h")}) {
      const CliResult r = Run({command, word});
      EXPECT_EQ(r.code, 0) << command.toStdString();
      EXPECT_TRUE(r.out.startsWith(QStringLiteral("روش استفاده:\n  quillon-cli ") + command))
          << r.out.toStdString();
      EXPECT_TRUE(r.out.contains(QStringLiteral("وضعیت خروج:"))) << command.toStdString();
      EXPECT_EQ(r.err, QString()) << command.toStdString();
    }
  EXPECT_FALSE(QFileInfo::exists(Catalogue())) << "help made a data folder";
}

TEST_F(CommandLine, UsageErrorsExitTwoWithPersianWordsOnStandardError) {
  for (const QString &command : kCommands) {
    const CliResult r = Run({command, "--no-such-option"});
    EXPECT_EQ(r.code, 2) << command.toStdString();
    EXPECT_EQ(r.out, QString()) << command.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("روش استفاده:"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("usage"))) << r.err.toStdString();
  }
  const struct {
    QStringList args;
    QString err;
  } cases[] = {
      {{}, "روش استفاده: quillon-cli COMMAND"},
      {{"no-such-command"}, "فرمان ناشناخته: no-such-command"},
      {{"help", "no-such-command"}, "فرمان ناشناخته: no-such-command"},
      {{"stats", "--office"}, "گزینه --office مقداری می خواهد"},
      {{"stats", "--no-such-option"}, "گزینه ناشناخته: --no-such-option"},
      {{"verify", "--office", "123"}, "یک فولدر بدهید"},
      {{"stats", "--office", "1234567"}, ""},
  };
  for (const auto &c : cases) {
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
  }
}

// 0 sound, 1 findings or a refusal, 2 usage, 3 unexpected, 4 could not run: the
// same answer for the same kind of outcome in every command.
TEST_F(CommandLine, ExitStatusSaysWhatHappened) {
  const QString empty = dir.filePath(QStringLiteral("empty"));
  ASSERT_TRUE(QDir().mkpath(empty));
  const QString missing = dir.filePath(QStringLiteral("missing"));
  const QString page = dir.filePath(QStringLiteral("page.jpg"));
  {
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no image");
  }
  ASSERT_EQ(Run({"office", "add", "--code", "123", "--nin", "0012345679", "--person", "علی رضایی",
                 "--folder", dir.filePath("archive"), "--books", "1", "--name", "N"})
                .code,
            0);
  const struct {
    QStringList args;
    int code;
  } cases[] = {
      {{"office", "list"}, 0},
      {{"paths"}, 0},
      {{"stats", "--office", "123"}, 0},
      {{"audit"}, 0},
      {{"backup"}, 0},
      {{"stats", "--office", "999"}, 1},
      {{"audit", "--office", "999"}, 1},
      {{"export", "--office", "999", "--all-unexported", "--to", empty, "--head-confirms"}, 1},
      {{"export", "--office", "123", "--book", "0001N", "--to", empty, "--head-confirms"}, 1},
      {{"verify", empty, "--office", "123"}, 1},
      {{"edit-packages", empty, "--code", "123", "--name", "N", "--person", "Pari"}, 1},
      {{"check-image", page}, 1},
      {{"verify", missing, "--office", "123"}, 4},
      {{"edit-packages", missing, "--code", "123", "--name", "N", "--person", "Pari", "--yes"}, 4},
      {{"check-image", "--out", missing, page}, 4},
      {{"import", "--office", "123", "--book", "1", "--type", "N", "--folder", missing}, 4},
  };
  for (const auto &c : cases) {
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
  }
}

TEST_F(CommandLine, EveryOutcomeWithJsonIsAnsweredInJson) {
  const QString missing = dir.filePath(QStringLiteral("missing"));
  const struct {
    QStringList args;
    int code;
    QString message;
  } cases[] = {
      {{"stats", "--office", "999", "--json"}, 1, "دفترخانه 00999 در بانک اطلاعات نیست"},
      {{"audit", "--office", "999", "--json"}, 1, "دفترخانه 00999 در بانک اطلاعات نیست"},
      {{"verify", missing, "--office", "123", "--json"},
       4,
       QStringLiteral("فولدر %1 وجود ندارد").arg(missing)},
      {{"stats", "--json"}, 2, "گزینه --office داده نشده است"},
      {{"import", "--office", "999", "--book", "1", "--type", "N", "--folder", missing, "--json"},
       1,
       "دفترخانه 00999 در بانک اطلاعات نیست"},
  };
  for (const auto &c : cases) {
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
    const QJsonObject answer = Json(r);
    EXPECT_EQ(answer.value("ok").toBool(true), false) << r.out.toStdString();
    EXPECT_EQ(answer.value("exit_code").toInt(), c.code) << r.out.toStdString();
    EXPECT_EQ(answer.value("message").toString(), c.message) << r.out.toStdString();
  }
  const CliResult listed = Run({"office", "list", "--json"});
  EXPECT_EQ(listed.code, 0);
  EXPECT_TRUE(Json(listed).value("offices").isArray()) << listed.out.toStdString();
}

TEST_F(CommandLine, NoQtNoiseOnStandardError) {
  // Without XDG_RUNTIME_DIR Qt warns on its own; the operator sees only the program's words.
  const QString empty = dir.filePath(QStringLiteral("empty"));
  ASSERT_TRUE(QDir().mkpath(empty));
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  p.setProcessEnvironment(env);
  p.start(exe, {"verify", empty, "--office", "123"});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 1);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_FALSE(err.contains(QStringLiteral("QStandardPaths"))) << err.toStdString();
  EXPECT_FALSE(err.contains(QStringLiteral("qt."))) << err.toStdString();
  EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
}

TEST(WindowProgram, TellsItsVersionWithoutADisplay) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(QUILLON_BIN_DIR "/quillon"), {"--version"});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("quillon 1.0.2.0\n"));
}
