#include "ui/TfrmAddBook.h"
#include "ui/NamedWidgets.h"

#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/QuillonError.h"
#include "imaging/ImageFile.h"
#include "imaging/QualityRules.h"
#include "imaging/TImPro.h"
#include "import/BatchProcessor.h"
#include "import/BookHelper.h"
#include "import/ImportLeftovers.h"
#include "import/ImportPrompts.h"
#include "import/PageLooks.h"
#include "import/TBookImport.h"
#include "import/TBookRecorder.h"
#include "import/TPageReplacement.h"
#include "ui/AppContext.h"
#include "ui/CustomDialogs.h"
#include "ui/DocumentOpener.h"
#include "ui/ElidedLabel.h"
#include "ui/FileChooser.h"
#include "ui/PathText.h"
#include "ui/StatusIcons.h"
#include "ui/TImageView.h"
#include "ui/TfrmAddBookConfirm.h"
#include "ui/TfrmImportBookConfirm.h"
#include "ui/TfrmMissedRows.h"
#include "ui/TfrmSwapImage.h"
#include "ui/TfrmSwapRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {
constexpr int kThumbnailHeight = 40;

// The status column draws its ball centred in the cell.
class StatusDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    QStyleOptionViewItem plain(option);
    plain.text.clear();
    QStyledItemDelegate::paint(painter, plain, QModelIndex());
    bool known = false;
    const int status = index.data(Qt::UserRole).toInt(&known);
    if (!known || status < 1 || status > 3)
      return;
    const QPixmap &icon = StatusIcon(status - 1);
    QRect target(QPoint(), icon.size());
    target.moveCenter(option.rect.center());
    painter->drawPixmap(target.topLeft(), icon);
    if (!index.data(kRepeatRole).toString().isEmpty())
      PaintRepeatMark(painter, option.rect);
  }
};

bool IsEnterKey(const QEvent *event) {
  if (event->type() != QEvent::KeyPress)
    return false;
  const int key = static_cast<const QKeyEvent *>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QColor PageStatusColour(const TBookInfo &bi) {
  if (bi.status == 1)
    return {102, 242, 172};
  if (bi.status == 2)
    return {233, 239, 105};
  return {255, 106, 106};
}

// The dialog's own voice for the import logic. What the import says waits until it
// returns: only then is it known whether a message is its success or a refusal. Recording
// speaks from the worker it runs on; its progress and questions reach the window.
class DialogPrompts : public TImportPrompts {
public:
  DialogPrompts() = default;
  DialogPrompts(const TWindowWorker &worker, QProgressBar *progress)
      : m_worker(&worker), m_progress(progress) {}
  void Info(const QString &message) override { m_said << message; }
  // Shows what was said, with the warning icon unless the run succeeded.
  void Tell(bool succeeded) {
    for (const QString &message : std::exchange(m_said, {})) {
      if (succeeded)
        InfoDialog(message);
      else
        WarningDialog(message);
    }
  }
  // Enter does not delete folders.
  static TDialogAnswer DefaultAnswer(TImportQuestion question) {
    return question == TImportQuestion::DeleteLeftoverFolders ? TDialogAnswer::No
                                                              : TDialogAnswer::Yes;
  }
  bool Confirm(TImportQuestion question, const QString &text) override {
    if (!m_worker)
      return ConfirmDialog(text, false, DefaultAnswer(question)) == TDialogAnswer::Yes;
    bool yes = false;
    m_worker->Show(
        [&] { yes = ConfirmDialog(text, false, DefaultAnswer(question)) == TDialogAnswer::Yes; });
    return yes;
  }
  void Progress(int done, int total) override {
    if (m_worker)
      m_worker->Post([progress = m_progress, done] { progress->setValue(done); });
  }

private:
  const TWindowWorker *m_worker = nullptr;
  QProgressBar *m_progress = nullptr;
  QStringList m_said;
};
} // namespace

