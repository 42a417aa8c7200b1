#include "ui/TfrmMain.h"
#include "ui/NamedWidgets.h"

#include "catalogue/ArchiveLayout.h"
#include "catalogue/PageDescription.h"
#include "catalogue/TBookRemoval.h"
#include "catalogue/TFixity.h"
#include "catalogue/TdmNotary.h"
#include "core/AppConfig.h"
#include "core/DataFolder.h"
#include "core/KavoGlobal.h"
#include "core/Keys.h"
#include "core/QuillonError.h"
#include "imaging/PageBudget.h"
#include "ui/AppContext.h"
#include "ui/CustomDialogs.h"
#include "ui/DocumentOpener.h"
#include "ui/ElidedLabel.h"
#include "ui/GridModels.h"
#include "ui/PathText.h"
#include "ui/TImageView.h"
#include "ui/TfrmAbout.h"
#include "ui/TfrmAddBook.h"
#include "ui/TfrmAudit.h"
#include "ui/TfrmBackupOptions.h"
#include "ui/TfrmBookHistory.h"
#include "ui/TfrmChangeHistory.h"
#include "ui/TfrmDashboard.h"
#include "ui/TfrmEditZipFile.h"
#include "ui/TfrmExport.h"
#include "ui/TfrmExportQC.h"
#include "ui/TfrmNotaryInfo.h"
#include "ui/TfrmNotaryList.h"
#include "ui/TfrmSwapImage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The size is in pixels, not points, so the text does not grow with the screen's DPI setting while
// the columns and panels around it have fixed pixel sizes.
QFont PixelFont(int pixels, bool bold = false) {
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

QPixmap Ball(const QColor &color) {
  QPixmap pixmap(16, 16);
  // A new pixmap has undefined content, so it is made transparent before the circle is drawn;
  // otherwise the corners could show garbage.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(color);
  p.setPen(color.darker(140));
  // A circle of 12 pixels starting at 2 leaves a 2-pixel margin on each side of the 16-pixel
  // square, room enough for the outline and its smoothing.
  p.drawEllipse(2, 2, 12, 12);
  return pixmap;
}

// An empty text together with a red part of 0 removes the style, so the panel returns to its
// normal background. A line with text is coloured even when its red part is 0, so a green such as
// 0, 170, 0 works.
void ShowVerdict(QLabel *panel, const TVerdictLine &line) {
  panel->setText(line.text);
  panel->setStyleSheet(line.text.isEmpty() && line.red == 0
                           ? QString()
                           : QStringLiteral("background-color: rgb(%1, %2, %3);")
                                 .arg(line.red)
                                 .arg(line.green)
                                 .arg(line.blue));
}

// The view does not take ownership of the model. Selection is by whole single rows, which lets the
// rest of the window treat the current index simply as a row number.
QTableView *Grid(const char *name, QAbstractItemModel *model) {
  auto *grid = new QTableView;
  grid->setObjectName(QLatin1String(name));
  grid->setModel(model);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->setFont(PixelFont(16));
  grid->horizontalHeader()->setFont(PixelFont(11, true));
  grid->horizontalHeader()->setStretchLastSection(true);
  return grid;
}
} // namespace

TfrmMain::TfrmMain(TAppContext &ctx, QWidget *parent)
    : QMainWindow(parent), m_ctx(ctx), m_dm(ctx.dm) {
  setObjectName(QStringLiteral("frmMain"));
  setLayoutDirection(Qt::RightToLeft);
  setWindowTitle(QStringLiteral("Quillon"));
  Terminate = [this] { QCoreApplication::exit(0); };
  BuildLayout();
  BuildShortcuts();
  m_notaryInfo = new TfrmNotaryInfo(this);
  m_notaryList = new TfrmNotaryList(m_dm, *m_notaryInfo, m_ctx.office, this);
  m_about = new TfrmAbout(this);
  m_changeHistory = new TfrmChangeHistory(this);
  m_backupOptions = new TfrmBackupOptions(m_dm, m_ctx.paths, this);
  m_dashboard = new TfrmDashboard(m_dm, m_ctx.office, this);
  m_export = new TfrmExport(m_ctx, this);
  m_exportQC = new TfrmExportQC(m_ctx.office, m_dm.keys(), this);
  m_exportQC->UseCatalogue(&m_dm);
  m_editZipFile = new TfrmEditZipFile(m_dm.keys(), this);
  m_editZipFile->UseCatalogue(&m_dm);
  m_editZipFile->PrefillFrom(&m_ctx.office);
  m_addBook = new TfrmAddBook(m_ctx, this);
  m_swapImage = new TfrmSwapImage(m_ctx, this);
  m_audit = new TfrmAudit(m_dm, this);
  m_bookHistory = new TfrmBookHistory(m_dm, this);
  connect(ppmExport->actions().first(), &QAction::triggered, m_editZipFile, &QDialog::exec);
}

