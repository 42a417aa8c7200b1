#pragma once

#include "core/BookKey.h"

#include <QDialog>

class QLabel;
class QTreeWidget;
class TdmNotary;

// "تاریخچه دفتر": the events of one book, newest first, each with its details
// beneath it, and the head of the office's history with whether its chain holds.
// Controls: trvEvents, lblHead, lblChain, btnClose.
class TfrmBookHistory : public QDialog {
  Q_OBJECT
public:
  explicit TfrmBookHistory(TdmNotary &dm, QWidget *parent = nullptr);

  // Reads the book's history; call before showing.
  void ShowBook(const TBookKey &book);

private:
  TdmNotary &m_dm;
  QTreeWidget *m_events;
  QLabel *m_head;
  QLabel *m_chain;
};
