#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "درباره ...": title, version, the data folder in use and credits.
class TfrmAbout : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAbout(QWidget *parent = nullptr);
  void SetVersionText(const QString &text);
  void SetDataFolderText(const QString &text);

private:
  QLabel *lblVersion;
  QLabel *lblDataFolder;
  QPushButton *btnOk;
};