TfrmMain::~TfrmMain() = default;

bool TfrmMain::CreateStep() {
  QDir().mkpath(m_ctx.paths.DB_BACKUP_PATH);
  MakeFolderPrivate(m_ctx.paths.DB_BACKUP_PATH);
  AddedBooklets = 0;
  if (const QString refusal = TKeys::FileRefusal(m_ctx.paths.DATA_PATH); !refusal.isEmpty()) {
    PlainMessage(refusal);
    WarningDialog(QStringLiteral("امکان اجرای برنامه وجود ندارد!"));
    return false;
  }
  if (!m_dm.OpenDatabase(m_ctx.paths.MAIN_DB_FN)) {
    PlainMessage(m_dm.lastError());
    WarningDialog(QStringLiteral("امکان اجرای برنامه وجود ندارد!"));
    return false;
  }
  m_ctx.config = LoadConfig(m_ctx.paths.INI_FN);
  sbOrganisation->setText(m_ctx.config.organisationName);
  m_ctx.pageMemoryBudget = ReadPageMemoryBudget(m_ctx.paths.INI_FN);
  m_exportQC->LimitPageMemory(m_ctx.pageMemoryBudget);
  return true;
}

// BuildMenus needs the book grid from BuildOfficeColumn, and ConnectControls needs the widgets and
// grids of both columns, so these calls come after the parts are built.
void TfrmMain::BuildLayout() {
  auto *central = new QWidget;
  auto *mainLayout = new QHBoxLayout(central);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  // In a right-to-left window the first widget added lands on the right. The stretch of 1 on the
  // image area gives it all the extra width when the window grows.
  mainLayout->addWidget(BuildOfficeColumn());
  mainLayout->addWidget(BuildImageArea(), 1);
  setCentralWidget(central);
  BuildStatusBar();
  BuildMenus();
  ConnectControls();
}

// The office box with its code, name and folder, and the button choosing another office.
QFrame *TfrmMain::BuildOfficeBox() {
  auto *officeBox = new QFrame;
  officeBox->setFrameShape(QFrame::StyledPanel);
  auto *officeLayout = new QGridLayout(officeBox);
  lblNotaryCode = new QLabel;
  lblNotaryCode->setObjectName(QStringLiteral("lblNotaryCode"));
  lblNotaryCode->setFont(PixelFont(16, true));
  lblNotaryCode->setAlignment(Qt::AlignCenter);
  // A label does not paint its own background by default; without this the role set on the next
  // line would have no visible effect.
  lblNotaryCode->setAutoFillBackground(true);
  lblNotaryCode->setBackgroundRole(QPalette::ToolTipBase);
  // A name of up to 50 characters may not fit the column: it ends in "…" instead.
  lblNotaryName = new TElidedLabel;
  lblNotaryName->setObjectName(QStringLiteral("lblNotaryName"));
  lblNotaryName->setFont(PixelFont(12, true));
  lblFolder = new QLabel;
  lblFolder->setObjectName(QStringLiteral("lblFolder"));
  lblFolder->setFont(PixelFont(13));
  lblFolder->setWordWrap(true);
  btnConfig =
      NamedButton("btnConfig", QStringLiteral("انتخاب "),
                  QStringLiteral("دفتر خانه دیگری را انتخاب کنید تا اطلاعات آن بارگذاری شود"));
  officeLayout->addWidget(new QLabel(QStringLiteral("کد دفترخانه:")), 0, 0);
  officeLayout->addWidget(lblNotaryCode, 0, 1);
  officeLayout->addWidget(btnConfig, 0, 2);
  officeLayout->addWidget(new QLabel(QStringLiteral("نام دفترخانه:")), 1, 0);
  // Spans columns 1 and 2, so the name may also use the width below the button.
  officeLayout->addWidget(lblNotaryName, 1, 1, 1, 2);
  officeLayout->addWidget(new QLabel(QStringLiteral("مسیر تصاویر:")), 2, 0);
  officeLayout->addWidget(lblFolder, 2, 1, 1, 2);
  return officeBox;
}

