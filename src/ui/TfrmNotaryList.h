#pragma once

#include <QDialog>

class NotaryListModel;
class QPushButton;
class QTableView;
class QTimer;
class TdmNotary;
class TfrmNotaryInfo;
struct TOffice;

// The list of notary offices: create, edit, delete and choose the office to work with.
class TfrmNotaryList : public QDialog {
  Q_OBJECT
public:
  // chosen: the office to work with, written when one is chosen and emptied when
  // the list closes without a choice.
  TfrmNotaryList(TdmNotary &dm, TfrmNotaryInfo &info, TOffice &chosen, QWidget *parent = nullptr);

  void btnAddNotaryClick();
  void BitBtn2Click();
  void btnDeleteNotaryClick();
  void BitBtn1Click();
  // Takes the chosen office's data (`NOTARY_NAME`, `NOTARY_PATH`, …) from the list again,
  // which holds what was edited while it was open.
  void RefreshChosenOffice();
  void btnExitClick();
  void Timer1Timer();

  NotaryListModel *model() const { return m_model; }

  // The code of the office the list offers first when none is chosen yet (the one chosen
  // last, in an earlier run); the chosen office is offered otherwise.
  QString PreferredOffice;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void OpenList();
  void CloseList();
  const TOffice *CurrentRow() const;

  TdmNotary &m_dm;
  TfrmNotaryInfo &m_info;
  TOffice &m_chosen;
  NotaryListModel *m_model;
  bool m_listLoaded = false; // the rows are read; CloseList empties them

  QTableView *dbgNotary;
  QPushButton *btnAddNotary;
  QPushButton *BitBtn2;
  QPushButton *btnDeleteNotary;
  QPushButton *BitBtn1;
  QPushButton *btnExit;
  QTimer *Timer1;
};
