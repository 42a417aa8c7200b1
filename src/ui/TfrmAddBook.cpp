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
#include "ui/ReviewGrid.h"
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
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {
constexpr int kThumbnailHeight = 40;

const QString kReviewKeys = QStringLiteral("F3 و Shift+F3: تصویر بعدی و قبلی نیازمند بررسی\n"
                                           "Delete: حذف تصویر، Ctrl+Z: بازگرداندن\n"
                                           "F2: جابجایی تصویر، F6: تکرار نیست، F5: نمایش کنار هم\n"
                                           "+ و -: بزرگنمایی، Home و End: اولین و آخرین تصویر\n"
                                           "Ctrl+Enter: ثبت دفتر");

// The status column draws its ball centred in the cell.
class StatusDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base class draws the background and the selection first. It gets an invalid index, so it
  // finds no text or icon in the model to draw under the ball.
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    QStyleOptionViewItem plain(option);
    plain.text.clear();
    QStyledItemDelegate::paint(painter, plain, QModelIndex());
    // A cell without a stored status leaves known false and gets no ball.
    bool known = false;
    const int status = index.data(Qt::UserRole).toInt(&known);
    if (!known || status < 1 || status > 3)
      return;
    // Status 1 to 3 maps to icons 0 to 2, so status 2 draws the yellow ball.
    const QPixmap &icon = StatusIcon(status - 1);
    QRect target(QPoint(), icon.size());
    target.moveCenter(option.rect.center());
    painter->drawPixmap(target.topLeft(), icon);
    // ShowPages stores this note only for a page that has a repeat partner, so its presence alone
    // decides on the mark.
    if (!index.data(kRepeatRole).toString().isEmpty())
      PaintRepeatMark(painter, option.rect);
  }
};

// Status 1 is green and 2 is yellow; any other value, 0 included, comes out red.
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
  // Made once and opened again with exec when needed, so what one use leaves in them is still
  // there at the next. FormShow therefore empties the missed rows for each new book.
  m_addBookConfirm = new TfrmAddBookConfirm(ctx, m_session, this);
  m_importBookConfirm = new TfrmImportBookConfirm(ctx.office, this);
  m_missedRows = new TfrmMissedRows(m_session, this);
  m_swapRows = new TfrmSwapRows(this);
  m_swapImage = new TfrmSwapImage(ctx, this, &m_session);
}

TfrmAddBook::~TfrmAddBook() = default;

void TfrmAddBook::BuildLayout() {
  auto *layout = new QHBoxLayout(this);
  // Both grow with the window: more thumbnails to a line, a larger page.
  layout->addLayout(BuildListColumn(), 2);
  layout->addLayout(BuildViewColumn(), 3);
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
  // Spaces are accepted beside digits, so an incomplete number can stand in the field;
  // medtBookNoExit looks for them when the field is left.
  medtBookNo->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9 ]{0,4}")), medtBookNo));
  medtBookNo->installEventFilter(this);
  cmbBookType = new QComboBox;
  cmbBookType->setObjectName(QStringLiteral("cmbBookType"));
  // Added in index order, because KeyAccepted and TakeFolder hand the chosen index to
  // BookTypeLetter to get the letter.
  for (int i = 0; i < BookTypeCount; ++i)
    cmbBookType->addItem(BookTypeItemText(i));
  cmbDuplicate = new QComboBox;
  cmbDuplicate->setObjectName(QStringLiteral("cmbDuplicate"));
  // The order counts: index 1, the "yes" entry, is what cmbDuplicateChange and TakeFolder turn
  // into the mark "M".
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
  sgPages->installEventFilter(this);
  return sgPages;
}

