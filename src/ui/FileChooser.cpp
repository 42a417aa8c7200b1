#include "ui/FileChooser.h"

#include "ui/PromptScript.h"

#include <QFileDialog>

QString ChooseFolder(QWidget *parent, const QString &title, const QString &startFolder) {
  if (PromptScript::Active())
    return PromptScript::TakePath(PromptScript::Kind::Folder, title);
  return QFileDialog::getExistingDirectory(parent, title, startFolder);
}

QString ChooseFile(QWidget *parent, const QString &title, const QString &startFolder,
                   const QString &filter) {
  if (PromptScript::Active())
    return PromptScript::TakePath(PromptScript::Kind::File, title);
  return QFileDialog::getOpenFileName(parent, title, startFolder, filter);
}
