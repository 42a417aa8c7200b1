#pragma once

#include <QDialog>

struct TImportConfirmation;
struct TOffice;
class QCheckBox;
class QLabel;
class QPushButton;

// "دریافت تأیید ورود تصاویر به نرم افزار": the head of office confirms the summary of
// the book before it is recorded. The import dialog fills the value labels.
class TfrmImportBookConfirm : public QDialog {
  Q_OBJECT
public:
  // office: the chosen office, whose head confirms.
  explicit TfrmImportBookConfirm(const TOffice &office, QWidget *parent = nullptr);
  void ShowSummary(const TImportConfirmation &summary);

  bool okClicked = false;

  void btnOkClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  const TOffice &m_office;
  QLabel *lblBookNo;
  QLabel *lblCode;
  QLabel *lblBookType;
  QLabel *lblDuplicate;
  QLabel *lblPageCount;
  QLabel *lblMissedCount;
  QLabel *lblLastpage;
  QLabel *lblGood;
  QLabel *lblNotBad;
  QLabel *lblBad;
  QLabel *lblDoubleSide;
  QLabel *lblRepeats; // suspected repeats still in the book; hidden when none
  QCheckBox *chkConfirm;
  QPushButton *btnOk;
  QPushButton *btnCancel;
};
