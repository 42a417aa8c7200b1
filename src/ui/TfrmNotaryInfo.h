#pragma once

#include <QDialog>

#include <functional>

struct TNotaryEntry;
enum class TNotaryField;
struct TOffice;
class QLabel;
class QLineEdit;
class QPushButton;

// Enters or changes the data of one notary office.
class TfrmNotaryInfo : public QDialog {
  Q_OBJECT
public:
  explicit TfrmNotaryInfo(QWidget *parent = nullptr);

  int Mode = 1;   // 1 create, 2 edit; set by the caller before showing
  int Action = 0; // 0 cancelled, 1 confirmed
  // Stores the checked entry when the operator confirms; a non-empty answer is
  // the reason it could not be stored, shown while the dialog stays open with
  // what was typed.
  std::function<QString(const TNotaryEntry &)> Store;

  // The office as entered, normalised. The code is editable only for a new office.
  TNotaryEntry Entry() const;
  void ShowOffice(const TOffice &row);
  void SetCodeEditable(bool editable);

  // Field-leaving handlers.
  void edtNotaryExit();
  void edtBookCountExit();

  void btnSelectPathClick();
  void btnOkClick();
  void btnCancelClick();

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void ShowEstimate();
  QLineEdit *FieldOf(TNotaryField field) const;
  // Shows refusal and puts the focus into field.
  void Refuse(const QString &refusal, QLineEdit *field);
  // A typed folder that is not an existing folder; empty for one that is, or was chosen.
  QString TypedFolderRefusal(const QString &folder) const;
  // A warning of the dialog is open: the fields lose the focus to it, not to the operator.
  bool m_warningOpen = false;
  QString m_lastFolder;  // chosen with btnSelectPath in this run
  QString m_shownFolder; // the folder of the office shown for editing

  QLineEdit *edtNotary;
  QLineEdit *edtNotaryName;
  QLineEdit *edtNIN;
  QLineEdit *edtNotaryOwner;
  QLineEdit *edtBookCount;
  QLineEdit *edtPath;
  QLabel *lblEstimatedSize;
  QPushButton *btnSelectPath;
  QPushButton *btnOk;
  QPushButton *btnCancel;
};
