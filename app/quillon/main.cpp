#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/Keys.h"
#include "ui/Theme.h"
#include "ui/TfrmMain.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  ApplyTheme(app);
  LoadKeysFrom(QCoreApplication::applicationDirPath());

  TdmNotary dm;
  TfrmMain frmMain(dm);
  if (!frmMain.CreateStep(QCoreApplication::applicationDirPath()))
    return 0;
  frmMain.showMaximized();
  return app.exec();
}
