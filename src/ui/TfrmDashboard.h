#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class TdmNotary;
struct TOffice;

// Statistics of every book of the chosen office; it only displays.
class TfrmDashboard : public QDialog {
  Q_OBJECT
public:
  // office: the chosen office, whose books are counted.
  TfrmDashboard(TdmNotary &dm, const TOffice &office, QWidget *parent = nullptr);

protected:
  void showEvent(QShowEvent *event) override;

private:
  TdmNotary &m_dm;
  const TOffice &m_office;

  QTableWidget *sgDashboard;
  QLabel *lblTotals; // the office's sums under the table
  QPushButton *btnClose;
};