QLayout *TfrmMain::BuildActions() {
  btnAddNotary = NamedButton("btnAddNotary", QStringLiteral("دفتر جدید"),
                             QStringLiteral("ورود دفتر جدید به نرم افزار- فایل های تصویری مربوط به "
                                            "صفحات دفتر باید قبلاً آماده شده باشد"));
  btnDeleteNotary = NamedButton("btnDeleteNotary", QStringLiteral("حذف دفتر"),
                                QStringLiteral("حذف دفتر در حال نمایش"));
  btnDashboard = NamedButton("btnDashboard", QStringLiteral("گزارش"),
                             QStringLiteral("آمار تعداد دفاتر و صفحات وارد شده  به نرم افزار"));
  btnExport =
      NamedButton("btnExport", QStringLiteral("ساخت فایلهای ارسال"),
                  QStringLiteral("فایل نهایی مربوط به دفاتری که تصویر برداری آنها تمام شده و "
                                 "مورد تأیید است، برای ارسال به سازمان ساخته می شود"));
  btnExportQC =
      NamedButton("btnExportQC", QStringLiteral("بررسی فایلهای ارسال"),
                  QStringLiteral("فولدر حاوی فایلهای ارسال را گرفته و گزارش صحت فایلها و آمار "
                                 "تعدادی آنها را ارائه می کند"));
  // Narrow, but with a caption that says what it opens.
  btnEditExportFile = NamedButton("btnEditExportFile", QStringLiteral("ویرایش"),
                                  QStringLiteral("ویرایش فایل ارسال"));
  btnBackup = NamedButton("btnBackup", QStringLiteral("تهیه پشتیبان"),
                          QStringLiteral("یک نسخه پشتیبان از داده های برنامه تهیه شده و در شاخه "
                                         "DB_BACKUPS در مسیر نصب ذخیره می شود"));
  // Also in the book list's menu; a button, so that it is found without a right-click.
  btnAudit = NamedButton("btnAudit", QStringLiteral("بررسی سلامت"),
                         QStringLiteral("بررسی سلامت فایلهای دفاتر این دفترخانه"));
  auto *actions = new QGridLayout;
  actions->addWidget(btnAddNotary, 0, 0);
  actions->addWidget(btnDeleteNotary, 0, 1);
  actions->addWidget(btnDashboard, 0, 2);
  auto *exportRow = new QHBoxLayout;
  exportRow->addWidget(btnExport);
  exportRow->addWidget(btnExportQC);
  exportRow->addWidget(btnEditExportFile);
  actions->addLayout(exportRow, 1, 0, 1, 3);
  actions->addWidget(btnBackup, 2, 0, 1, 2);
  actions->addWidget(btnAudit, 2, 2);
  return actions;
}

// The right-hand column: office box, actions, book and page lists.
QWidget *TfrmMain::BuildOfficeColumn() {
  lblFolderCount = new QLabel(QStringLiteral("0"));
  lblFolderCount->setObjectName(QStringLiteral("lblFolderCount"));
  lblFileCount = new QLabel(QStringLiteral("0"));
  lblFileCount->setObjectName(QStringLiteral("lblFileCount"));
  m_bookModel = new BookListModel(this);
  m_pageModel = new PageListModel(this);
  dbgBook = Grid("dbgBook", m_bookModel);
  dbgBook->setItemDelegate(
      new StatusCellDelegate(BookListModel::Exported, Qt::white, true, dbgBook));
  // The type's name ("A - اتومبیل-عادی") takes the room the number and the icon leave.
  QHeaderView *bookHeader = dbgBook->horizontalHeader();
  bookHeader->setStretchLastSection(false);
  bookHeader->setSectionResizeMode(BookListModel::BookType, QHeaderView::Stretch);
  dbgBook->setColumnWidth(BookListModel::BookNumber, 75);
  dbgBook->setColumnWidth(BookListModel::Exported, 55);
  dbgBook->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  dbgBook->setTextElideMode(Qt::ElideRight);
  dbgPage = Grid("dbgPage", m_pageModel);
  dbgPage->setItemDelegate(
      new StatusCellDelegate(PageListModel::Quality, QColor(236, 114, 65), false, dbgPage));
  pnlRowInfo = new QLabel;
  pnlRowInfo->setObjectName(QStringLiteral("pnlRowInfo"));
  pnlRowInfo->setFont(PixelFont(15, true));
  pnlRowInfo->setAlignment(Qt::AlignCenter);
  pnlRowInfo->setFrameShape(QFrame::StyledPanel);

  auto heading = [](const QString &text, QLabel *count) {
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(text));
    row->addWidget(count);
    row->addStretch();
    return row;
  };
  auto *right = new QWidget;
  right->setFixedWidth(365);
  auto *rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(4, 4, 4, 4);
  rightLayout->addWidget(BuildOfficeBox());
  rightLayout->addLayout(BuildActions());
  rightLayout->addLayout(heading(QStringLiteral("تعداد دفاتر اسکن شده:"), lblFolderCount));
  rightLayout->addWidget(dbgBook, 1);
  rightLayout->addLayout(heading(QStringLiteral("فایل های این دفتر:"), lblFileCount));
  rightLayout->addWidget(dbgPage, 2);
  rightLayout->addWidget(pnlRowInfo);
  return right;
}

