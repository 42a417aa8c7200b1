#include "ui/TfrmBookHistory.h"

#include "catalogue/TBookJournal.h"
#include "ui/NamedWidgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmBookHistory::TfrmBookHistory(TdmNotary &dm, QWidget *parent) : QDialog(parent), m_dm(dm) {
  setObjectName(QStringLiteral("frmBookHistory"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  m_events = new QTreeWidget;
  m_events->setObjectName(QStringLiteral("trvEvents"));
  m_events->setHeaderLabels({QStringLiteral("تاریخ"), QStringLiteral("ساعت"),
                             QStringLiteral("دفتر"), QStringLiteral("رویداد"),
                             QStringLiteral("نتیجه"), QStringLiteral("کاربر"),
                             QStringLiteral("نسخه")});
  m_events->setMinimumSize(760, 380);
  m_events->setWordWrap(true);
  m_events->header()->setStretchLastSection(true);
  m_head = NamedLabel("lblHead");
  m_head->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_chain = NamedLabel("lblChain");
  m_chain->setWordWrap(true);
  QPushButton *close = NamedButton("btnClose", QStringLiteral("خروج"));

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(m_events, 1);
  layout->addWidget(m_head);
  layout->addWidget(m_chain);
  layout->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &TfrmBookHistory::reject);
}

void TfrmBookHistory::ShowBook(const TBookKey &book) {
  setWindowTitle(QStringLiteral("تاریخچه دفتر ") + book.FolderName());
  m_events->clear();
  TBookJournal journal(m_dm);
  for (const TBookEvent &event : journal.History(book.code, &book)) {
    const THistoryRow row = HistoryRowOf(event);
    auto *item = new QTreeWidgetItem(
        m_events, {row.date, row.time, row.book, row.kind, row.outcome, row.user, row.version});
    for (const QString &line : row.details) {
      auto *detail = new QTreeWidgetItem(item, {line});
      detail->setFirstColumnSpanned(true);
    }
  }
  if (m_events->topLevelItemCount() == 0)
    new QTreeWidgetItem(m_events, {QStringLiteral("رویدادی ثبت نشده است")});
  m_events->expandAll();
  for (int c = 0; c < m_events->columnCount() - 1; ++c)
    m_events->resizeColumnToContents(c);
  m_head->setText(ChainHeadText(journal.Head(book.code)));
  const TChainCheck check = journal.CheckChain(book.code);
  m_chain->setText(
      check.ok ? QStringLiteral("زنجیره تاریخچه دفترخانه سالم است (%1 رویداد)").arg(check.events)
               : check.message);
  m_chain->setStyleSheet(check.ok ? QString() : QStringLiteral("color: red; font-weight: bold"));
}
