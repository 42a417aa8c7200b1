#include "ui/DocumentOpener.h"

#include "ui/CustomDialogs.h"
#include "ui/PathText.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

bool OpenWithXdgOpen(const QString &xdgOpen, const QString &path) {
  auto *process = new QProcess;
  process->setProgram(xdgOpen);
  process->setArguments({path});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start();
  if (!process->waitForStarted(5000)) {
    delete process;
    return false;
  }
  // xdg-open hands the file to a viewer and ends at once, or ends at once with an
  // error when nothing views PDF files (which Qt, having started it, reports as
  // success). Still running after a moment, it has become the viewer it found
  // (the generic mode without a desktop): that one is left to run on its own.
  if (process->waitForFinished(2000)) {
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return opened;
  }
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  return true;
}

bool OpenWithSystem(const QString &path) {
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (!xdgOpen.isEmpty())
    return OpenWithXdgOpen(xdgOpen, path);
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