// The left-hand area: toolbar, image view, verdict line with legend.
QWidget *TfrmMain::BuildImageArea() {
  ieMain = new TImageView;
  ieMain->setObjectName(QStringLiteral("ieMain"));
  // The label is given the image view, so the view has to be created first.
  lblZoom = ZoomLabel("lblZoom", ieMain);
  btn1 = NamedButton("btn1", QStringLiteral("+"), QStringLiteral("بزرگتر"));
  btn2 = NamedButton("btn2", QStringLiteral("-"), QStringLiteral("کوچکتر"));
  btn3 = NamedButton("btn3", QStringLiteral("%"), QStringLiteral("اندازه واقعی"));
  btn4 = NamedButton("btn4", QStringLiteral("↕"), QStringLiteral("تمام طول"));
  btn5 = NamedButton("btn5", QStringLiteral("↔"), QStringLiteral("تمام عرض"));
  btnSwapImage = NamedButton("btnSwapImage", QStringLiteral("جابجایی این تصویر"),
                             QStringLiteral("تصویر در حال نمایش را با تصویر دیگری جایگزین کنید"));
  btnChangeHistory = NamedButton("btnChangeHistory", QStringLiteral("تغییرات این نسخه"));
  btnHelp = NamedButton("btnHelp", QStringLiteral("راهنما"));
  btnAbout = NamedButton("btnAbout", QStringLiteral("درباره..."));
  auto *toolbar = new QHBoxLayout;
  for (QPushButton *b : {btn1, btn2, btn3, btn4, btn5})
    toolbar->addWidget(b);
  toolbar->addWidget(lblZoom);
  toolbar->addWidget(btnSwapImage);
  toolbar->addStretch();
  for (QPushButton *b : {btnChangeHistory, btnHelp, btnAbout})
    toolbar->addWidget(b);

  pnlStatus = new QLabel;
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setAlignment(Qt::AlignCenter);
  pnlStatus->setAutoFillBackground(true);
  pnlStatus->setFont(PixelFont(15, true));
  // The label parameter is a reference to a pointer, so the call also assigns the member (lblGood,
  // lblNotBad or lblBad). The text given here lasts only until ShowQualityCounts writes the
  // caption together with its count.
  auto legendItem = [](const char *name, const QString &text, const QColor &color, QLabel *&label) {
    auto *box = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(Ball(color));
    label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    box->addWidget(icon);
    box->addWidget(label);
    return box;
  };
  auto *statusArea = new QWidget;
  statusArea->setFixedHeight(40);
  auto *statusLayout = new QHBoxLayout(statusArea);
  statusLayout->setContentsMargins(2, 2, 2, 2);
  statusLayout->addWidget(pnlStatus, 1);
  statusLayout->addLayout(legendItem("lblGood", QStringLiteral("خوب"), QColor(0, 170, 0), lblGood));
  statusLayout->addLayout(
      legendItem("lblNotBad", QStringLiteral("قابل قبول"), QColor(230, 200, 0), lblNotBad));
  statusLayout->addLayout(
      legendItem("lblBad", QStringLiteral("نامناسب"), QColor(220, 0, 0), lblBad));

  auto *left = new QWidget;
  auto *leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(4, 4, 4, 4);
  leftLayout->addLayout(toolbar);
  leftLayout->addWidget(ieMain, 1);
  leftLayout->addWidget(statusArea);
  return left;
}

