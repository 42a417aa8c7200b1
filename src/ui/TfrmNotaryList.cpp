#include "ui/TfrmNotaryList.h"

#include "catalogue/NotaryValidation.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/Office.h"
#include "ui/CustomDialogs.h"
#include "ui/NotaryListModel.h"
#include "ui/PathText.h"
#include "ui/TfrmNotaryInfo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TfrmNotaryList::TfrmNotaryList(TdmNotary &dm, TfrmNotaryInfo &info, TOffice &chosen,
                               QWidget *parent)
    : QDialog(parent), m_dm(dm), m_info(info), m_chosen(chosen),
      m_model(new NotaryListModel(this)) {
  setObjectName(QStringLiteral("frmNotaryList"));
  setWindowTitle(QStringLiteral("لیست دفتر خانه ها"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(16);
  setFont(f);

  dbgNotary = new QTableView;
  dbgNotary->setObjectName(QStringLiteral("dbgNotary"));
  dbgNotary->setModel(m_model);
  dbgNotary->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgNotary->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgNotary->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgNotary->verticalHeader()->hide();
  dbgNotary->setItemDelegateForColumn(NotaryListModel::FolderColumn,
                                      new LeftToRightDelegate(dbgNotary));
  for (int c = 0; c < m_model->columnCount(); ++c)
    dbgNotary->setColumnWidth(c, NotaryListModel::ColumnWidth(c));
  // The folder, the last column, takes the room the others leave: no scroll bar across.
  dbgNotary->horizontalHeader()->setStretchLastSection(true);
  dbgNotary->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  auto makeButton = [this](const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  btnAddNotary = makeButton("btnAddNotary", QStringLiteral("ایجاد"));
  BitBtn2 = makeButton("BitBtn2", QStringLiteral("ویرایش"));
  btnDeleteNotary = makeButton("btnDeleteNotary", QStringLiteral("حذف"));
  BitBtn1 = makeButton("BitBtn1", QStringLiteral("انتخاب و ادامه ..."));
  btnExit = makeButton("btnExit", QStringLiteral("خروج"));
  // Enter chooses the office on the current row, as a double click does.
  for (QPushButton *b : {btnAddNotary, BitBtn2, btnDeleteNotary, btnExit})
    b->setAutoDefault(false);
  BitBtn1->setDefault(true);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setSingleShot(true);
  Timer1->setInterval(500);

  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {btnAddNotary, BitBtn2, btnDeleteNotary})
    buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(btnExit);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel(QStringLiteral("دفترخانه مورد نظر برای افزودن تصاویر را انتخاب کنید:")));
  layout->addWidget(dbgNotary, 1);
  layout->addLayout(buttons);
  resize(1060, 480);

  connect(btnAddNotary, &QPushButton::clicked, this, &TfrmNotaryList::btnAddNotaryClick);
  connect(BitBtn2, &QPushButton::clicked, this, &TfrmNotaryList::BitBtn2Click);
  connect(btnDeleteNotary, &QPushButton::clicked, this, &TfrmNotaryList::btnDeleteNotaryClick);
  connect(BitBtn1, &QPushButton::clicked, this, &TfrmNotaryList::BitBtn1Click);
  connect(btnExit, &QPushButton::clicked, this, &TfrmNotaryList::btnExitClick);
  connect(dbgNotary, &QTableView::doubleClicked, this, &TfrmNotaryList::BitBtn1Click);
  connect(Timer1, &QTimer::timeout, this, &TfrmNotaryList::Timer1Timer);
}

void TfrmNotaryList::OpenList() {
  m_model->SetRows(m_dm.ListNotaries());
  m_listLoaded = true;
  if (m_model->rowCount() == 0)
    return;
  const QString offered = m_chosen.IsChosen() ? m_chosen.code : PreferredOffice;
  int row = 0;
  for (int i = 0; i < m_model->Rows().size(); ++i)
    if (m_model->Rows()[i].code == offered)
      row = i;
  dbgNotary->setCurrentIndex(m_model->index(row, 0));
  dbgNotary->scrollTo(m_model->index(row, 0));
}

void TfrmNotaryList::CloseList() {
  m_model->SetRows({});
  m_listLoaded = false;
}

// The result points into the model's rows and holds only until they are replaced. Null means the
// list is not loaded, no row is current or the index lies beyond the rows.
const TOffice *TfrmNotaryList::CurrentRow() const {
  if (!m_listLoaded)
    return nullptr;
  const QModelIndex current = dbgNotary->currentIndex();
  if (!current.isValid() || current.row() >= m_model->Rows().size())
    return nullptr;
  return &m_model->Rows()[current.row()];
}

void TfrmNotaryList::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  OpenList();
  dbgNotary->setFocus();
  Timer1->start();
}

