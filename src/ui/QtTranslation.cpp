#include "ui/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtTranslation(QCoreApplication &app) {
  auto *translator = new QTranslator(&app);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const bool installed = translator->load(QStringLiteral("qtbase_fa"), folder) &&
                         QCoreApplication::installTranslator(translator);
  if (!installed)
    delete translator;
  // Installed last, so it is asked first: it fills the gaps of Qt's own file.
  auto *extra = new QTranslator(&app);
  if (!extra->load(QStringLiteral(":/translations/qt_extra_fa.qm")) ||
      !QCoreApplication::installTranslator(extra))
    delete extra;
  return installed;
}