void TfrmMain::BuildStatusBar() {
  // Filled from config.ini by CreateStep.
  sbOrganisation = new QLabel;
  sbOrganisation->setObjectName(QStringLiteral("sbOrganisation"));
  sbOrganisation->setFixedWidth(250);
  sbOrganisation->setLayoutDirection(Qt::RightToLeft);
  // Stays empty until an office has been chosen; FirstShow then writes the version.
  sbVersion = new QLabel;
  sbVersion->setObjectName(QStringLiteral("sbVersion"));
  sbVersion->setFixedWidth(150);
  sbEmpty = new QLabel;
  sbEmpty->setFixedWidth(50);
  statusBar()->addWidget(sbOrganisation);
  statusBar()->addWidget(sbVersion);
  statusBar()->addWidget(sbEmpty);
}

void TfrmMain::BuildMenus() {
  ppmExport = new QMenu(this);
  ppmExport->setObjectName(QStringLiteral("ppmExport"));
  ppmExport->addAction(QStringLiteral("انتخاب فایل های ارسال و ویرایش اطلاعات دفترخانه"));

  ppmBook = new QMenu(this);
  ppmBook->setObjectName(QStringLiteral("ppmBook"));
  QAction *audit = ppmBook->addAction(QStringLiteral("بررسی سلامت فایلهای دفاتر این دفترخانه"));
  audit->setObjectName(QStringLiteral("actAudit"));
  connect(audit, &QAction::triggered, this, &TfrmMain::AuditClick);
  QAction *history = ppmBook->addAction(QStringLiteral("تاریخچه دفتر"));
  history->setObjectName(QStringLiteral("actBookHistory"));
  connect(history, &QAction::triggered, this, &TfrmMain::BookHistoryClick);
  connect(btnAudit, &QPushButton::clicked, this, &TfrmMain::AuditClick);
  dbgBook->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(dbgBook, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { ppmBook->popup(dbgBook->viewport()->mapToGlobal(at)); });
}

void TfrmMain::ConnectControls() {
  connect(btnConfig, &QPushButton::clicked, this, &TfrmMain::btnConfigClick);
  connect(btnHelp, &QPushButton::clicked, this, &TfrmMain::btnHelpClick);
  connect(btnAbout, &QPushButton::clicked, this, &TfrmMain::btnAboutClick);
  connect(btnChangeHistory, &QPushButton::clicked, this, &TfrmMain::btnChangeHistoryClick);
  connect(btnEditExportFile, &QPushButton::clicked, this, &TfrmMain::btnEditExportFileClick);
  connect(btnBackup, &QPushButton::clicked, this, &TfrmMain::btnBackupClick);
  connect(btnDeleteNotary, &QPushButton::clicked, this, &TfrmMain::btnDeleteNotaryClick);
  connect(btnDashboard, &QPushButton::clicked, this, &TfrmMain::btnDashboardClick);
  connect(btnExport, &QPushButton::clicked, this, &TfrmMain::btnExportClick);
  connect(btnAddNotary, &QPushButton::clicked, this, &TfrmMain::btnAddNotaryClick);
  connect(btnSwapImage, &QPushButton::clicked, this, &TfrmMain::btnSwapImageClick);
  // m_exportQC is assigned only after this method has run. The lambda captures this and reads the
  // pointer at the time of the click, so connecting this early works.
  connect(btnExportQC, &QPushButton::clicked, this, [this] { m_exportQC->exec(); });
  // Zoom is a percentage changed in steps of 10 points: from 100 the plus button asks for 110 and
  // the minus button for 90.
  connect(btn1, &QPushButton::clicked, this, [this] { ieMain->SetZoom(ieMain->Zoom() + 10); });
  connect(btn2, &QPushButton::clicked, this, [this] { ieMain->SetZoom(ieMain->Zoom() - 10); });
  connect(btn3, &QPushButton::clicked, this, [this] { ieMain->SetZoom(100); });
  connect(btn4, &QPushButton::clicked, ieMain, &TImageView::FitHeight);
  connect(btn5, &QPushButton::clicked, ieMain, &TImageView::FitWidth);
  // The selection model comes into being when Grid sets the model. Setting another model on the
  // grid later would install a new selection model, and these connections would no longer react.
  connect(dbgBook->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { LoadCurrentBook(); });
  connect(dbgPage->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { LoadCurrentImage(); });
}