TfrmAddBook::TfrmAddBook(TAppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_dm(ctx.dm), m_worker(this) {
  setObjectName(QStringLiteral("frmAddBook"));
  setWindowTitle(QStringLiteral("ورود تصاویر دفتر جدید به نرم افزار"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);
  BuildLayout();
  m_addBookConfirm = new TfrmAddBookConfirm(ctx, m_session, this);
  m_importBookConfirm = new TfrmImportBookConfirm(ctx.office, this);
  m_missedRows = new TfrmMissedRows(m_session, this);
  m_swapRows = new TfrmSwapRows(this);
  m_swapImage = new TfrmSwapImage(ctx, this, &m_session);
}

TfrmAddBook::~TfrmAddBook() = default;

void TfrmAddBook::BuildLayout() {
  auto *layout = new QHBoxLayout(this);
  layout->addLayout(BuildListColumn());
  layout->addLayout(BuildViewColumn(), 1);
  resize(1100, 720);
  ConnectControls();
}

// The book's key, the folder of its images and the numbering check boxes.
QLayout *TfrmAddBook::BuildKeyFields() {
  lblNotaryCode = NamedLabel("lblNotaryCode");
  lblNotaryName = new TElidedLabel;
  lblNotaryName->setObjectName(QStringLiteral("lblNotaryName"));
  for (QLabel *value : {lblNotaryCode, lblNotaryName})
    value->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));

  medtBookNo = new QLineEdit;
  medtBookNo->setObjectName(QStringLiteral("medtBookNo"));
  medtBookNo->setMaxLength(4);
  medtBookNo->setLayoutDirection(Qt::LeftToRight);
  medtBookNo->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9 ]{0,4}")), medtBookNo));
  medtBookNo->installEventFilter(this);
  cmbBookType = new QComboBox;
  cmbBookType->setObjectName(QStringLiteral("cmbBookType"));
  for (int i = 0; i < BookTypeCount; ++i)
    cmbBookType->addItem(BookTypeItemText(i));
  cmbDuplicate = new QComboBox;
  cmbDuplicate->setObjectName(QStringLiteral("cmbDuplicate"));
  cmbDuplicate->addItems({QStringLiteral("خیر"), QStringLiteral("بلی")});
  // The folder may be typed or pasted too; Enter there takes it like a chosen one.
  edtPath = new QLineEdit;
  edtPath->setObjectName(QStringLiteral("edtPath"));
  edtPath->setLayoutDirection(Qt::LeftToRight);
  edtPath->installEventFilter(this);
  btnSelectFolder = NamedButton("btnSelectFolder", QStringLiteral("انتخاب"),
                                QStringLiteral("انتخاب فولدر تصاویر دفتر از مسیر دلخواه"));
  btnDefPath = NamedButton("btnDefPath", QStringLiteral("..."),
                           QStringLiteral("انتخاب فوادر تصاویر دفتر از آخرین مسیر انتخاب شده"));
  chkFirstPageIsZero =
      new QCheckBox(QStringLiteral("اولین تصویر مربوط به مهر مراجع قضائی می باشد"));
  chkFirstPageIsZero->setObjectName(QStringLiteral("chkFirstPageIsZero"));
  chkDoublePage = new QCheckBox(QStringLiteral("هر تصویر شامل 2 شماره صفحه است"));
  chkDoublePage->setObjectName(QStringLiteral("chkDoublePage"));

  auto *keys = new QGridLayout;
  keys->addWidget(new QLabel(QStringLiteral("کد دفترخانه:")), 0, 0);
  keys->addWidget(lblNotaryCode, 0, 1);
  keys->addWidget(lblNotaryName, 0, 2, 1, 3);
  keys->addWidget(new QLabel(QStringLiteral("شماره دفتر:")), 1, 0);
  keys->addWidget(medtBookNo, 1, 1);
  keys->addWidget(cmbBookType, 1, 2);
  keys->addWidget(new QLabel(QStringLiteral("مکرر:")), 1, 3);
  keys->addWidget(cmbDuplicate, 1, 4);
  auto *folder = new QHBoxLayout;
  folder->addWidget(new QLabel(QStringLiteral("فولدر تصاویر:")));
  folder->addWidget(edtPath, 1);
  folder->addWidget(btnDefPath);
  folder->addWidget(btnSelectFolder);

  auto *fields = new QVBoxLayout;
  fields->addLayout(keys);
  fields->addLayout(folder);
  fields->addWidget(chkFirstPageIsZero);
  fields->addWidget(chkDoublePage);
  return fields;
}

QTableWidget *TfrmAddBook::BuildPageGrid() {
  sgPages = new QTableWidget(1, 4);
  sgPages->setObjectName(QStringLiteral("sgPages"));
  sgPages->setHorizontalHeaderLabels({QStringLiteral("ردیف"), QStringLiteral("فایل"),
                                      QStringLiteral("وضعیت"), QStringLiteral("تصویر")});
  sgPages->verticalHeader()->hide();
  sgPages->verticalHeader()->setDefaultSectionSize(kThumbnailHeight + 4);
  sgPages->setIconSize(QSize(kThumbnailHeight * 2, kThumbnailHeight));
  sgPages->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgPages->setSelectionMode(QAbstractItemView::SingleSelection);
  sgPages->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgPages->setItemDelegateForColumn(1, new LeftToRightDelegate(sgPages));
  sgPages->setItemDelegateForColumn(2, new StatusDelegate(sgPages));
  sgPages->setColumnWidth(0, 35);
  sgPages->setColumnWidth(1, 125);
  sgPages->setColumnWidth(2, 50);
  sgPages->setColumnWidth(3, kThumbnailHeight * 3 / 2 + 8);
  sgPages->setMinimumWidth(320);
  sgPages->viewport()->installEventFilter(this);
  return sgPages;
}

