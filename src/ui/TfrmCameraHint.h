#pragma once

#include <QDialog>

class QPushButton;

// "نوع دوربین مورد تأیید": the fixed notice on the cameras allowed for photographing
// the books, opened from the camera warning of the batch dialog.
class TfrmCameraHint : public QDialog {
  Q_OBJECT
public:
  explicit TfrmCameraHint(QWidget *parent = nullptr);

private:
  QPushButton *btnOk;
};
