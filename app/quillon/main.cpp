#include "catalogue/TdmNotary.h"
#include "core/DataFolder.h"
#include "core/KavoGlobal.h"
#include "core/Keys.h"
#include "ui/AppContext.h"
#include "ui/GuardedApplication.h"
#include "ui/QtTranslation.h"
#include "ui/TfrmMain.h"
#include "ui/Theme.h"

#include <QIcon>
#include <QScreen>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[]) {
  // Answered before any display is needed, as a package's scripts and a help desk ask it.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quillon %s\n", GetAppVersion().toUtf8().constData());
    return 0;
  }
  TGuardedApplication app(argc, argv);
  // What the desktop shows for the running window: its menu entry (and so its
  // icon and name in the task bar), its name and version, and its icon where the
  // desktop asks the window for one.
  QGuiApplication::setApplicationName(QStringLiteral("Quillon"));
  QGuiApplication::setApplicationVersion(GetAppVersion());
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quillon.Quillon"));
  QGuiApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral("org.quillon.Quillon"),
                       QIcon(QStringLiteral(":/icons/org.quillon.Quillon.svg"))));
  int exitCode = 0;
  TGuardedApplication::Deliver([&] {
    ApplyTheme(app);
    InstallQtTranslation(app);
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString dataDir = DataFolderInUse(appDir);
    TdmNotary dm(TKeys::LoadFrom(dataDir));
    TAppContext context(dm, TAppPaths::For(appDir, dataDir));
    TfrmMain frmMain(context);
    if (!frmMain.CreateStep())
      return true;
    // Without a window manager "maximised" means nothing; start at the screen's size anyway.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
      frmMain.setGeometry(screen->availableGeometry());
    frmMain.showMaximized();
    exitCode = app.exec();
    return true;
  });
  return exitCode;
}