// The key fields, the page list and the tools that order and mark its pages.
QLayout *TfrmAddBook::BuildListColumn() {
  // Captions that say what the buttons do; the hints give the whole sentence.
  btnSortByDate = NamedButton("btnSortByDate", QStringLiteral("مرتب: تاریخ فایل"),
                              QStringLiteral("مرتب سازی بر اساس تاریخ ایجاد فایل"));
  btnSortByName = NamedButton("btnSortByName", QStringLiteral("مرتب: نام فایل"),
                              QStringLiteral("مرتب سازی بر اساس نام"));
  btnSortByDigitPart = NamedButton("btnSortByDigitPart", QStringLiteral("مرتب: عدد نام"),
                                   QStringLiteral("مرتب سازی بر اساس بخش عددی نام فایل"));
  btnMoveUp =
      NamedButton("btnMoveUp", QStringLiteral("بالا"), QStringLiteral("انتقال صفحه به بالا"));
  btnMoveUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  btnMoveDown =
      NamedButton("btnMoveDown", QStringLiteral("پایین"), QStringLiteral("انتقال صفحه به پایین"));
  btnMoveDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  btnMoveN = NamedButton("btnMoveN", QStringLiteral("انتقال چند ردیف..."),
                         QStringLiteral("صفحه جاری را به اندازه مشخص شده منتقل کن"));
  btnRowIsDuplicate = NamedButton("btnRowIsDuplicate", QStringLiteral("ردیف مکرر"));
  btnDeletImage = NamedButton("btnDeletImage", QStringLiteral("حذف این تصویر"));
  btnMissedRows = NamedButton("btnMissedRows", QStringLiteral("صفحات جا افتاده"));
  btnCheckColor = NamedButton("btnCheckColor", QStringLiteral("بررسی رنگ"),
                              QStringLiteral("بررسی مجدد عمق رنگ برای تصاویری که خطای رنگ دارند"));
  btnJumpRepeat = NamedButton("btnJumpRepeat", QStringLiteral("رفتن به تکرار"),
                              QStringLiteral("رفتن به صفحه ای که این تصویر احتمالاً تکرار آن است"));
  btnDismissRepeat = NamedButton("btnDismissRepeat", QStringLiteral("تکرار نیست"),
                                 QStringLiteral("این دو تصویر صفحات متفاوتی هستند"));
  btnRefresh = NamedButton("btnRefresh", QStringLiteral("به روز رسانی"),
                           QStringLiteral("به روز رسانی فهرست فایلهای این جلد دفتر"));

  auto *sortTools = new QHBoxLayout;
  for (QPushButton *b : {btnSortByDate, btnSortByName, btnSortByDigitPart, btnRefresh})
    sortTools->addWidget(b);
  auto *listTools = new QHBoxLayout;
  for (QPushButton *b : {btnMoveUp, btnMoveDown, btnMoveN})
    listTools->addWidget(b);
  listTools->addStretch();
  auto *pageTools = new QHBoxLayout;
  for (QPushButton *b : {btnRowIsDuplicate, btnDeletImage, btnMissedRows, btnCheckColor})
    pageTools->addWidget(b);
  auto *repeatTools = new QHBoxLayout;
  repeatTools->addWidget(btnJumpRepeat);
  repeatTools->addWidget(btnDismissRepeat);
  repeatTools->addStretch();
  lblFileCount = NamedLabel("lblFileCount");
  auto *countLine = new QHBoxLayout;
  countLine->addWidget(new QLabel(QStringLiteral("تعداد تصاویر:")));
  countLine->addWidget(lblFileCount);
  countLine->addStretch();
  auto *listColumn = new QVBoxLayout;
  listColumn->addLayout(BuildKeyFields());
  listColumn->addLayout(sortTools);
  listColumn->addLayout(listTools);
  listColumn->addWidget(BuildPageGrid(), 1);
  listColumn->addLayout(countLine);
  listColumn->addLayout(pageTools);
  listColumn->addLayout(repeatTools);
  return listColumn;
}

// The page on display with its verdict, the view's tools and the closing buttons.
QLayout *TfrmAddBook::BuildViewColumn() {
  btnSwapImage = NamedButton("btnSwapImage", QStringLiteral("جابجایی این تصویر"));
  btnHelp = NamedButton("btnHelp", QStringLiteral("فایل راهنما"));
  btn6 = NamedButton("btn6", QStringLiteral("بزرگتر"));
  btn2 = NamedButton("btn2", QStringLiteral("کوچکتر"));
  btn3 = NamedButton("btn3", QStringLiteral("اندازه واقعی"));
  btn4 = NamedButton("btn4", QStringLiteral("تمام طول"));
  btn5 = NamedButton("btn5", QStringLiteral("تمام عرض"));
  btnOk = NamedButton("btnOk",
                      QStringLiteral("تصاویر دفتر فوق مورد تأیید است، آنها را به لیست اضافه کن"));
  btnCancel = NamedButton("btnCancel", QStringLiteral("انصراف"));
  btnOk->setDefault(true);

  ie1 = new TImageView;
  ie1->setObjectName(QStringLiteral("ie1"));
  lblRowInfo = NamedLabel("lblRowInfo");
  lblRowInfo->setLayoutDirection(Qt::LeftToRight);
  lblRowInfo->setAlignment(Qt::AlignCenter);
  pnlStatus = NamedLabel("pnlStatus");
  pnlStatus->setAlignment(Qt::AlignCenter);
  // A long verdict (with a repeat note) wraps inside the width it has rather than
  // widening the dialog.
  pnlStatus->setWordWrap(true);
  pnlStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  pnlStatus->setAutoFillBackground(true);
  pnlStatus->setMinimumHeight(28);
  lblGood = NamedLabel("lblGood");
  lblNotBad = NamedLabel("lblNotBad");
  lblBad = NamedLabel("lblBad");
  auto *legend = new QHBoxLayout;
  legend->addWidget(pnlStatus, 1);
  for (int i = 0; i < 3; ++i) {
    auto *icon = new QLabel;
    icon->setPixmap(StatusIcon(i));
    legend->addWidget(icon);
    legend->addWidget(i == 0 ? lblGood : i == 1 ? lblNotBad : lblBad);
  }
  lblZoom = ZoomLabel("lblZoom", ie1);
  auto *viewTools = new QHBoxLayout;
  for (QPushButton *b : {btn6, btn2, btn3, btn4, btn5})
    viewTools->addWidget(b);
  viewTools->addWidget(lblZoom);
  for (QPushButton *b : {btnSwapImage, btnHelp})
    viewTools->addWidget(b);
  viewTools->addStretch();
  pbProcess = new QProgressBar;
  pbProcess->setObjectName(QStringLiteral("pbProcess"));
  auto *closing = new QHBoxLayout;
  closing->addWidget(pbProcess, 1);
  closing->addWidget(btnOk);
  closing->addWidget(btnCancel);
  auto *viewColumn = new QVBoxLayout;
  viewColumn->addLayout(viewTools);
  viewColumn->addWidget(ie1, 1);
  viewColumn->addWidget(lblRowInfo);
  viewColumn->addLayout(legend);
  viewColumn->addLayout(closing);
  return viewColumn;
}

