#include "core/DataFolder.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/KavoGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const TInstallLayout kUsr{"/usr", "bin", "lib/quillon", "share/quillon"};

// The path is returned cleaned because the tests compare it as text with what ChooseDataFolder and
// TAppPaths give back.
QString MakeFolder(const QTemporaryDir &root, const QString &relative) {
  const QString path = root.filePath(relative);
  EXPECT_TRUE(QDir().mkpath(path));
  return QDir::cleanPath(path);
}

// Creates the parent folders first, since opening a file for writing does not make them.
void Touch(const QString &file) {
  QDir().mkpath(QFileInfo(file).path());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

TEST(DataFolder, InstalledTreeIsRecognisedByItsShape) {
  const struct {
    const char *exeDir;
    TInstallLayout layout;
    const char *prefix;
  } cases[] = {
      {"/usr/bin", kUsr, "/usr"},
      {"/usr/lib/quillon", kUsr, "/usr"},
      {"/tmp/root/usr/bin", kUsr, "/tmp/root/usr"},
      {"/tmp/root/usr/bin/", kUsr, "/tmp/root/usr"},
      {"/tmp/root/usr/lib/quillon/../../bin", kUsr, "/tmp/root/usr"},
      {"/work/quillon/build/bin", kUsr, ""},
      {"/usr/local/bin", kUsr, ""},
      {"/opt/myusr/bin", kUsr, ""},
      {"/usr/bin/tools", kUsr, ""},
      // With "/" as prefix every ".../bin" would match, so only "/bin" itself does.
      {"/bin", {"/", "bin", "lib/quillon", "share/quillon"}, "/"},
      {"/work/build/bin", {"/", "bin", "lib/quillon", "share/quillon"}, ""},
  };
  // The prefix must match as whole path components: "/tmp/root/usr/bin" gives "/tmp/root/usr",
  // while "/opt/myusr/bin" gives nothing although its text contains "usr/bin". Trailing slashes
  // and ".." are resolved before the comparison.
  for (const auto &c : cases)
    EXPECT_EQ(InstalledPrefixFolder(QString::fromUtf8(c.exeDir), c.layout),
              QString::fromUtf8(c.prefix))
        << c.exeDir;
}

TEST(DataFolder, WritableFolderKeepsTheDataBesideTheExecutable) {
  QTemporaryDir root;
  const QString exeDir = MakeFolder(root, "portable");
  const QString user = root.filePath("home/.local/share/Quillon");
  EXPECT_TRUE(OrdinaryUserCanWrite(exeDir));
  EXPECT_EQ(ChooseDataFolder(exeDir, user, kUsr), exeDir);
  // A trailing slash must not leak into the result, or one folder would have two spellings.
  EXPECT_EQ(ChooseDataFolder(exeDir + "/", user, kUsr), exeDir);
}

// Decided by the permission bits, not by trying: the tests run as root, who
// could write the read-only folder anyway.
TEST(DataFolder, ReadOnlyFolderGivesTheUserDataFolder) {
  QTemporaryDir root;
  const QString exeDir = MakeFolder(root, "readonly");
  const QString user = root.filePath("home/.local/share/Quillon");
  // 0555 takes the write bit from owner, group and others alike, so the answer is the same
  // whichever of them the test's user counts as.
  ASSERT_EQ(::chmod(QFile::encodeName(exeDir).constData(), 0555), 0);
  EXPECT_FALSE(OrdinaryUserCanWrite(exeDir));
  EXPECT_EQ(ChooseDataFolder(exeDir, user, kUsr), user);
  ::chmod(QFile::encodeName(exeDir).constData(), 0755);
}

TEST(DataFolder, InstalledTreeGivesTheUserDataFolderEvenWhenWritable) {
  QTemporaryDir root;
  const QString bin = MakeFolder(root, "usr/bin");
  const QString ip = MakeFolder(root, "usr/lib/quillon");
  const QString user = root.filePath("home/.local/share/Quillon");
  // Proves that the folder is writable, so the user folder chosen below can only come from the
  // shape of the tree.
  ASSERT_TRUE(OrdinaryUserCanWrite(bin));
  EXPECT_EQ(ChooseDataFolder(bin, user, kUsr), user);
  // Two executables live in different folders of the same tree. Both must arrive at one data
  // folder, or they would work on different files.
  EXPECT_EQ(ChooseDataFolder(ip, user, kUsr), user) << "the image processor agrees";
}

TEST(DataFolder, MissingFolderIsNotWritable) {
  QTemporaryDir root;
  EXPECT_FALSE(OrdinaryUserCanWrite(root.filePath("gone")));
}

// Someone else's folder counts by its group and other bits; only root can hand a
// folder to another owner, so these cases need it.
TEST(DataFolder, OtherOwnersFolderCountsByGroupAndOtherBits) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to change a folder's owner";
  QTemporaryDir root;
  const QString folder = MakeFolder(root, "theirs");
  const QByteArray path = QFile::encodeName(folder);
  const uid_t nobody = 65534;
  const gid_t nogroup = 65534;
  // Ownership changes before the modes are set, so that the owner's write bit, present in all four
  // cases, belongs to somebody else.
  ASSERT_EQ(::chown(path.constData(), nobody, nogroup), 0);
  const struct {
    mode_t mode;
    bool writable;
  } cases[] = {{0755, false}, {0775, false}, {0757, true}, {0700, false}};
  // The modes differ in who else may write: 0775 adds the group and is still refused, 0757 adds
  // the others and is accepted, and 0700 shows that the owner's bit alone counts for nothing here.
  for (const auto &c : cases) {
    ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
    EXPECT_EQ(OrdinaryUserCanWrite(folder), c.writable) << std::oct << c.mode;
  }
}

