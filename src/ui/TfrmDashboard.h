#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;
class TdmNotary;

// Statistics of every book of the chosen office; it only displays.
class TfrmDashboard : public QDialog {
  Q_OBJECT
public:
  explicit TfrmDashboard(TdmNotary &dm, QWidget *parent = nullptr);

protected:
  void showEvent(QShowEvent *event) override;

private:
  TdmNotary &m_dm;

  QTableWidget *sgDashboard;
  QPushButton *btnClose;
};