void TfrmAddBook::ConnectControls() {
  connect(btnSelectFolder, &QPushButton::clicked, this, &TfrmAddBook::SelectFolder);
  connect(btnDefPath, &QPushButton::clicked, this, &TfrmAddBook::SelectFolder);
  connect(chkFirstPageIsZero, &QCheckBox::clicked, this,
          [this] { NumberingBoxClicked(chkFirstPageIsZero, ZeroCheckBox); });
  connect(chkDoublePage, &QCheckBox::clicked, this,
          [this] { NumberingBoxClicked(chkDoublePage, DoublePageCheckBox); });
  connect(cmbDuplicate, &QComboBox::currentIndexChanged, this, &TfrmAddBook::cmbDuplicateChange);
  connect(sgPages, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int previousRow, int) {
            if (row != previousRow)
              sgPagesClick();
          });
  auto sortThen = [this](void (*sort)(TPageList &)) {
    return [this, sort] {
      if (m_recording)
        return;
      sort(m_session.PageList);
      RenumberAndShow();
    };
  };
  connect(btnSortByDate, &QPushButton::clicked, this, sortThen(&SortPagesByDate));
  connect(btnSortByName, &QPushButton::clicked, this, sortThen(&SortPagesByName));
  connect(btnSortByDigitPart, &QPushButton::clicked, this, sortThen(&SortPagesByDigitPart));
  connect(btnMoveUp, &QPushButton::clicked, this, &TfrmAddBook::btnMoveUpClick);
  connect(btnMoveDown, &QPushButton::clicked, this, &TfrmAddBook::btnMoveDownClick);
  connect(btnMoveN, &QPushButton::clicked, this, &TfrmAddBook::btnMoveNClick);
  connect(btnRowIsDuplicate, &QPushButton::clicked, this, &TfrmAddBook::btnRowIsDuplicateClick);
  connect(btnDeletImage, &QPushButton::clicked, this, &TfrmAddBook::btnDeletImageClick);
  connect(btnMissedRows, &QPushButton::clicked, this, &TfrmAddBook::btnMissedRowsClick);
  connect(btnCheckColor, &QPushButton::clicked, this, &TfrmAddBook::btnCheckColorClick);
  connect(btnSwapImage, &QPushButton::clicked, this, &TfrmAddBook::btnSwapImageClick);
  connect(btnJumpRepeat, &QPushButton::clicked, this, &TfrmAddBook::btnJumpRepeatClick);
  connect(btnDismissRepeat, &QPushButton::clicked, this, &TfrmAddBook::btnDismissRepeatClick);
  connect(btnRefresh, &QPushButton::clicked, this, &TfrmAddBook::ShowPages);
  connect(btnHelp, &QPushButton::clicked, this,
          [this] { OpenUserManual(m_ctx.paths.HELP_FN, m_ctx.openDocument); });
  connect(btn6, &QPushButton::clicked, this, [this] { ie1->SetZoom(ie1->Zoom() + 10); });
  connect(btn2, &QPushButton::clicked, this, [this] { ie1->SetZoom(ie1->Zoom() - 10); });
  connect(btn3, &QPushButton::clicked, this, [this] { ie1->SetZoom(100); });
  connect(btn4, &QPushButton::clicked, this, [this] { ie1->FitHeight(); });
  connect(btn5, &QPushButton::clicked, this, [this] { ie1->FitWidth(); });
  connect(btnOk, &QPushButton::clicked, this, &TfrmAddBook::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    ActionType = 0;
    reject();
  });
}

void TfrmAddBook::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!event->spontaneous())
    FormShow();
}

void TfrmAddBook::FormShow() {
  ActionType = 0;
  ImportBookNumber.clear();
  ImportBookType.clear();
  ImportBookDuplicated.clear();
  m_session.Clear();
  m_batchFolder.clear();
  m_repeats.Clear();
  m_thumbnails.Clear();
  btnJumpRepeat->setEnabled(false);
  btnDismissRepeat->setEnabled(false);
  m_missedRows->ClearRows();
  lblNotaryCode->setText(m_ctx.office.code);
  lblNotaryName->setText(m_ctx.office.notary_name);
  for (QWidget *key : std::initializer_list<QWidget *>{cmbBookType, cmbDuplicate, medtBookNo})
    key->setEnabled(true);
  {
    const QSignalBlocker typeBlocker(cmbBookType);
    const QSignalBlocker duplicateBlocker(cmbDuplicate);
    cmbBookType->setCurrentIndex(0);
    cmbDuplicate->setCurrentIndex(0);
  }
  medtBookNo->clear();
  edtPath->clear();
  pbProcess->setVisible(false);
  lblFileCount->clear();
  ie1->Clear();
  lblRowInfo->clear();
  pnlStatus->clear();
  pnlStatus->setStyleSheet(QString());
  chkFirstPageIsZero->setChecked(true);
  ZeroCheckBox = true;
  chkDoublePage->setChecked(false);
  DoublePageCheckBox = false;
  btnRowIsDuplicate->setEnabled(true);
  {
    const QSignalBlocker blocker(sgPages);
    sgPages->clearContents();
    sgPages->setRowCount(1);
  }
  sgPages->setColumnWidth(0, 35);
  sgPages->setColumnWidth(1, 125);
  sgPages->setColumnWidth(2, 50);
  // The legend keeps its labels until a book's counts replace them.
  lblGood->setText(QStringLiteral(" خوب "));
  lblNotBad->setText(QStringLiteral(" قابل قبول "));
  lblBad->setText(QStringLiteral(" نامناسب "));
  m_recording = false;
  medtBookNo->setFocus();
}

