#include "ui/TfrmExport.h"
#include "ui/NamedWidgets.h"

#include "catalogue/TBookJournal.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "packages/ExportFileCheck.h"
#include "packages/TPackageBuilder.h"
#include "ui/AppContext.h"
#include "ui/CustomDialogs.h"
#include "ui/FileChooser.h"
#include "ui/GridModels.h"
#include "ui/LogBox.h"
#include "ui/PathText.h"
#include "ui/StatusIcons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The selection column shows the grey or the green check mark.
QIcon CheckMark(bool selected) {
  // DisplayList and GridPressed both take the icon from here, so a full redraw and a single click
  // show the same mark for the same state.
  return QIcon(StatusIcon(selected ? 6 : 5));
}

} // namespace

TfrmExport::TfrmExport(TAppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_dm(ctx.dm), m_worker(this) {
  setObjectName(QStringLiteral("frmExport"));
  setWindowTitle(QStringLiteral("ساخت فایل ارسال به سازمان"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  rgExport = new QGroupBox(QStringLiteral("محدوده نمایش لیست دفاتر تصویر برداری شده"));
  rgExport->setObjectName(QStringLiteral("rgExport"));
  rgExportItems = new QButtonGroup(this);
  auto *rgLayout = new QVBoxLayout(rgExport);
  const QStringList items = {QStringLiteral("همه دفاتر"),
                             QStringLiteral("دفاتری که تاکنون فایل ارسال آنها ساخته نشده است")};
  for (int i = 0; i < items.size(); ++i) {
    auto *radio = new QRadioButton(items[i]);
    radio->setObjectName(QStringLiteral("rgExport%1").arg(i));
    rgExportItems->addButton(radio, i);
    rgLayout->addWidget(radio);
  }
  rgExportItems->button(1)->setChecked(true);
  Button1 = NamedButton("Button1", QStringLiteral("دریافت لیست"));

  sgExport = new QTableWidget(1, 9);
  sgExport->setObjectName(QStringLiteral("sgExport"));
  sgExport->setHorizontalHeaderLabels(
      {"#", QStringLiteral("انتخاب"), QStringLiteral("شماره دفتر"), QStringLiteral("نوع"),
       QStringLiteral("تعداد تصاویر"), QStringLiteral("تعداد جا افتاده"),
       QStringLiteral("تعداد تصاویر مناسب"), QStringLiteral("تعداد تصاویر قابل قبول"),
       QStringLiteral("تعداد تصاویر نامناسب")});
  sgExport->verticalHeader()->hide();
  sgExport->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgExport->setSelectionMode(QAbstractItemView::SingleSelection);
  sgExport->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgExport->setMinimumSize(920, 260);

  btnSellectAll = NamedButton("btnSellectAll", QStringLiteral("انتخاب همه"));
  btnDeselectAll = NamedButton("btnDeselectAll", QStringLiteral("حذف انتخاب"));
  lblSelectCount = new QLabel;
  lblSelectCount->setObjectName(QStringLiteral("lblSelectCount"));
  edtPath = new QLineEdit;
  edtPath->setObjectName(QStringLiteral("edtPath"));
  // Chosen, or typed (pasted) and checked when the packages are built.
  edtPath->setLayoutDirection(Qt::LeftToRight);
  btnSelectFolder = NamedButton("btnSelectFolder", QStringLiteral("انتخاب"));
  btnDefPath = NamedButton("btnDefPath", QStringLiteral("..."));
  lblConfirm = new QLabel;
  lblConfirm->setObjectName(QStringLiteral("lblConfirm"));
  lblConfirm->setWordWrap(true);
  lblConfirm->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
  chkConfirm = new QCheckBox;
  chkConfirm->setObjectName(QStringLiteral("chkConfirm"));
  btnOk = NamedButton("btnOk", QStringLiteral("ساخت فایل های ارسال به سازمان"));
  btnCancel = NamedButton("btnCancel", QStringLiteral("انصراف"));
  btnClose = NamedButton("btnClose", QStringLiteral("خروج"));
  btnOk->setDefault(true);
  memExport = RightToLeftLog("memExport");
  memExport->setMaximumHeight(120);
  lblProgress = new QLabel;
  lblProgress->setObjectName(QStringLiteral("lblProgress"));

  auto *top = new QHBoxLayout;
  top->addWidget(rgExport);
  top->addWidget(Button1, 0, Qt::AlignBottom);
  top->addStretch();
  auto *selection = new QHBoxLayout;
  selection->addWidget(btnSellectAll);
  selection->addWidget(btnDeselectAll);
  selection->addWidget(lblSelectCount);
  selection->addStretch();
  auto *folder = new QHBoxLayout;
  folder->addWidget(new QLabel(QStringLiteral("مسیر ذخیره فایلهای ارسال:")));
  folder->addWidget(edtPath, 1);
  folder->addWidget(btnSelectFolder);
  folder->addWidget(btnDefPath);
  auto *confirm = new QHBoxLayout;
  confirm->addWidget(chkConfirm, 0, Qt::AlignTop);
  confirm->addWidget(lblConfirm, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  buttons->addWidget(lblProgress, 1);
  buttons->addWidget(btnClose);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(sgExport, 1);
  layout->addLayout(selection);
  layout->addLayout(folder);
  layout->addLayout(confirm);
  layout->addWidget(memExport);
  layout->addLayout(buttons);

  connect(Button1, &QPushButton::clicked, this, &TfrmExport::Button1Click);
  connect(btnSellectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
  connect(btnDeselectAll, &QPushButton::clicked, this, [this] { SelectAll(false); });
  sgExport->viewport()->installEventFilter(this);
  connect(btnSelectFolder, &QPushButton::clicked, this, &TfrmExport::ChooseTargetFolder);
  connect(btnDefPath, &QPushButton::clicked, this, &TfrmExport::ChooseTargetFolder);
  connect(btnOk, &QPushButton::clicked, this, &TfrmExport::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, [this] { m_worker.Cancel(); });
  connect(btnClose, &QPushButton::clicked, this, &TfrmExport::reject);
}

void TfrmExport::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The wrapped texts need the height of their width, which the first size of the dialog
  // does not give them; without it the rows below them overlap.
  if (layout()->hasHeightForWidth())
    resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
  SetColumnWidths(sgExport, {50, 50, 100, 50, 100, 100, 150, 150, 150});
  // Every column in sight, as far as the screen allows: no scroll bar under the list.
  const int needed = sgExport->horizontalHeader()->length() + 2 * sgExport->frameWidth() +
                     sgExport->verticalScrollBar()->sizeHint().width() +
                     layout()->contentsMargins().left() + layout()->contentsMargins().right();
  if (width() < needed)
    resize(needed, height());
  ExportBooks.clear();
  DisplayList();
  lblSelectCount->clear();
  lblProgress->hide();
  memExport->clear();
  SetBuilding(false);
  chkConfirm->setChecked(false);
  edtPath->clear();
  exportCount = 0;
  lblConfirm->setText(ExportDeclaration(m_ctx.office.Person(), m_ctx.office.code));
}

// QDialog sends Escape and the title bar's close here as well as btnClose, so one test holds the
// dialog open during a run. The builder and the result live on btnOkClick's stack until then.
void TfrmExport::reject() {
  // The close button is disabled while packages are built; so is the window's.
  if (!m_worker.Running())
    QDialog::reject();
}

// Id 0 passes true and asks for all books, id 1 passes false. The list is replaced as a whole, so
// marks made on the former one are lost.
void TfrmExport::Button1Click() {
  ExportBooks = m_dm.GetExportBookList(m_ctx.office.code, rgExportItems->checkedId() == 0);
  DisplayList();
}

void TfrmExport::DisplayList() {
  // Needed when the list shrinks to nothing: one row stays, and it would otherwise still show the
  // first book of the former list.
  sgExport->clearContents();
  // No books give one blank row, three books give three. A row can therefore exist without a book
  // behind it, which GridPressed has to allow for.
  sgExport->setRowCount(std::max<int>(1, ExportBooks.size()));
  for (int r = 0; r < ExportBooks.size(); ++r) {
    const TExportBookList &b = ExportBooks[r];
    // The order must match the nine column headers set in the constructor; index 1 is the
    // selection column and gets special handling below.
    const QStringList cells = {QString::number(r + 1),
                               QString::number(b.selected),
                               b.key.number,
                               b.key.type,
                               QString::number(b.page_count),
                               QString::number(b.miss_count),
                               QString::number(b.good_count),
                               QString::number(b.notbad_count),
                               QString::number(b.bad_count)};
    for (int c = 0; c < cells.size(); ++c) {
      // The selection cell has no text: its 0 or 1 goes into the item's user data, and the
      // operator sees just the icon.
      auto *item = new QTableWidgetItem(c == 1 ? QString() : cells[c]);
      item->setTextAlignment(Qt::AlignCenter);
      if (c == 1) {
        item->setData(Qt::UserRole, cells[c]);
        item->setIcon(CheckMark(b.selected == 1));
        item->setBackground(Qt::white);
      }
      sgExport->setItem(r, c, item);
    }
  }
  UpdateSelectCount();
}

// Counts in ExportBooks rather than in the grid, since the list is what gets built. A book counts
// when `selected` is exactly 1, the same test btnOkClick uses.
void TfrmExport::UpdateSelectCount() {
  int count = 0;
  for (const TExportBookList &b : ExportBooks)
    count += b.selected == 1 ? 1 : 0;
  lblSelectCount->setText(QStringLiteral(" تعداد انتخاب شده: ") + QString::number(count));
}

bool TfrmExport::eventFilter(QObject *watched, QEvent *event) {
  if (watched == sgExport->viewport() && event->type() == QEvent::MouseButtonPress)
    GridPressed(static_cast<const QMouseEvent &>(*event));
  // The press is passed on after it was handled, so the table can still highlight the row.
  return QDialog::eventFilter(watched, event);
}

// Only a left press flips a check mark; any press recounts the selection.
void TfrmExport::GridPressed(const QMouseEvent &press) {
  // The blank row of an empty list has nothing to flip.
  if (ExportBooks.isEmpty())
    return;
  // The event comes from the viewport, so its position already has the coordinates indexAt
  // expects. A press below the last row gives an invalid index with row -1, which isValid() stops
  // before it reaches the list.
  const QModelIndex cell = sgExport->indexAt(press.position().toPoint());
  const int row = cell.row();
  if (press.button() == Qt::LeftButton && cell.isValid() && cell.column() == 1 &&
      row < ExportBooks.size()) {
    // The list is changed first and then the one cell, without redrawing the grid. A book at 0
    // goes to 1 and gets the green mark; the next press takes it back to 0.
    int &selected = ExportBooks[row].selected;
    selected = selected == 1 ? 0 : 1;
    if (QTableWidgetItem *item = sgExport->item(row, 1)) {
      item->setData(Qt::UserRole, QString::number(selected));
      item->setIcon(CheckMark(selected == 1));
    }
  }
  UpdateSelectCount();
}

// Redraws through DisplayList, which also brings the count up to date.
void TfrmExport::SelectAll(bool selected) {
  for (TExportBookList &b : ExportBooks)
    b.selected = selected ? 1 : 0;
  DisplayList();
}

void TfrmExport::ChooseTargetFolder() {
  const QString chosen =
      ChooseFolder(this, QStringLiteral("فولدر محل تصاویر را انتخاب کنید"),
                   FieldStartFolder(edtPath->text(), m_lastFolder, m_ctx.config.EXPORT_PATH))
          .trimmed();
  if (chosen.isEmpty())
    return;
  m_lastFolder = chosen;
  m_ctx.config.EXPORT_PATH = QFileInfo(QDir::cleanPath(chosen)).path() + QLatin1Char('/');
  if (QString unsaved; !SaveConfig(m_ctx.paths.INI_FN, m_ctx.config, &unsaved))
    WarningDialog(unsaved);
  edtPath->setText(chosen);
}

// btnOk is locked so that a second run cannot start over the first, and btnCancel appears only
// while there is something to stop.
void TfrmExport::SetBuilding(bool building) {
  btnOk->setEnabled(!building);
  btnClose->setEnabled(!building);
  btnCancel->setVisible(building);
  lblProgress->setVisible(building);
}

void TfrmExport::btnOkClick() {
  bool anySelected = false;
  for (const TExportBookList &b : ExportBooks)
    anySelected = anySelected || b.selected == 1;
  const QString refusal = ExportRefusal(edtPath->text(), anySelected, chkConfirm->isChecked());
  if (!refusal.isEmpty()) {
    WarningDialog(refusal);
    // The focus goes where the refusal is mended.
    if (edtPath->text().trimmed().isEmpty())
      edtPath->setFocus();
    else if (!anySelected)
      sgExport->setFocus();
    else
      chkConfirm->setFocus();
    return;
  }
  const QString typed = QDir::cleanPath(QDir::fromNativeSeparators(edtPath->text().trimmed()));
  if (!QFileInfo(typed).isAbsolute() || !QFileInfo(typed).isDir()) {
    WarningDialog(QStringLiteral("فولدر وارد شده وجود ندارد:\r") +
                  LeftToRightText(QDir::toNativeSeparators(typed)));
    edtPath->setFocus();
    edtPath->selectAll();
    return;
  }
  edtPath->setText(typed);
  QVector<TExportBook> books;
  for (const TExportBookList &b : ExportBooks)
    books.append({b.selected == 1, b.key});
  TPackageBuilder builder(m_ctx.office.save_path, edtPath->text(), m_dm.keys());
  // Packages already in the folder may have been delivered; they are replaced only when
  // the operator says so.
  const QStringList existing = builder.ExistingPackages(books);
  if (!existing.isEmpty()) {
    switch (ConfirmOrCancelDialog(ExistingPackagesQuestion(existing, builder.targetFolder()))) {
    case TDialogAnswer::Yes: break;
    case TDialogAnswer::No:
      builder.SetExistingPackages(TPackageBuilder::ExistingPackage::Keep);
      break;
    case TDialogAnswer::Cancel: return;
    }
  }
  exportCount = 0;
  SetBuilding(true);
  // The builder waits while the window shows the book it starts, so that a cancel pressed
  // by then stops the run before the next book.
  TRunFeedback feedback;
  feedback.progress = [this](const QString &text) {
    m_worker.Show([this, text] { lblProgress->setText(text); });
  };
  feedback.log = [this](const QString &line) {
    m_worker.Post([this, line] { memExport->appendPlainText(LeftToRightNames(line)); });
  };
  feedback.cancelled = [this] { return m_worker.Cancelled(); };
  builder.SetFileCheck(FixityFileCheck(m_dm, m_ctx.office.save_path));
  TExportResult result;
  m_worker.Run([&] {
    result = builder.Run(
        books,
        [this](const TExportBook &b, const QString &file, QString *error) {
          return TBookJournal(m_dm).MarkExported(b.key, file, error);
        },
        feedback);
  });
  // Last in the log: what the office notes of its history, once the run has written it.
  memExport->appendPlainText(ChainHeadText(TBookJournal(m_dm).Head(m_ctx.office.code)));
  // Counted over every run of this showing: the main window reloads its books after any.
  exportCount += result.exportCount;
  SetBuilding(false);
  // The dialog stays open after every run, so that its log can be read.
  const QString summary = ExportSummary(result);
  if (result.cancelled) {
    const QString cancelled = QStringLiteral("ساخت فایلهای ارسال لغو شد");
    memExport->appendPlainText(cancelled);
    WarningDialog(summary.isEmpty() ? cancelled : cancelled + QLatin1Char('\r') + summary);
  } else if (!summary.isEmpty()) {
    if (result.errorCount > 0)
      WarningDialog(summary);
    else
      InfoDialog(summary);
  }
  if (result.exportCount > 0) {
    // The books just built leave the list of those still without a package.
    Button1Click();
  }
  memExport->setFocus();
}