// The thumbnails first, the list of rows and files beside them.
QTabWidget *TfrmAddBook::BuildPageViews() {
  QTableWidget *list = BuildPageGrid(); // first: the event filter looks at it
  lvPages = new TReviewGrid;
  lvPages->setObjectName(QStringLiteral("lvPages"));
  lvPages->installEventFilter(this);
  tabPages = new QTabWidget;
  tabPages->setObjectName(QStringLiteral("tabPages"));
  tabPages->addTab(lvPages, QStringLiteral("تصاویر"));
  tabPages->addTab(list, QStringLiteral("فهرست"));
  tabPages->setToolTip(kReviewKeys);
  // What the grid shows stands beside its tabs, where it takes no line of its own.
  auto *viewChoice = new QWidget;
  auto *choices = new QHBoxLayout(viewChoice);
  choices->setContentsMargins(0, 0, 0, 2);
  choices->addWidget(new QLabel(QStringLiteral("نمایش:")));
  choices->addWidget(cmbFilter);
  choices->addWidget(cmbOrder);
  tabPages->setCornerWidget(viewChoice, Qt::TopLeftCorner);
  return tabPages;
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
  btnUndo = NamedButton("btnUndo", QStringLiteral("بازگرداندن"),
                        QStringLiteral("بازگرداندن آخرین تغییر فهرست (Ctrl+Z)"));
  btnUndo->setEnabled(false);
  btnCompare = NamedButton("btnCompare", QStringLiteral("کنار هم"),
                           QStringLiteral("نمایش این تصویر و تصویر تکرار آن کنار هم (F5)"));
  btnCompare->setCheckable(true);
  btnDeletImage->setToolTip(QStringLiteral("حذف این تصویر از دفتر (Delete)"));
  btnDismissRepeat->setToolTip(QStringLiteral("این دو تصویر صفحات متفاوتی هستند (F6)"));
  cmbFilter = new QComboBox;
  cmbFilter->setObjectName(QStringLiteral("cmbFilter"));
  // In the order of `TReviewFilter` and `TReviewOrder`.
  cmbFilter->addItems({QStringLiteral("همه تصاویر"), QStringLiteral("فقط نامناسب"),
                       QStringLiteral("فقط قابل قبول"), QStringLiteral("فقط تکراری")});
  cmbFilter->setToolTip(QStringLiteral("تصاویری که در جدول تصاویر دیده می شوند"));
  cmbOrder = new QComboBox;
  cmbOrder->setObjectName(QStringLiteral("cmbOrder"));
  cmbOrder->addItems({QStringLiteral("به ترتیب ردیف"), QStringLiteral("کم نورترین اول"),
                      QStringLiteral("مات ترین اول"), QStringLiteral("کوچکترین اول")});
  cmbOrder->setToolTip(QStringLiteral("ترتیب نمایش تصاویر؛ شماره ردیف ها تغییر نمی کند"));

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
  repeatTools->addWidget(btnCompare);
  repeatTools->addWidget(btnUndo);
  repeatTools->addStretch();
  lblReviewNote = NamedLabel("lblReviewNote");
  lblReviewNote->setWordWrap(true);
  lblReviewNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lblFileCount = NamedLabel("lblFileCount");
  auto *countLine = new QHBoxLayout;
  countLine->addWidget(new QLabel(QStringLiteral("تعداد تصاویر:")));
  countLine->addWidget(lblFileCount);
  countLine->addSpacing(12);
  countLine->addWidget(lblReviewNote, 1);
  auto *listColumn = new QVBoxLayout;
  listColumn->addLayout(BuildKeyFields());
  listColumn->addLayout(sortTools);
  listColumn->addLayout(listTools);
  listColumn->addWidget(BuildPageViews(), 1);
  listColumn->addLayout(countLine);
  listColumn->addLayout(pageTools);
  listColumn->addLayout(repeatTools);
  return listColumn;
}

