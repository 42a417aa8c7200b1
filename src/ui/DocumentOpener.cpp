#include "ui/DocumentOpener.h"

#include "core/KavoGlobal.h"
#include "ui/CustomDialogs.h"
#include "ui/PathText.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
TDocumentOpener &Opener() {
  static TDocumentOpener opener;
  return opener;
}
} // namespace

void SetDocumentOpener(TDocumentOpener opener) {
  Opener() = std::move(opener);
}

bool OpenDocument(const QString &path) {
  if (Opener())
    return Opener()(path);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString MissingManualText(const QString &path) {
  return QStringLiteral("فایل راهنما (") + QFileInfo(path).fileName() +
         QStringLiteral(") یافت نشد:\r") + LeftToRightText(QDir::toNativeSeparators(path));
}

void OpenUserManual() {
  if (!QFileInfo(HELP_FN).isFile()) {
    InfoDialog(MissingManualText(HELP_FN));
    return;
  }
  if (!OpenDocument(HELP_FN))
    InfoDialog(QStringLiteral("فایل راهنما (") + QFileInfo(HELP_FN).fileName() +
               QStringLiteral(") باز نشد. برنامه ای برای نمایش فایلهای PDF نصب کنید."));
}