// Each key clicks its button rather than calling the handler, so a disabled button also disables
// its key. A key added here needs a button that BuildLayout has already created.
void TfrmMain::BuildShortcuts() {
  const std::pair<Qt::Key, QPushButton *> keys[] = {{Qt::Key_F1, btnHelp},
                                                    {Qt::Key_F2, btnAddNotary},
                                                    {Qt::Key_F4, btnDashboard},
                                                    {Qt::Key_F9, btnConfig},
                                                    {Qt::Key_F10, btnAbout}};
  for (const auto &[key, button] : keys) {
    auto *shortcut = new QShortcut(QKeySequence(key), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
  }
}

void TfrmMain::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  // A show event also arrives when the window is shown again or restored, and the office list must
  // open by itself only the first time.
  if (m_shown)
    return;
  m_shown = true;
  // The office list is shown once the window is on screen, from the event loop.
  QTimer::singleShot(0, this, &TfrmMain::FirstShow);
}

void TfrmMain::FirstShow() {
  m_notaryList->PreferredOffice = m_ctx.config.lastOffice;
  m_notaryList->exec();
  if (!m_ctx.office.IsChosen()) {
    m_terminating = true;
    Terminate();
    return;
  }
  RememberOffice();
  sbVersion->setText(QStringLiteral("نسخه: ") + GetAppVersion());
  ShowOffice();
  LoadNotaryBooks();
}

// Refreshes the three office labels only; reloading the books is left to the caller, since a
// changed name does not need it.
void TfrmMain::ShowOffice() {
  lblNotaryCode->setText(m_ctx.office.code);
  lblNotaryName->setText(m_ctx.office.notary_name);
  lblFolder->setText(LeftToRightText(m_ctx.office.save_path));
}

// Rebuilds the whole display for the chosen office and moves to the first book, so an earlier book
// selection is not kept. Does nothing while no office is chosen.
void TfrmMain::LoadNotaryBooks() {
  if (!m_ctx.office.IsChosen())
    return;
  // The pages belong to the previous book and are emptied first, so they cannot remain beside a
  // new or empty book list.
  m_pageModel->SetRows({});
  m_bookModel->SetRows(m_dm.LoadBook(m_ctx.office.code));
  ShowAuditWarnings();
  lblFolderCount->setText(QString::number(m_bookModel->rowCount()));
  // With no rows there is no current row to set, so neither LoadCurrentBook nor LoadCurrentImage
  // is triggered and everything they would fill has to be cleared by hand.
  if (m_bookModel->rowCount() == 0) {
    // No book is shown: the counts of the last one shown must not stay.
    ShowQualityCounts(0, 0, 0);
    lblFileCount->setText(QStringLiteral("0"));
    ieMain->Clear();
    pnlRowInfo->clear();
    ShowVerdict(pnlStatus, {});
    return;
  }
  dbgBook->setFocus();
  // Choosing the first book loads its pages through LoadCurrentBook.
  dbgBook->setCurrentIndex(m_bookModel->index(0, 0));
  dbgPage->setFocus();
}

void TfrmMain::SelectBook(const TBookKey &key) {
  const QVector<TBookRow> &rows = m_bookModel->Rows();
  for (int i = 0; i < rows.size(); ++i) {
    if (rows[i].key == key) {
      dbgBook->setCurrentIndex(m_bookModel->index(i, 0));
      dbgBook->scrollTo(m_bookModel->index(i, 0));
      dbgPage->setFocus();
      return;
    }
  }
}

// Returns null when no row is current. The pointer leads into the model's own rows, so it is good
// only until the next SetRows; copy what is needed before anything that may reload the list.
const TBookRow *TfrmMain::CurrentBook() const {
  const QModelIndex current = dbgBook->currentIndex();
  // Guards against an index beyond the rows: with 5 rows, row 4 is the last accepted and row 5
  // gives null.
  if (!current.isValid() || current.row() >= m_bookModel->Rows().size())
    return nullptr;
  return &m_bookModel->Rows()[current.row()];
}

// Works as CurrentBook does, with the same limit on how long the pointer may be kept.
const TPageRow *TfrmMain::CurrentPage() const {
  const QModelIndex current = dbgPage->currentIndex();
  if (!current.isValid() || current.row() >= m_pageModel->Rows().size())
    return nullptr;
  return &m_pageModel->Rows()[current.row()];
}

