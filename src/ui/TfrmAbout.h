#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "درباره ...": title, version and credits.
class TfrmAbout : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAbout(QWidget *parent = nullptr);
  void SetVersionText(const QString &text);

private:
  QLabel *lblVersion;
  QPushButton *btnOk;
};