TEST(AppPaths, DataFilesFollowTheDataFolder) {
  const TAppPaths paths = TAppPaths::For(QStringLiteral("/usr/bin"),
                                         QStringLiteral("/home/office/.local/share/Quillon"));
  // Folder paths gain a closing slash, so file names can be appended to them directly.
  EXPECT_EQ(paths.APP_PATH, QStringLiteral("/usr/bin/"));
  EXPECT_EQ(paths.DATA_PATH, QStringLiteral("/home/office/.local/share/Quillon/"));
  EXPECT_EQ(paths.MAIN_DB_FN, QStringLiteral("/home/office/.local/share/Quillon/notary_db.ldat"));
  EXPECT_EQ(paths.DB_BACKUP_PATH, QStringLiteral("/home/office/.local/share/Quillon/DB_BACKUPS/"));
  EXPECT_EQ(paths.INI_FN, QStringLiteral("/home/office/.local/share/Quillon/config.ini"));
}

TEST(AppPaths, ManualBesideTheExecutableElseInTheInstalledTree) {
  const TInstallLayout layout = TInstallLayout::Configured();
  QTemporaryDir root;
  // mid(1) drops the leading slash of the configured prefix, so that it can be placed below the
  // temporary root: "/usr" becomes "usr".
  const QString prefix = root.filePath(layout.prefix.mid(1));
  const QString bin = MakeFolder(root, layout.prefix.mid(1) + "/" + layout.binDir);
  const QString installed = prefix + "/" + layout.dataDir + "/notary_user_manual.pdf";

  // The three checks build on each other, so their order matters. With no manual present the path
  // beside the executable is the fallback, an installed manual then takes over, and one beside the
  // executable finally wins over the installed one.
  EXPECT_EQ(TAppPaths::For(bin, root.filePath("data")).HELP_FN, bin + "/notary_user_manual.pdf")
      << "no manual anywhere";
  Touch(installed);
  EXPECT_EQ(TAppPaths::For(bin, root.filePath("data")).HELP_FN, installed);
  Touch(bin + "/notary_user_manual.pdf");
  EXPECT_EQ(TAppPaths::For(bin, root.filePath("data")).HELP_FN, bin + "/notary_user_manual.pdf");
}