void TfrmMain::LoadCurrentBook() {
  const TBookRow *book = CurrentBook();
  if (!book)
    return;
  // A copy, so the key used in the two queries below does not depend on the model's rows staying
  // in place.
  const TBookRow b = *book;
  m_pageModel->SetRows(m_dm.LoadBookPages(b.key));
  int32_t good = 0, notbad = 0, bad = 0;
  // The three counts are filled through references; they start at 0.
  m_dm.GetBookStatus(b.key, good, notbad, bad);
  ShowQualityCounts(good, notbad, bad);
  lblFolderCount->setText(QString::number(m_bookModel->rowCount()));
  lblFileCount->setText(QString::number(m_pageModel->rowCount()));
  // Making the first page current triggers LoadCurrentImage through the selection signal. Without
  // pages there is nothing to trigger it, so the picture of the previous book is removed directly.
  if (m_pageModel->rowCount() > 0)
    dbgPage->setCurrentIndex(m_pageModel->index(0, 0));
  else
    ieMain->Clear();
  dbgPage->setFocus();
}

// Writes caption and number together, replacing the whole text of each legend label, so repeated
// calls do not append.
void TfrmMain::ShowQualityCounts(int32_t good, int32_t notbad, int32_t bad) {
  lblGood->setText(QStringLiteral(" خوب ") + QString::number(good));
  lblNotBad->setText(QStringLiteral(" قابل قبول ") + QString::number(notbad));
  lblBad->setText(QStringLiteral(" نامناسب ") + QString::number(bad));
}

void TfrmMain::LoadCurrentImage() {
  // The description and verdict are cleared before the page is looked up, so when no page is
  // current the previous page's texts do not stay.
  pnlRowInfo->clear();
  ShowVerdict(pnlStatus, {});
  const TPageRow *page = CurrentPage();
  if (!page)
    return;
  const QString fileName = GetCurrentImageFileName(m_ctx.office.save_path, *page);
  // A missing file keeps the previous picture; the description still shows.
  if (!fileName.isEmpty() && QFileInfo::exists(fileName))
    ieMain->LoadFile(fileName);
  // The description gets the file name even when the file was not found, and the verdict depends
  // only on the page row, not on the picture.
  pnlRowInfo->setText(PageRowDescription(fileName, *page));
  ShowVerdict(pnlStatus, PageVerdictLine(*page));
}

void TfrmMain::btnDeleteNotaryClick() {
  const TBookRow *row = CurrentBook();
  if (!row)
    return;
  const TBookKey book = row->key;
  if (ConfirmDialog(TBookRemoval::Question(*row), true, TDialogAnswer::No) != TDialogAnswer::Yes)
    return;
  const TRemovalResult result = TBookRemoval(m_dm, m_ctx.office.save_path).Remove(book);
  if (!result.ok) {
    WarningDialog(result.message);
    return;
  }
  if (result.leftover.isEmpty())
    InfoDialog(result.message);
  else
    WarningDialog(result.message);
  LoadNotaryBooks();
}

void TfrmMain::btnDashboardClick() {
  m_dashboard->exec();
}

// Both branches end in a reload. A result of 1 goes through BookImported, which also counts the
// book and may start a backup first.
void TfrmMain::btnAddNotaryClick() {
  m_addBook->exec();
  if (m_addBook->ActionType == 1)
    BookImported();
  else
    LoadNotaryBooks();
}

void TfrmMain::btnSwapImageClick() {
  const TPageRow *page = CurrentPage();
  if (!page)
    return;
  m_swapImage->CopyCurrentImage(GetCurrentImageFileName(m_ctx.office.save_path, *page));
  m_swapImage->page = {sfDB, page->Key(), -1};
  const int pageRow = dbgPage->currentIndex().row();
  const TBookKey book = page->Key().book;
  m_swapImage->exec();
  if (!m_swapImage->isOk)
    return;
  // The replacement may have cleared the book's exported mark, which the book list shows.
  LoadNotaryBooks();
  SelectBook(book);
  if (pageRow >= 0 && pageRow < m_pageModel->rowCount())
    dbgPage->setCurrentIndex(m_pageModel->index(pageRow, 0));
}

void TfrmMain::btnExportClick() {
  m_export->exec();
  // The book list has a column for the export state, so it is read again only when at least one
  // book was exported.
  if (m_export->exportCount > 0)
    LoadNotaryBooks();
}

