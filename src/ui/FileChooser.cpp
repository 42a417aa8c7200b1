/*
 * Lets the operator pick a folder or a file and returns its path, or an empty string on cancel.
 * ChooseFolder and ChooseFile take the path from PromptScript when it is active, else run a Qt
 * dialog through RunChooser. Either way ChooserStartFolder settles the starting folder first.
 * FieldStartFolder is a separate step by which a caller can pick that folder from several
 * candidates.
 */
#include "ui/FileChooser.h"

#include "ui/PathText.h"
#include "ui/PromptScript.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIdentityProxyModel>
#include <QLineEdit>

namespace {
// The file list's "Date Modified" column of Qt's own file dialog.
constexpr int kDateColumn = 3;

// Dates and sizes of the file list read left to right inside the
// right-to-left dialog.
class LeftToRightDates : public QIdentityProxyModel {
public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex &index, int role) const override {
    const QVariant value = QIdentityProxyModel::data(index, role);
    // Changes just the displayed text of the date column; other roles and columns pass through as
    // they are.
    if (role == Qt::DisplayRole && index.column() == kDateColumn)
      return LeftToRightText(value.toString());
    return value;
  }
};

// Qt's own dialog rather than the desktop's, so that it carries the Persian
// texts of the rest of the interface on every desktop.
QString RunChooser(QWidget *parent, const QString &title, const QString &startFolder,
                   QFileDialog::FileMode mode, const QString &filter) {
  QFileDialog dialog(parent, title, ChooserStartFolder(startFolder), filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(mode);
  if (mode == QFileDialog::Directory)
    dialog.setOption(QFileDialog::ShowDirsOnly);
  // The dialog is the proxy's parent and so deletes it.
  dialog.setProxyModel(new LeftToRightDates(&dialog));
  // These are object names inside Qt's own dialog, so they exist only with the native dialog
  // turned off; a name that is not found is skipped.
  for (const char *pathField : {"lookInCombo", "fileNameEdit"})
    if (auto *field = dialog.findChild<QWidget *>(QLatin1String(pathField)))
      field->setLayoutDirection(Qt::LeftToRight);
  if (dialog.exec() != QDialog::Accepted)
    return {};
  return dialog.selectedFiles().value(0);
}
} // namespace

QString ChooserStartFolder(const QString &startFolder) {
  if (!startFolder.trimmed().isEmpty() && QFileInfo(startFolder).isDir())
    return startFolder;
  return QDir::homePath();
}

QString FieldStartFolder(const QString &fieldText, const QString &lastChosen,
                         const QString &remembered) {
  // The order is the priority. A field naming a folder that does not exist falls through to
  // lastChosen, then to remembered.
  for (const QString &candidate : {fieldText.trimmed(), lastChosen, remembered})
    if (!candidate.isEmpty() && QFileInfo(candidate).isDir())
      return candidate;
  return {};
}

QString ChooseFolder(QWidget *parent, const QString &title, const QString &startFolder) {
  if (PromptScript::Active())
    return PromptScript::TakePath(PromptScript::Kind::Folder, title,
                                  ChooserStartFolder(startFolder));
  return RunChooser(parent, title, startFolder, QFileDialog::Directory, QString());
}

QString ChooseFile(QWidget *parent, const QString &title, const QString &startFolder,
                   const QString &filter) {
  if (PromptScript::Active())
    return PromptScript::TakePath(PromptScript::Kind::File, title, ChooserStartFolder(startFolder));
  return RunChooser(parent, title, startFolder, QFileDialog::ExistingFile, filter);
}