bool TfrmAddBook::eventFilter(QObject *watched, QEvent *event) {
  if (watched == medtBookNo && event->type() == QEvent::FocusOut) {
    medtBookNoExit();
  } else if (watched == medtBookNo && IsEnterKey(event)) {
    // Operators type the number and press Enter: it goes on to the next field as Tab does
    // (the number is padded, or kept for mending, on leaving) instead of pressing the
    // default button, which has nothing to record yet.
    focusNextChild();
    return true;
  } else if (watched == edtPath && event->type() == QEvent::MouseButtonDblClick) {
    SelectFolder();
    return true;
  } else if (watched == edtPath && IsEnterKey(event)) {
    // Taken here, before the dialog would press its default button.
    edtPathReturn();
    return true;
  } else if (watched == sgPages->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      m_dragFrom = sgPages->rowAt(static_cast<QMouseEvent *>(event)->position().toPoint().y());
    } else if (event->type() == QEvent::MouseButtonRelease && m_dragFrom >= 0) {
      const int to = sgPages->rowAt(static_cast<QMouseEvent *>(event)->position().toPoint().y());
      const int from = m_dragFrom;
      m_dragFrom = -1;
      if (to >= 0 && to != from) {
        sgPagesDragDrop(from + 1, to + 1);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmAddBook::medtBookNoExit() {
  const QString padded = TBookImport::NormalizeBookNumber(medtBookNo->text());
  medtBookNo->setText(padded);
  if (padded.contains(QLatin1Char(' ')))
    medtBookNo->setFocus();
}

QString TfrmAddBook::TempFolder() const {
  if (m_session.PageList.empty())
    return {};
  return BookKeyOf(m_ctx.office.code, m_session.PageList.front())
      .TempFolderPath(m_ctx.office.save_path);
}

QString TfrmAddBook::ProcessedFile(int index) const {
  return TempFolder() + QLatin1Char('/') + m_session.PageList[index].file_name.text();
}

int TfrmAddBook::SelectedGridRow() const {
  return sgPages->currentRow() + 1;
}

int TfrmAddBook::SelectedIndex() const {
  if (sgPages->rowCount() < 1 || sgPages->currentRow() < 0)
    return 0;
  return sgPages->currentRow();
}

void TfrmAddBook::ShowPages() {
  const int n = static_cast<int>(m_session.PageList.size());
  if (n == 0)
    return;
  const bool doublePage = chkDoublePage->isChecked();
  sgPages->setColumnWidth(0, doublePage ? 70 : 35);
  {
    const QSignalBlocker blocker(sgPages);
    sgPages->clearContents();
    sgPages->setRowCount(n);
    const std::vector<int> partners = m_repeats.Partners(m_session.PageList);
    for (int i = 0; i < n; ++i) {
      const TBookInfo &bi = m_session.PageList[i];
      sgPages->setItem(i, 0,
                       new QTableWidgetItem(doublePage ? PageRowLabel(bi) : bi.page_number.text()));
      sgPages->setItem(i, 1, new QTableWidgetItem(bi.file_name.text()));
      auto *status = new QTableWidgetItem;
      status->setData(Qt::UserRole, bi.status);
      const int partner = partners[size_t(i)];
      if (partner >= 0) {
        const QString note = RepeatNote(PageRowLabel(m_session.PageList[size_t(partner)]));
        status->setData(kRepeatRole, note);
        status->setToolTip(note);
      }
      sgPages->setItem(i, 2, status);
      auto *thumbnail = new QTableWidgetItem;
      thumbnail->setData(Qt::DecorationRole, m_thumbnails.Get(ProcessedFile(i), kThumbnailHeight));
      sgPages->setItem(i, 3, thumbnail);
    }
  }
  SelectRow(1);
  int32_t good = 0, acceptable = 0, unsuitable = 0;
  CountPagesByQuality(m_session.PageList, good, acceptable, unsuitable);
  lblGood->setText(QStringLiteral(" خوب ") + QString::number(good));
  lblNotBad->setText(QStringLiteral(" قابل قبول ") + QString::number(acceptable));
  lblBad->setText(QStringLiteral(" نامناسب ") + QString::number(unsuitable));
  lblFileCount->setText(QString::number(n));
  sgPages->viewport()->update();
}

void TfrmAddBook::SelectRow(int gridRow) {
  if (gridRow < 1 || gridRow > sgPages->rowCount())
    return;
  {
    const QSignalBlocker blocker(sgPages);
    sgPages->setCurrentCell(gridRow - 1, 0);
  }
  sgPagesClick();
}

void TfrmAddBook::sgPagesClick() {
  const int index = sgPages->currentRow();
  if (index < 0 || index >= static_cast<int>(m_session.PageList.size()))
    return;
  const TBookInfo &bi = m_session.PageList[index];
  lblRowInfo->setText(
      BookKeyOf(m_ctx.office.code, bi).PageStem(bi.page_number.text(), bi.row_duplicated.text()) +
      QStringLiteral(" (") + FormatByteSize(bi.size_1) + QStringLiteral(")(") +
      QString::number(bi.width) + QLatin1Char('x') + QString::number(bi.height) + QLatin1Char(')'));
  if (!ie1->LoadFile(ProcessedFile(index)))
    ie1->Clear();
  // The repeat note stands beside the verdict, not instead of it.
  const int partner = RepeatPartner(index);
  pnlStatus->setText(partner < 0
                         ? PageStatusCaption(bi)
                         : PageStatusCaption(bi) + QStringLiteral(" - ") +
                               RepeatNote(PageRowLabel(m_session.PageList[size_t(partner)])));
  btnJumpRepeat->setEnabled(partner >= 0);
  btnDismissRepeat->setEnabled(partner >= 0);
  pnlStatus->setStyleSheet(
      QStringLiteral("background-color: %1;").arg(PageStatusColour(bi).name()));
}

void TfrmAddBook::RenumberAndShow(int selectRow) {
  RenumberPages(m_session.PageList, m_session.MissedRowList, chkFirstPageIsZero->isChecked(),
                chkDoublePage->isChecked());
  ShowPages();
  if (selectRow != 1)
    SelectRow(selectRow);
}

void TfrmAddBook::btnMoveUpClick() {
  const int r = SelectedGridRow();
  if (m_recording || m_session.PageList.size() < 2 || r <= 1)
    return;
  SwapPages(m_session.PageList, r - 1, r - 2);
  RenumberAndShow(r - 1);
}

void TfrmAddBook::btnMoveDownClick() {
  const int r = SelectedGridRow();
  if (m_recording || m_session.PageList.size() < 2 || r < 1 ||
      r >= static_cast<int>(m_session.PageList.size()))
    return;
  SwapPages(m_session.PageList, r - 1, r);
  RenumberAndShow(r + 1);
}

void TfrmAddBook::btnMoveNClick() {
  if (m_recording || m_session.PageList.size() < 2)
    return;
  const int index = SelectedIndex();
  m_swapRows->exec();
  if (!m_swapRows->OkClicked)
    return;
  const int moved = MovePageBy(m_session.PageList, index, m_swapRows->rowCount(),
                               m_swapRows->moveTypeIndex() == 0);
  RenumberAndShow(moved + 1);
}

void TfrmAddBook::sgPagesDragDrop(int from, int to) {
  const int n = static_cast<int>(m_session.PageList.size());
  if (m_recording || n < 2 || from < 1 || to < 1 || from > n || to > n)
    return;
  MovePage(m_session.PageList, from - 1, to - 1);
  RenumberAndShow(to);
}

void TfrmAddBook::btnRowIsDuplicateClick() {
  if (m_recording || m_session.PageList.empty())
    return;
  TBookInfo &bi = m_session.PageList[SelectedIndex()];
  if (bi.row_duplicated.isEmpty()) {
    if (ConfirmDialog(QStringLiteral("آیا ردیف انتخاب شده مکرر است؟\rدر صورت تأیید، شماره ردیف "
                                     "این تصویر با ردیف قبل از آن یکسان خواهد بود!"),
                      true) != TDialogAnswer::Yes)
      return;
    bi.row_duplicated.setText(QStringLiteral("M"));
  } else {
    if (ConfirmDialog(QStringLiteral("این ردیف قبلاً به صورت مکرر تعریف شده است!\rآیا می خواهید "
                                     "آن را از حالت مکرر خارج کنید؟"),
                      true) != TDialogAnswer::Yes)
      return;
    bi.row_duplicated.setText(QString());
  }
  RenumberAndShow();
}

void TfrmAddBook::btnDeletImageClick() {
  if (m_recording || m_session.PageList.empty())
    return;
  const int index = SelectedIndex();
  if (ConfirmDialog(QStringLiteral("آیا از حذف تصویر انتخاب شده اطمینان دارید؟"), true) !=
      TDialogAnswer::Yes)
    return;
  if (!QFile::remove(ProcessedFile(index))) {
    WarningDialog(QStringLiteral("امکان حذف فایل تصویر وجود ندارد!"));
    return;
  }
  QFile::remove(FingerprintFileName(ProcessedFile(index)));
  QFile::remove(ThumbnailFileName(ProcessedFile(index)));
  m_session.PageList.erase(m_session.PageList.begin() + index);
  if (m_session.PageList.empty()) {
    const QSignalBlocker blocker(sgPages);
    sgPages->clearContents();
    sgPages->setRowCount(1);
    ie1->Clear();
    lblRowInfo->clear();
    pnlStatus->clear();
    pnlStatus->setStyleSheet(QString());
    lblFileCount->setText(QStringLiteral("0"));
    return;
  }
  RenumberAndShow();
}

void TfrmAddBook::btnMissedRowsClick() {
  if (m_recording)
    return;
  m_missedRows->exec();
  if (m_missedRows->okClicked)
    RenumberAndShow();
}

void TfrmAddBook::btnCheckColorClick() {
  if (m_recording || m_session.PageList.empty())
    return;
  int changed = 0;
  int checked = 0;
  for (int i = 0; i < static_cast<int>(m_session.PageList.size()); ++i) {
    TBookInfo &bi = m_session.PageList[i];
    if (bi.colorIsOk)
      continue;
    ++checked;
    try {
      const TRgbImage page = LoadImageFile(ProcessedFile(i), m_ctx.pageMemoryBudget);
      bool isColored = false;
      int maxColor = 0;
      TImPro::GetColorDepth(page.view(), isColored, maxColor);
      if (!isColored)
        continue;
    } catch (const QuillonError &) {
      continue; // a page that cannot be read keeps its verdict
    }
    bi.colorIsOk = 1;
    bi.status = QualityStatusOf(bi.sizeIsOk, true, static_cast<TLightStatus>(bi.lightStatus),
                                static_cast<TBlurStatus>(bi.blurStatus));
    ++changed;
  }
  if (changed > 0) {
    InfoDialog(QStringLiteral("وضعیت رنگ ") + QString::number(changed) +
               QStringLiteral(" تصویر تغییر داده شد. "));
    ShowPages();
  } else {
    // Said in words, or the operator cannot tell a check that found nothing from none.
    InfoDialog(checked == 0 ? QStringLiteral("همه تصاویر این دفتر رنگی هستند.")
                            : QStringLiteral("بررسی مجدد رنگ ") + QString::number(checked) +
                                  QStringLiteral(" تصویر انجام شد و وضعیت هیچ تصویری تغییر نکرد."));
  }
}

void TfrmAddBook::NumberingBoxClicked(QCheckBox *box, bool &remembered) {
  if (m_session.PageList.empty()) {
    remembered = box->isChecked();
    return;
  }
  if (m_recording || ConfirmDialog(QStringLiteral("ایا مایل به تغییر ترتیب ردیف ها هستید؟"),
                                   false) != TDialogAnswer::Yes) {
    const QSignalBlocker blocker(box);
    box->setChecked(remembered);
    return;
  }
  remembered = box->isChecked();
  RenumberPages(m_session.PageList, m_session.MissedRowList, chkFirstPageIsZero->isChecked(),
                chkDoublePage->isChecked());
  if (box == chkDoublePage) {
    btnRowIsDuplicate->setEnabled(!box->isChecked());
    if (box->isChecked())
      for (TBookInfo &bi : m_session.PageList)
        bi.row_duplicated.setText(QString());
  }
  ShowPages();
}

void TfrmAddBook::cmbDuplicateChange(int index) {
  ImportBookDuplicated = index == 1 ? QStringLiteral("M") : QString();
  for (TBookInfo &bi : m_session.PageList)
    bi.book_duplicated.setText(ImportBookDuplicated);
}

void TfrmAddBook::btnSwapImageClick() {
  if (m_recording || m_session.PageList.empty())
    return;
  const int index = SelectedIndex();
  const int gridRow = index + 1;
  const TBookInfo &bi = m_session.PageList[index];
  m_swapImage->CopyCurrentImage(ProcessedFile(index));
  m_swapImage->page = {
      TSwapFrom::sfMemory,
      {BookKeyOf(m_ctx.office.code, bi), bi.page_number.text(), bi.row_duplicated.text()},
      index};
  m_swapImage->exec();
  LoadPageLooks();
  ShowPages();
  SelectRow(gridRow);
}

void TfrmAddBook::done(int result) {
  if (m_recording)
    return;
  if (ActionType != 1 && ConfirmDialog(QStringLiteral("آیا از فرم ایجاد دفتر خارج می شوید؟"),
                                       true) != TDialogAnswer::Yes)
    return;
  if (ActionType != 1)
    DiscardProcessedPages();
  QDialog::done(result);
}

void TfrmAddBook::DiscardProcessedPages() {
  const QString temp = std::exchange(m_batchFolder, {});
  QStringList kept;
  if (RemoveImportLeftovers(temp, m_session.PageList, &kept))
    return;
  WarningDialog(QStringLiteral("فولدر موقت این دفتر به دلیل وجود فایلهای دیگر در آن حذف نشد:\r") +
                LeftToRightText(QDir::toNativeSeparators(temp)) + QLatin1Char('\r') +
                LeftToRightText(kept.mid(0, 5).join(QStringLiteral("، "))));
}

bool TfrmAddBook::KeyAccepted() {
  if (m_recording)
    return false;
  const QString refusal =
      TBookImport::KeyRefusal(medtBookNo->text(), BookTypeLetter(cmbBookType->currentIndex()));
  if (!refusal.isEmpty()) {
    WarningDialog(refusal);
    // The focus goes where the refusal is mended.
    if (BookTypeLetter(cmbBookType->currentIndex()).isEmpty() &&
        TBookImport::KeyRefusal(medtBookNo->text(), QStringLiteral("N")).isEmpty())
      cmbBookType->setFocus();
    else {
      medtBookNo->setFocus();
      medtBookNo->selectAll();
    }
    return false;
  }
  medtBookNoExit();
  return true;
}

void TfrmAddBook::SelectFolder() {
  if (!KeyAccepted())
    return;
  const QString folder = QDir::cleanPath(
      ChooseFolder(this, QStringLiteral("فولدر محل تصاویر را انتخاب کنید"),
                   FieldStartFolder(edtPath->text(), m_lastFolder, m_ctx.config.IMPORT_PATH))
          .trimmed());
  if (folder.isEmpty() || folder == QLatin1String("."))
    return;
  TakeFolder(folder);
}

void TfrmAddBook::edtPathReturn() {
  const QString typed = edtPath->text().trimmed();
  if (typed.isEmpty() || !KeyAccepted())
    return;
  const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(typed));
  if (!QFileInfo(folder).isDir()) {
    WarningDialog(QStringLiteral("فولدر وارد شده وجود ندارد:\r") +
                  LeftToRightText(QDir::toNativeSeparators(folder)));
    edtPath->setFocus();
    return;
  }
  TakeFolder(QFileInfo(folder).absoluteFilePath());
}

void TfrmAddBook::TakeFolder(const QString &folder) {
  m_lastFolder = folder;
  QString &importPath = m_ctx.config.IMPORT_PATH;
  importPath = QFileInfo(folder).absolutePath();
  if (!importPath.endsWith(QLatin1Char('/')))
    importPath += QLatin1Char('/');
  SaveConfig(m_ctx.paths.INI_FN, m_ctx.config);
  edtPath->setText(folder);

  ImportBookNumber = medtBookNo->text();
  ImportBookDuplicated = cmbDuplicate->currentIndex() == 1 ? QStringLiteral("M") : QString();
  ImportBookType = BookTypeLetter(cmbBookType->currentIndex());
  TBookImport import(m_dm, m_ctx.office);
  DialogPrompts prompts;
  TScanResult scan;
  try {
    const bool scanned = import.ScanFolder(
        folder, {m_ctx.office.code, ImportBookNumber, ImportBookType, ImportBookDuplicated},
        chkFirstPageIsZero->isChecked(), chkDoublePage->isChecked(), m_session.MissedRowList,
        prompts, scan);
    prompts.Tell(scanned);
    if (!scanned)
      return;
  } catch (const QuillonError &e) {
    WarningDialog(e.message());
    return;
  }
  m_session.PageList = std::move(scan.pages);

  m_addBookConfirm->ShowBook(lblNotaryCode->text(), medtBookNo->text(),
                             static_cast<qsizetype>(m_session.PageList.size()), scan.cameraWarning,
                             scan.warningCaption);
  m_batchFolder = TempFolder();
  m_addBookConfirm->exec();
  if (!m_addBookConfirm->OkClicked) {
    // What the cancelled batch processed is of no use: the next run processes every page.
    DiscardProcessedPages();
    return;
  }
  for (QWidget *key : std::initializer_list<QWidget *>{cmbBookType, cmbDuplicate, medtBookNo})
    key->setEnabled(false);
  LoadPageLooks();
  ShowPages();
}

void TfrmAddBook::btnOkClick() {
  if (m_recording)
    return;
  const int n = static_cast<int>(m_session.PageList.size());
  if (n == 0 || sgPages->rowCount() != n) {
    WarningDialog(QStringLiteral("فایلی برای ورود به نرم افزار وجود ندارد!"));
    return;
  }
  const QString refusal = TBookRecorder::RecordRefusal(m_session.PageList);
  if (!refusal.isEmpty()) {
    WarningDialog(refusal);
    return;
  }
  TImportConfirmation summary = ImportConfirmation(m_ctx.office.code, ImportBookNumber,
                                                   m_session.PageList, m_session.MissedRowList);
  summary.repeats = static_cast<int>(m_repeats.Pairs(m_session.PageList).size());
  TfrmImportBookConfirm *confirm = m_importBookConfirm;
  confirm->ShowSummary(summary);
  confirm->exec();
  if (!confirm->okClicked)
    return;

  pbProcess->setRange(0, n);
  pbProcess->setValue(0);
  pbProcess->setVisible(true);
  // The window goes on while the book is recorded on the worker; nothing may change the
  // list then, nor close the dialog.
  m_recording = true;
  TRecordResult result;
  try {
    TBookRecorder recorder(m_dm, m_ctx.office);
    DialogPrompts prompts(m_worker, pbProcess);
    m_worker.Run(
        [&] { result = recorder.Record(m_session.PageList, m_session.MissedRowList, prompts); });
    prompts.Tell(result.ok);
  } catch (const std::exception &) {
    result.ok = false;
    WarningDialog(QStringLiteral("ورود این دفتر به نرم افزار با خطا مواجه شد!"));
  }
  m_recording = false;
  if (!result.ok)
    return;
  ActionType = 1;
  accept();
}

void TfrmAddBook::LoadPageLooks() {
  m_thumbnails.Clear();
  m_repeats.Load(m_session.PageList, TempFolder());
}

int TfrmAddBook::RepeatPartner(int index) const {
  return m_repeats.PartnerOf(m_session.PageList, index);
}

void TfrmAddBook::btnJumpRepeatClick() {
  if (m_session.PageList.empty())
    return;
  const int partner = RepeatPartner(SelectedIndex());
  if (partner >= 0)
    SelectRow(partner + 1);
}

void TfrmAddBook::btnDismissRepeatClick() {
  if (m_recording || m_session.PageList.empty())
    return;
  const int index = SelectedIndex();
  const int partner = RepeatPartner(index);
  if (partner < 0)
    return;
  m_repeats.Dismiss(m_session.PageList, index, partner);
  ShowPages();
  SelectRow(index + 1);
}
