#include "ui/DocumentOpener.h"

#include "ui/CustomDialogs.h"
#include "ui/PathText.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

bool OpenWithSystem(const QString &path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString MissingManualText(const QString &path) {
  return QStringLiteral("فایل راهنما (") + QFileInfo(path).fileName() +
         QStringLiteral(") یافت نشد:\r") + LeftToRightText(QDir::toNativeSeparators(path));
}

void OpenUserManual(const QString &helpFile, const TDocumentOpener &opener) {
  if (!QFileInfo(helpFile).isFile()) {
    InfoDialog(MissingManualText(helpFile));
    return;
  }
  if (!opener(helpFile))
    InfoDialog(QStringLiteral("فایل راهنما (") + QFileInfo(helpFile).fileName() +
               QStringLiteral(") باز نشد. برنامه ای برای نمایش فایلهای PDF نصب کنید."));
}