namespace {
mode_t Mode(const QString &path) {
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st.st_mode & 07777;
}
} // namespace

// Another account on the computer must not read the catalogue, whose built-in
// password is in every copy of the program, nor the keys and backups beside it.
TEST(DataFolder, TheUsersDataFolderIsMadePrivateAtStart) {
  const mode_t oldMask = ::umask(022);
  QTemporaryDir root;
  const QString readOnly = MakeFolder(root, "opt/quillon");
  ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
  qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath("home/share")));
  const QString made = DataFolderInUse(readOnly);
  EXPECT_EQ(made, root.filePath("home/share/Quillon"));
  EXPECT_EQ(Mode(made), 0700u) << "a new data folder";

  // The folder and files of an older copy, made under the umask, are tightened;
  // what the application does not keep there is left as it is, and so is a link.
  ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0755), 0);
  const QStringList own = {"notary_db.ldat",
                           "notary_db.ldat-journal",
                           ".notary_db.ldat.1a2b.part",
                           "config.ini",
                           "keys.ini",
                           "LastBackup.Txt",
                           "DB_BACKUPS/notary_db_14010422_140509.ldat",
                           "DB_BACKUPS/.notary_db_14010422_140509.ldat.3c4d.part"};
  for (const QString &name : own)
    Touch(made + "/" + name);
  Touch(made + "/notes.txt");
  Touch(root.filePath("elsewhere.ini"));
  ASSERT_TRUE(QFile::link(root.filePath("elsewhere.ini"), made + "/linked.ini"));
  ASSERT_EQ(::chmod(QFile::encodeName(made + "/DB_BACKUPS").constData(), 0755), 0);
  EXPECT_EQ(DataFolderInUse(readOnly), made);
  EXPECT_EQ(Mode(made), 0700u);
  EXPECT_EQ(Mode(made + "/DB_BACKUPS"), 0700u);
  for (const QString &name : own)
    EXPECT_EQ(Mode(made + "/" + name), 0600u) << name.toStdString();
  EXPECT_EQ(Mode(made + "/notes.txt"), 0644u);
  EXPECT_EQ(Mode(root.filePath("elsewhere.ini")), 0644u);

  qunsetenv("XDG_DATA_HOME");
  ::chmod(QFile::encodeName(readOnly).constData(), 0755);
  ::umask(oldMask);
}

TEST(DataFolder, APortableCopyKeepsItsFolderButNotItsFilesOpen) {
  // The folder of a portable copy holds the programs too, which others may run.
  const mode_t oldMask = ::umask(022);
  QTemporaryDir root;
  const QString exeDir = MakeFolder(root, "portable");
  ASSERT_EQ(::chmod(QFile::encodeName(exeDir).constData(), 0755), 0);
  Touch(exeDir + "/notary_db.ldat");
  Touch(exeDir + "/quillon");
  EXPECT_EQ(DataFolderInUse(exeDir), exeDir);
  EXPECT_EQ(Mode(exeDir), 0755u);
  EXPECT_EQ(Mode(exeDir + "/notary_db.ldat"), 0600u);
  EXPECT_EQ(Mode(exeDir + "/quillon"), 0644u);
  ::umask(oldMask);
}

TEST(DataFolder, ConfigIniIsWrittenPrivate) {
  const mode_t oldMask = ::umask(022);
  QTemporaryDir root;
  const QString ini = root.filePath("config.ini");
  ASSERT_TRUE(SaveConfig(ini, TConfig{QStringLiteral("/scans/"), QStringLiteral("/out/"), {}, {}},
                         nullptr));
  EXPECT_EQ(Mode(ini), 0600u) << "a new file";
  ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0644), 0);
  ASSERT_TRUE(SaveConfig(ini, TConfig{QStringLiteral("/scans2/"), QStringLiteral("/out/"), {}, {}},
                         nullptr));
  EXPECT_EQ(Mode(ini), 0600u) << "a file rewritten";
  ::umask(oldMask);
}
