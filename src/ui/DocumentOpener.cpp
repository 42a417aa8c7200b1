/*
 * Opens the manual through the opener passed in and warns the operator when the file is missing or
 * the opener returns false. Both warnings give the file name and then the path in native
 * separators.
 */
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
  // A folder with the manual's name counts as missing too.
  if (!QFileInfo(helpFile).isFile()) {
    WarningDialog(MissingManualText(helpFile));
    return;
  }
  // Named in full, so that the operator can open it by other means meanwhile.
  if (!opener(helpFile))
    WarningDialog(
        QStringLiteral("فایل راهنما (") + QFileInfo(helpFile).fileName() +
        QStringLiteral(") باز نشد. برنامه ای برای نمایش فایلهای PDF نصب کنید.\r") +
        LeftToRightText(QDir::toNativeSeparators(QFileInfo(helpFile).absoluteFilePath())));
}
