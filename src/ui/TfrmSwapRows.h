#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;

// "جابجایی ردیف": how far and in which direction the current page is to move.
class TfrmSwapRows : public QDialog {
  Q_OBJECT
public:
  explicit TfrmSwapRows(QWidget *parent = nullptr);

  bool OkClicked = false;

  int moveTypeIndex() const;
  // The typed count; an empty or non-numeric count is 0.
  int rowCount() const;

  void btnOkClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  QGroupBox *rgMoveType;
  QButtonGroup *rgMoveTypeItems; // 0 up, 1 down
  QLineEdit *medtRowCount;
  QPushButton *btnOk;
  QPushButton *btnClose;
};