// The page on display with its verdict, the view's tools and the closing buttons.
QLayout *TfrmAddBook::BuildViewColumn() {
  btnSwapImage = NamedButton("btnSwapImage", QStringLiteral("جابجایی این تصویر"));
  btnSwapImage->setToolTip(QStringLiteral("جابجایی تصویر این صفحه با تصویری تازه (F2)"));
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
  ie1->SetKeepsZoom(true);
  ie1->installEventFilter(this);
  ie2 = new TImageView;
  ie2->setObjectName(QStringLiteral("ie2"));
  ie2->setVisible(false);
  auto *views = new QHBoxLayout;
  views->addWidget(ie1, 1);
  views->addWidget(ie2, 1);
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
  viewColumn->addLayout(views, 1);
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
              SelectIndex(row);
          });
  connect(lvPages, &TReviewGrid::currentPageChanged, this, &TfrmAddBook::SelectIndex);
  // The view's filter and order change what the grid shows, never the book's rows.
  for (QComboBox *view : {cmbFilter, cmbOrder})
    connect(view, &QComboBox::currentIndexChanged, this, [this] { ShowPages(); });
  connect(btnUndo, &QPushButton::clicked, this, &TfrmAddBook::btnUndoClick);
  connect(btnCompare, &QPushButton::toggled, this, [this] { ShowPartner(); });
  for (const QKeySequence &keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
    connect(new QShortcut(keys, this), &QShortcut::activated, this, &TfrmAddBook::btnOkClick);
  // A shortcut, unlike a key press, finds Ctrl+Z under a Persian keyboard layout too;
  // only in the review, so that the key fields keep their own undo.
  for (QWidget *review : std::initializer_list<QWidget *>{tabPages, ie1}) {
    auto *undo = new QShortcut(QKeySequence::Undo, review);
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undo, &QShortcut::activated, this, &TfrmAddBook::btnUndoClick);
  }
  auto sortThen = [this](void (*sort)(TPageList &)) {
    return [this, sort] {
      if (!Busy())
        Apply(m_session.Sort(sort));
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
  // A spontaneous show event comes from the window system, for example when a minimised window is
  // restored. Resetting then would throw away the pages being worked on.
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
  m_thumbnails.Clear();
  m_current = -1;
  lvPages->clear();
  ie2->Clear();
  ie2->setVisible(false);
  lblReviewNote->clear();
  btnUndo->setEnabled(false);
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
  m_session.FirstPageIsZero = true;
  m_session.DoubleSided = false;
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
  } else if ((watched == sgPages || watched == lvPages || watched == ie1) &&
             event->type() == QEvent::KeyPress) {
    if (ReviewKey(static_cast<QKeyEvent *>(event)))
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

// Writes the normalised number back into the field. If a space is still left in it, the number is
// not complete, and the focus returns to the field.
void TfrmAddBook::medtBookNoExit() {
  const QString padded = TBookImport::NormalizeBookNumber(medtBookNo->text());
  medtBookNo->setText(padded);
  if (padded.contains(QLatin1Char(' ')))
    medtBookNo->setFocus();
}

// The first page supplies the key for the folder, as the pages of a session belong to one book. An
// empty list has no key and gives an empty path.
QString TfrmAddBook::TempFolder() const {
  if (m_session.PageList.empty())
    return {};
  return BookKeyOf(m_ctx.office.code, m_session.PageList.front())
      .TempFolderPath(m_ctx.office.save_path);
}

// The index has to lie inside PageList; it is not checked here. The name comes from the list
// entry, so the path can no longer be asked for once the entry is erased.
QString TfrmAddBook::ProcessedFile(int index) const {
  return TempFolder() + QLatin1Char('/') + m_session.PageList[index].file_name.text();
}

bool TfrmAddBook::Busy() const {
  return m_recording || m_worker.Running();
}

int TfrmAddBook::SelectedGridRow() const {
  return SelectedIndex() + 1;
}

int TfrmAddBook::SelectedIndex() const {
  return m_session.Valid(m_current) ? m_current : 0;
}

TReviewFilter TfrmAddBook::Filter() const {
  return static_cast<TReviewFilter>(std::max(0, cmbFilter->currentIndex()));
}

TReviewOrder TfrmAddBook::Order() const {
  return static_cast<TReviewOrder>(std::max(0, cmbOrder->currentIndex()));
}

void TfrmAddBook::ShowPages() {
  ShowPagesAt(m_current);
}

void TfrmAddBook::ShowPagesAt(int select) {
  m_session.SetFolder(TempFolder());
  {
    // The numbering boxes say what the book is numbered by, also after an undo.
    const QSignalBlocker zero(chkFirstPageIsZero);
    const QSignalBlocker twoRows(chkDoublePage);
    chkFirstPageIsZero->setChecked(m_session.FirstPageIsZero);
    chkDoublePage->setChecked(m_session.DoubleSided);
    ZeroCheckBox = m_session.FirstPageIsZero;
    DoublePageCheckBox = m_session.DoubleSided;
    btnRowIsDuplicate->setEnabled(!m_session.DoubleSided);
  }
  btnUndo->setEnabled(m_session.CanUndo());
  const int n = m_session.Count();
  if (n == 0) {
    ClearReview();
    return;
  }
  const bool doublePage = m_session.DoubleSided;
  sgPages->setColumnWidth(0, doublePage ? 70 : 35);
  {
    const QSignalBlocker blocker(sgPages);
    sgPages->clearContents();
    sgPages->setRowCount(n);
    const std::vector<int> partners = m_session.Repeats.Partners(m_session.PageList);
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
  lvPages->SetPages(m_session, m_session.Shown(Filter(), Order()), m_thumbnails);
  int32_t good = 0, acceptable = 0, unsuitable = 0;
  CountPagesByQuality(m_session.PageList, good, acceptable, unsuitable);
  lblGood->setText(QStringLiteral(" خوب ") + QString::number(good));
  lblNotBad->setText(QStringLiteral(" قابل قبول ") + QString::number(acceptable));
  lblBad->setText(QStringLiteral(" نامناسب ") + QString::number(unsuitable));
  lblFileCount->setText(QString::number(n));
  sgPages->viewport()->update();
  m_current = -1;
  SelectIndex(m_session.Valid(select) ? select : 0);
}

void TfrmAddBook::ClearReview() {
  {
    const QSignalBlocker blocker(sgPages);
    sgPages->clearContents();
    sgPages->setRowCount(1);
  }
  lvPages->clear();
  m_current = -1;
  ie1->Clear();
  ie2->Clear();
  ie2->setVisible(false);
  lblRowInfo->clear();
  pnlStatus->clear();
  pnlStatus->setStyleSheet(QString());
  lblFileCount->setText(QStringLiteral("0"));
  btnJumpRepeat->setEnabled(false);
  btnDismissRepeat->setEnabled(false);
}

void TfrmAddBook::SelectRow(int gridRow) {
  SelectIndex(gridRow - 1);
}

void TfrmAddBook::SelectIndex(int index) {
  if (!m_session.Valid(index))
    return;
  m_current = index;
  {
    const QSignalBlocker blocker(sgPages);
    sgPages->setCurrentCell(index, 0);
  }
  lvPages->SelectPage(index);
  sgPagesClick();
}

void TfrmAddBook::sgPagesClick() {
  const int index = m_current;
  if (!m_session.Valid(index))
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
  ShowPartner();
}

// Beside the page, the one it seems to repeat, while the operator compares them.
void TfrmAddBook::ShowPartner() {
  const int partner = RepeatPartner(m_current);
  const bool side = btnCompare->isChecked() && partner >= 0;
  if (side && !ie2->LoadFile(ProcessedFile(partner)))
    ie2->Clear();
  ie2->setVisible(side);
}

void TfrmAddBook::Apply(const TSessionEdit &edit) {
  if (!edit.message.isEmpty())
    WarningDialog(edit.message);
  if (edit.ok)
    ShowPagesAt(edit.select);
  btnUndo->setEnabled(m_session.CanUndo());
}

void TfrmAddBook::btnMoveUpClick() {
  if (!Busy())
    Apply(m_session.MoveUp(SelectedIndex()));
}

void TfrmAddBook::btnMoveDownClick() {
  if (!Busy())
    Apply(m_session.MoveDown(SelectedIndex()));
}

void TfrmAddBook::btnMoveNClick() {
  if (Busy() || m_session.Count() < 2)
    return;
  const int index = SelectedIndex();
  m_swapRows->exec();
  if (!m_swapRows->OkClicked)
    return;
  Apply(m_session.MoveBy(index, m_swapRows->rowCount(), m_swapRows->moveTypeIndex() == 0));
}

void TfrmAddBook::sgPagesDragDrop(int from, int to) {
  if (!Busy())
    Apply(m_session.Move(from - 1, to - 1));
}

void TfrmAddBook::btnRowIsDuplicateClick() {
  if (Busy() || m_session.PageList.empty())
    return;
  const int index = SelectedIndex();
  const bool marked = !m_session.PageList[index].row_duplicated.isEmpty();
  if (!marked) {
    if (ConfirmDialog(QStringLiteral("آیا ردیف انتخاب شده مکرر است؟\rدر صورت تأیید، شماره ردیف "
                                     "این تصویر با ردیف قبل از آن یکسان خواهد بود!"),
                      true) != TDialogAnswer::Yes)
      return;
  } else {
    if (ConfirmDialog(QStringLiteral("این ردیف قبلاً به صورت مکرر تعریف شده است!\rآیا می خواهید "
                                     "آن را از حالت مکرر خارج کنید؟"),
                      true) != TDialogAnswer::Yes)
      return;
  }
  Apply(m_session.SetRowRepeated(index, !marked));
}

// Without a question: the page and its files come back with Ctrl+Z until the book is
// recorded or the dialog is left.
void TfrmAddBook::btnDeletImageClick() {
  if (Busy() || m_session.PageList.empty())
    return;
  const int index = SelectedIndex();
  const TBookInfo &bi = m_session.PageList[index];
  const QString note = QStringLiteral("تصویر ردیف ") + PageRowLabel(bi) + QStringLiteral(" (") +
                       bi.file_name.text() +
                       QStringLiteral(") حذف شد؛ برای بازگرداندن Ctrl+Z را بزنید.");
  const TSessionEdit edit = m_session.DeletePage(index);
  Apply(edit);
  if (edit.ok)
    lblReviewNote->setText(note);
}

void TfrmAddBook::btnUndoClick() {
  if (Busy() || !m_session.CanUndo())
    return;
  Apply(m_session.Undo());
  lblReviewNote->setText(QStringLiteral("آخرین تغییر برگردانده شد."));
}

void TfrmAddBook::btnMissedRowsClick() {
  if (Busy())
    return;
  m_session.BeforeMissedRows();
  m_missedRows->exec();
  Apply(m_session.MissedRowsTaken(m_missedRows->okClicked, SelectedIndex()));
}

void TfrmAddBook::btnCheckColorClick() {
  if (Busy() || m_session.PageList.empty())
    return;
  int changed = 0;
  // Only the pages the colour check judged not colour are looked at again.
  int checked = 0;
  for (const TBookInfo &bi : m_session.PageList)
    checked += bi.colorIsOk ? 0 : 1;
  const size_t budget = m_ctx.pageMemoryBudget;
  setCursor(Qt::WaitCursor);
  try {
    m_worker.Run([this, &changed, budget] { changed = m_session.RecheckColour(budget); });
  } catch (const std::exception &) {
    changed = 0; // the pages keep the verdicts they had
  }
  unsetCursor();
  if (changed > 0) {
    InfoDialog(TImportSession::ColourRecheckText(changed));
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
    m_session.FirstPageIsZero = chkFirstPageIsZero->isChecked();
    m_session.DoubleSided = chkDoublePage->isChecked();
    return;
  }
  if (Busy() || ConfirmDialog(QStringLiteral("ایا مایل به تغییر ترتیب ردیف ها هستید؟"), false) !=
                    TDialogAnswer::Yes) {
    const QSignalBlocker blocker(box);
    box->setChecked(remembered);
    return;
  }
  Apply(m_session.SetNumbering(chkFirstPageIsZero->isChecked(), chkDoublePage->isChecked(),
                               SelectedIndex()));
}

void TfrmAddBook::cmbDuplicateChange(int index) {
  ImportBookDuplicated = index == 1 ? QStringLiteral("M") : QString();
  m_session.SetBookDuplicated(ImportBookDuplicated);
}

void TfrmAddBook::btnSwapImageClick() {
  if (Busy() || m_session.PageList.empty())
    return;
  const int index = SelectedIndex();
  const TBookInfo &bi = m_session.PageList[index];
  m_swapImage->CopyCurrentImage(ProcessedFile(index));
  m_swapImage->page = {
      TSwapFrom::sfMemory,
      {BookKeyOf(m_ctx.office.code, bi), bi.page_number.text(), bi.row_duplicated.text()},
      index};
  QWidget *working = focusWidget();
  m_swapImage->exec();
  LoadPageLooks();
  ShowPagesAt(index);
  if (working)
    working->setFocus(); // the operator goes on where they were
}

void TfrmAddBook::NextNeedingAttention(bool forward) {
  const int next = m_session.NextNeedingAttention(lvPages->ShownPages(), m_current, forward);
  if (next >= 0)
    SelectIndex(next);
  else if (!m_session.PageList.empty())
    lblReviewNote->setText(QStringLiteral("صفحه دیگری نیاز به بررسی ندارد."));
}

// Home and End go to the first and last page the grid shows, in its order.
void TfrmAddBook::SelectEnd(bool last) {
  const std::vector<int> shown = lvPages->ShownPages();
  if (!shown.empty())
    SelectIndex(last ? shown.back() : shown.front());
  else if (!m_session.PageList.empty())
    SelectIndex(last ? m_session.Count() - 1 : 0);
}

// The review's keys, wherever in the review the focus is.
bool TfrmAddBook::ReviewKey(QKeyEvent *key) {
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  const bool control = modifiers & Qt::ControlModifier;
  switch (key->key()) {
  case Qt::Key_Delete: btnDeletImageClick(); return true;
  case Qt::Key_F2: btnSwapImageClick(); return true;
  case Qt::Key_F3: NextNeedingAttention(!(modifiers & Qt::ShiftModifier)); return true;
  case Qt::Key_F5: btnCompare->toggle(); return true;
  case Qt::Key_F6: btnDismissRepeatClick(); return true;
  case Qt::Key_Plus:
  case Qt::Key_Equal: ie1->SetZoom(ie1->Zoom() + 10); return true;
  case Qt::Key_Minus: ie1->SetZoom(ie1->Zoom() - 10); return true;
  case Qt::Key_Home: SelectEnd(false); return true;
  case Qt::Key_End: SelectEnd(true); return true;
  case Qt::Key_Z:
    if (!control)
      return false;
    btnUndoClick();
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // Plain Enter in the review records nothing: the book goes on with Ctrl+Enter.
    if (control)
      btnOkClick();
    return true;
  default: return false;
  }
}

void TfrmAddBook::done(int result) {
  if (Busy())
    return;
  if (ActionType != 1 && ConfirmDialog(QStringLiteral("آیا از فرم ایجاد دفتر خارج می شوید؟"),
                                       true) != TDialogAnswer::Yes)
    return;
  m_session.DiscardSetAside();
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
  // An empty path means that no folder was chosen, and "." would stand for the program's current
  // folder, so both are ignored.
  if (folder.isEmpty() || folder == QLatin1String("."))
    return;
  TakeFolder(folder);
}

void TfrmAddBook::edtPathReturn() {
  const QString typed = edtPath->text().trimmed();
  // The empty test comes first, so Enter in an empty field does nothing and brings up no message
  // about the book number.
  if (typed.isEmpty() || !KeyAccepted())
    return;
  const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(typed));
  if (!QFileInfo(folder).isDir()) {
    WarningDialog(QStringLiteral("فولدر وارد شده وجود ندارد:\r") +
                  LeftToRightText(QDir::toNativeSeparators(folder)));
    edtPath->setFocus();
    return;
  }
  // A typed path may be relative. It is made absolute because it is remembered and its parent
  // folder is saved in the settings.
  TakeFolder(QFileInfo(folder).absoluteFilePath());
}

void TfrmAddBook::TakeFolder(const QString &folder) {
  m_lastFolder = folder;
  QString &importPath = m_ctx.config.IMPORT_PATH;
  importPath = QFileInfo(folder).absolutePath();
  if (!importPath.endsWith(QLatin1Char('/')))
    importPath += QLatin1Char('/');
  if (QString unsaved; !SaveConfig(m_ctx.paths.INI_FN, m_ctx.config, &unsaved))
    WarningDialog(unsaved);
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
  m_session.Start(std::move(scan.pages));
  m_session.FirstPageIsZero = chkFirstPageIsZero->isChecked();
  m_session.DoubleSided = chkDoublePage->isChecked();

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
  ShowPagesAt(0);
  // The review is worked from the keyboard: the grid has the keys.
  lvPages->setFocus();
}

void TfrmAddBook::btnOkClick() {
  if (Busy())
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
  summary.repeats = static_cast<int>(m_session.Repeats.Pairs(m_session.PageList).size());
  TfrmImportBookConfirm *confirm = m_importBookConfirm;
  confirm->ShowSummary(summary);
  confirm->exec();
  if (!confirm->okClicked)
    return;

  // The pages deleted in the review go for good now; undo ends with the review.
  m_session.DiscardSetAside();
  btnUndo->setEnabled(m_session.CanUndo());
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
  m_session.SetFolder(TempFolder());
  m_session.LoadLooks();
}

int TfrmAddBook::RepeatPartner(int index) const {
  return m_session.PartnerOf(index);
}

void TfrmAddBook::btnJumpRepeatClick() {
  if (m_session.PageList.empty())
    return;
  const int partner = RepeatPartner(SelectedIndex());
  if (partner >= 0)
    SelectIndex(partner);
}

void TfrmAddBook::btnDismissRepeatClick() {
  if (!Busy() && !m_session.PageList.empty())
    Apply(m_session.DismissRepeat(SelectedIndex()));
}