// Looks up the results of the last audit and marks the books concerned; it does not run an audit.
// It is called after the book rows are loaded and after the audit dialog closes, the two moments
// when the marks can be out of date.
void TfrmMain::ShowAuditWarnings() {
  m_bookModel->SetAuditWarnings(TFixity(m_dm).BooksFailingLastAudit(m_ctx.office.code));
}

void TfrmMain::AuditClick() {
  if (!m_ctx.office.IsChosen())
    return;
  m_audit->SetOffice(m_ctx.office.code);
  m_audit->exec();
  // Only the marks are refreshed; the book rows themselves are not read again.
  ShowAuditWarnings();
}

void TfrmMain::BookHistoryClick() {
  const TBookRow *book = CurrentBook();
  if (!book)
    return;
  m_bookHistory->ShowBook(book->key);
  m_bookHistory->exec();
}

void TfrmMain::btnConfigClick() {
  const QString previousCode = m_ctx.office.code;
  const QString previousPath = m_ctx.office.save_path;
  m_notaryList->exec();
  // The office's own data may have been edited in the list, also when the same office is
  // chosen again or none is chosen.
  m_notaryList->RefreshChosenOffice();
  ShowOffice();
  if (m_ctx.office.code != previousCode || m_ctx.office.save_path != previousPath)
    LoadNotaryBooks();
  RememberOffice();
}

void TfrmMain::RememberOffice() {
  if (!m_ctx.office.IsChosen() || m_ctx.config.lastOffice == m_ctx.office.code)
    return;
  m_ctx.config.lastOffice = m_ctx.office.code;
  // Only a convenience for the next start: a file that cannot be written changes nothing now.
  QString ignored;
  (void)SaveConfig(m_ctx.paths.INI_FN, m_ctx.config, &ignored);
}

void TfrmMain::btnHelpClick() {
  OpenUserManual(m_ctx.paths.HELP_FN, m_ctx.openDocument);
}

void TfrmMain::btnAboutClick() {
  // The texts are set on each opening because the dialog itself is built before they are known to
  // it.
  m_about->SetVersionText(QStringLiteral(" نسخه: ") + GetAppVersion());
  m_about->SetDataFolderText(QDir::toNativeSeparators(m_ctx.paths.DATA_PATH));
  m_about->exec();
}

void TfrmMain::btnChangeHistoryClick() {
  m_changeHistory->exec();
}

void TfrmMain::btnEditExportFileClick() {
  // popup returns at once. The chosen action then opens m_editZipFile through the connection made
  // in the constructor.
  ppmExport->popup(QCursor::pos());
}

void TfrmMain::btnBackupClick() {
  // The same dialog is also opened with AutoBackup true by BookImported and closeEvent, so the
  // flag has to be set back for a backup started by hand.
  m_backupOptions->AutoBackup = false;
  m_backupOptions->exec();
  if (m_backupOptions->backupDone)
    LoadNotaryBooks();
}

void TfrmMain::BookImported() {
  ++AddedBooklets;
  if (AddedBooklets % 10 == 0) {
    m_backupOptions->AutoBackup = true;
    m_backupOptions->exec();
  }
  LoadNotaryBooks();
  SelectBook({m_ctx.office.code, m_addBook->ImportBookNumber, m_addBook->ImportBookType,
              m_addBook->ImportBookDuplicated});
}

void TfrmMain::closeEvent(QCloseEvent *event) {
  // Set by FirstShow when no office was chosen; the application is already ending, so nothing is
  // asked.
  if (m_terminating) {
    event->accept();
    return;
  }
  if (ConfirmDialog(QStringLiteral("از برنامه خارج می شوید؟"), false) == TDialogAnswer::No) {
    event->ignore();
    return;
  }
  // Esc or the box's close button on this question means "not now": the window stays.
  const TDialogAnswer backup =
      ConfirmDialog(QStringLiteral("نسخه پشتیبان داده ها ایجاد شود؟"), true);
  if (backup == TDialogAnswer::Cancel) {
    event->ignore();
    return;
  }
  // No skips the backup and still closes the window; only Cancel, handled above, keeps it open.
  if (backup == TDialogAnswer::Yes) {
    m_backupOptions->AutoBackup = true;
    m_backupOptions->exec();
  }
  event->accept();
}