void TfrmNotaryList::Timer1Timer() {
  Timer1->stop();
  if (m_dm.NotaryCountWithoutName() > 0)
    InfoDialog(QStringLiteral(
        "لطفاً نسبت به تکمیل اطلاعات دفترخانه(ها) اقدام نمایید.\rنام دفترخانه وارد نشده است!"));
}

void TfrmNotaryList::RefreshChosenOffice() {
  if (!m_chosen.IsChosen())
    return;
  // Copies the whole row with the same code, the one field that editing here leaves alone. With no
  // such row, or after CloseList, the chosen office keeps its old data.
  for (const TOffice &row : m_model->Rows())
    if (row.code == m_chosen.code)
      m_chosen = row;
}

void TfrmNotaryList::BitBtn1Click() {
  // Emptied first, so that a click without a current row leaves no earlier office behind; IsChosen
  // then decides between closing and the warning.
  m_chosen = TOffice();
  if (const TOffice *row = CurrentRow())
    m_chosen = *row;
  if (m_chosen.IsChosen()) {
    // A pending reminder would otherwise open after the list has closed.
    Timer1->stop();
    accept();
  } else {
    WarningDialog(QStringLiteral("برای ادامه کار باید کد دفتر خانه مورد نظر خود را انتخاب کنید!"));
  }
}

void TfrmNotaryList::btnAddNotaryClick() {
  WarningDialog(
      QStringLiteral("هشدار مهم:\rبا توجه به عدم امکان ویرایش کد دفترخانه، لطفا هنگام تعریف "
                     "دفترخانه جدید، از صحت کد وارده اطمینان حاصل نمایید!"));
  m_info.Mode = 1;
  m_info.SetCodeEditable(true);
  // Stored while the dialog is open, so that a refusal (a code already taken, a
  // failed write) leaves the operator with the data typed.
  m_info.Store = [this](const TNotaryEntry &entry) {
    const TNotaryEntry e = entry.normalised();
    // The dialog takes an empty error as success and any other text as the refusal to show.
    QString error;
    m_dm.CreateNotary(e.code, e.nin, e.person, e.folder, e.bookCount(), e.notaryName, &error);
    return error;
  };
  m_info.exec();
  // The info dialog is shared and outlives this call; a callback left behind would go on creating
  // offices when it is confirmed from elsewhere.
  m_info.Store = nullptr;
  if (m_info.Action != 1)
    return;
  CloseList();
  OpenList();
}

void TfrmNotaryList::BitBtn2Click() {
  m_info.Mode = 2;
  const TOffice *row = CurrentRow();
  if (!row)
    return;
  // The fields are filled before exec and survive the show because Mode is 2; in mode 1 they would
  // be cleared.
  m_info.ShowOffice(*row);
  m_info.SetCodeEditable(false);
  m_info.Store = [this](const TNotaryEntry &entry) {
    const TNotaryEntry e = entry.normalised();
    QString error;
    m_dm.UpdateNotary(e.code, e.nin, e.person, e.folder, e.bookCount(), e.notaryName, &error);
    return error;
  };
  m_info.exec();
  m_info.Store = nullptr;
  if (m_info.Action != 1)
    return;
  CloseList();
  OpenList();
}

void TfrmNotaryList::btnDeleteNotaryClick() {
  const TOffice *row = CurrentRow();
  if (!row)
    return;
  const QString code = row->code;
  int books = 0;
  int pages = 0;
  for (const TBookRow &book : m_dm.LoadBook(code)) {
    ++books;
    pages += book.page_count;
  }
  QString question =
      QStringLiteral("آیا از حذف دفترخانه شماره ") + code + QStringLiteral(" اطمینان دارید؟ ");
  if (books > 0)
    question += QStringLiteral("\rاین دفترخانه ") + QString::number(books) +
                QStringLiteral(" دفتر با ") + QString::number(pages) +
                QStringLiteral(" تصویر دارد که دیگر در هیچ فهرستی نشان داده نخواهند شد.");
  if (ConfirmDialog(question, true, TDialogAnswer::No) != TDialogAnswer::Yes)
    return;
  // The books of an office vanish with it: that is never one keystroke away.
  if (books > 0 &&
      ConfirmDialog(QStringLiteral("دفترخانه شماره ") + code + QStringLiteral(" دارای ") +
                        QString::number(books) +
                        QStringLiteral(" دفتر ثبت شده است.\rآیا باز هم این دفترخانه حذف شود؟"),
                    true, TDialogAnswer::No) != TDialogAnswer::Yes)
    return;
  QString error;
  if (!m_dm.RemoveNotary(code, &error)) {
    WarningDialog(error);
    return;
  }
  CloseList();
  OpenList();
}

void TfrmNotaryList::btnExitClick() {
  Timer1->stop();
  reject();
}
