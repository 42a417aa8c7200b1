#include "ui/TfrmAddBookConfirm.h"
#include "core/OsUtils.h"
#include "ui/NamedWidgets.h"

#include "core/KavoGlobal.h"
#include "import/BatchProcessor.h"
#include "import/ImportSession.h"
#include "import/ProcessedPageCount.h"
#include "import/TBookImport.h"
#include "ui/AppContext.h"
#include "ui/CustomDialogs.h"
#include "ui/TfrmCameraHint.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmAddBookConfirm::TfrmAddBookConfirm(const TAppContext &ctx, TImportSession &session,
                                       QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_session(session) {
  setObjectName(QStringLiteral("frmAddBookConfirm"));
  setWindowTitle(QStringLiteral("تأیید تصاویر دفتر"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  lblBookNo = NamedLabel("lblBookNo");
  lblCode = NamedLabel("lblCode");
  lblFCount = NamedLabel("lblFCount");
  for (QLabel *value : {lblBookNo, lblCode, lblFCount})
    value->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
  auto *sentence = new QHBoxLayout;
  sentence->addWidget(new QLabel(QStringLiteral("شما تصاویر یک جلد دفتر شماره")));
  sentence->addWidget(lblBookNo);
  sentence->addWidget(new QLabel(QStringLiteral("از دفتر خانه شماره")));
  sentence->addWidget(lblCode);
  sentence->addWidget(new QLabel(QStringLiteral("را برای ورود به نرم افزار انتخاب کرده اید.")));
  sentence->addStretch();
  auto *countLine = new QHBoxLayout;
  countLine->addWidget(new QLabel(QStringLiteral("تعداد تصاویر این جلد دفتر عبارتست از: ")));
  countLine->addWidget(lblFCount);
  countLine->addStretch();

  Label3 = NamedLabel(
      "Label3",
      QStringLiteral(
          "با تأیید این فرم، نرم افزار برخی از پارامترهای کیفیت تصویر مانند عمق رنگ، اندازه، "
          "یکنواختی نور و شفافیت تصاویر را بررسی کرده و گزارش آن را به شما خواهد داد. این "
          "فرآیند ممکن است کمی زمان بر باشد. در مورد تصاویر با کیفیت پایین یا غیر قابل "
          "قبول باید نسبت به تصویربرداری مجدد صفحات مربوطه اقدام نمایید."));
  Label3->setWordWrap(true);

  rgTextPosition = new QGroupBox(QStringLiteral("موقعیت نگارش متن سند"));
  rgTextPosition->setObjectName(QStringLiteral("rgTextPosition"));
  rgTextPositionItems = new QButtonGroup(this);
  auto *items = new QHBoxLayout(rgTextPosition);
  const QString captions[] = {QStringLiteral("سمت چپ تصویر"), QStringLiteral("سمت راست تصویر"),
                              QStringLiteral("هر دو سمت تصویر")};
  for (int i = 0; i < 3; ++i) {
    auto *item = new QRadioButton(captions[i]);
    item->setObjectName(QStringLiteral("rgTextPosition%1").arg(i));
    rgTextPositionItems->addButton(item, i);
    items->addWidget(item);
  }
  connect(rgTextPositionItems, &QButtonGroup::idClicked, this,
          [this](int id) { textPosition = id; });

  pnlWarning = new QFrame;
  pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
  pnlWarning->setStyleSheet(QStringLiteral("QFrame#pnlWarning { background-color: red; }"));
  pnlWarning->setCursor(Qt::PointingHandCursor);
  lblWarning = NamedLabel("lblWarning");
  lblWarning->setWordWrap(true);
  lblWarning->setStyleSheet(
      QStringLiteral("color: white; font-weight: bold; text-decoration: underline;"));
  btnCameraHelp = new QPushButton(QStringLiteral("راهنما"));
  btnCameraHelp->setObjectName(QStringLiteral("btnCameraHelp"));
  auto *warning = new QHBoxLayout(pnlWarning);
  warning->addWidget(lblWarning, 1);
  warning->addWidget(btnCameraHelp);
  pnlWarning->installEventFilter(this);
  lblWarning->installEventFilter(this);
  pnlWarning->setVisible(false);

  lblProgress =
      NamedLabel("lblProgress", QStringLiteral("سیستم در حال پردازش تصاویر انتخاب شده می باشد. "
                                               "لطفاْ منتظر بمانید..."));
  lblProgress->setStyleSheet(QStringLiteral("color: red;"));
  lblCurrentProcess = NamedLabel("lblCurrentProcess");
  pbProgress = new QProgressBar;
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setTextVisible(false);
  lblNumThread = NamedLabel("lblNumThread");
  auto *progress = new QHBoxLayout;
  progress->addWidget(lblCurrentProcess);
  progress->addWidget(pbProgress, 1);
  progress->addWidget(lblNumThread);

  btnOkMultiExe = new QPushButton(QStringLiteral("تأیید"));
  btnOkMultiExe->setObjectName(QStringLiteral("btnOkMultiExe"));
  btnOkMultiExe->setDefault(true);
  btnClose = new QPushButton(QStringLiteral("خروج"));
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnStop = new QPushButton(QStringLiteral("توقف پردازش"));
  btnStop->setObjectName(QStringLiteral("btnStop"));
  btnStop->setVisible(false);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOkMultiExe);
  buttons->addWidget(btnStop);
  buttons->addWidget(btnClose);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(sentence);
  layout->addLayout(countLine);
  layout->addWidget(Label3);
  layout->addWidget(rgTextPosition);
  layout->addWidget(pnlWarning);
  layout->addWidget(lblProgress);
  layout->addLayout(progress);
  layout->addLayout(buttons);
  resize(640, sizeHint().height());

  connect(btnOkMultiExe, &QPushButton::clicked, this, &TfrmAddBookConfirm::btnOkMultiExeClick);
  connect(btnClose, &QPushButton::clicked, this, [this] {
    OkClicked = false;
    reject();
  });
  connect(btnCameraHelp, &QPushButton::clicked, this, &TfrmAddBookConfirm::ShowCameraHint);
  // Stopping is closing the window mid-run: the batch is cancelled and the operator told.
  connect(btnStop, &QPushButton::clicked, this, [this] {
    OkClicked = false;
    reject();
  });
}

TfrmAddBookConfirm::~TfrmAddBookConfirm() = default;

// Puts the dialog back to its starting state, so that a batch, progress text or OkClicked from an
// earlier run can't leak into the next. The book texts and the warning panel are left alone, which
// lets ShowBook be called before the dialog is shown.
void TfrmAddBookConfirm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  m_batch.reset();
  OkClicked = false;
  SetRunningLook(false);
  unsetCursor();
  lblProgress->setVisible(false);
  lblCurrentProcess->setVisible(false);
  lblCurrentProcess->clear();
  pbProgress->setVisible(false);
  pbProgress->reset();
  lblNumThread->setVisible(true);
  lblNumThread->clear();
  // Checking the button emits no idClicked, hence the separate assignment that keeps textPosition
  // in step with the button.
  rgTextPositionItems->button(0)->setChecked(true);
  textPosition = 0;
}

// Reacts to the release rather than the press. Returning true consumes the event, so a click on
// the label doesn't travel on to the frame and open the hint a second time.
bool TfrmAddBookConfirm::eventFilter(QObject *watched, QEvent *event) {
  if ((watched == pnlWarning || watched == lblWarning) &&
      event->type() == QEvent::MouseButtonRelease) {
    ShowCameraHint();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmAddBookConfirm::ShowCameraHint() {
  TfrmCameraHint hint(this);
  hint.exec();
}

void TfrmAddBookConfirm::SetRunningLook(bool running) {
  btnOkMultiExe->setEnabled(!running);
  btnClose->setEnabled(!running);
  btnStop->setVisible(running);
  rgTextPosition->setEnabled(!running);
}

// False before the first start too, when there is no batch yet.
bool TfrmAddBookConfirm::isProcessing() const {
  return m_batch && m_batch->state() == TBatchProcessor::State::Running;
}

void TfrmAddBookConfirm::btnOkMultiExeClick() {
  if (m_session.PageList.empty())
    return;
  const int processors = BatchProcessCount(OsUtils::AllowedProcessorCount());
  lblNumThread->setText(QStringLiteral("تعداد پردازشگر: ") + QString::number(processors));
  setCursor(Qt::WaitCursor);
  SetRunningLook(true);
  lblProgress->setVisible(true);
  lblCurrentProcess->setVisible(true);
  pbProgress->setVisible(true);
  ShowProgress(0, static_cast<int>(m_session.PageList.size()));

  const TBatchSettings settings = BatchSettingsOf(
      m_ctx.office, m_ctx.paths.APP_PATH, m_session.PageList.front(), textPosition, processors);
  m_batch = std::make_unique<TBatchProcessor>();
  m_batch->setProgressHandler([this](int done, int total) { ShowProgress(done, total); });
  m_batch->setFinishedHandler([this](const TBatchOutcome &outcome) { Finished(outcome); });
  QString message;
  // A failed start keeps the running look until the dialog is closed.
  if (!m_batch->Start(m_session.PageList, settings, &message))
    WarningDialog(message);
}

void TfrmAddBookConfirm::ShowProgress(int done, int total) {
  lblCurrentProcess->setText(ProcessedPagesText(done, total));
  // A range of 0 to 0 would turn the bar into an endless busy indicator, so the maximum is at
  // least 1. With 3 of 12 pages done the bar stands at a quarter; with a total of 0 it stays
  // empty.
  pbProgress->setRange(0, std::max(total, 1));
  pbProgress->setValue(done);
}

// On success the processed pages and OkClicked are stored before accept, because accept closes the
// dialog and the caller may read them at once. On failure the warning is built from the outcome
// and the unchanged page list, and the dialog closes as rejected.
void TfrmAddBookConfirm::Finished(const TBatchOutcome &outcome) {
  unsetCursor();
  if (outcome.ok) {
    m_session.PageList = outcome.pages;
    OkClicked = true;
    accept();
    return;
  }
  WarningDialog(QStringLiteral("پردازش برخی از تصاویر انجام نشد و فهرست تصاویر تغییر نکرد. پس از "
                               "اصلاح تصاویر، فولدر دفتر را دوباره انتخاب کنید.\r") +
                BatchFailureText(outcome, m_session.PageList));
  reject();
}

// accept, reject and the window's close button all pass through here. The running state is read
// before Cancel, since cancelling may change it and the stop message would then be missed.
void TfrmAddBookConfirm::done(int result) {
  const bool stopped = isProcessing();
  if (m_batch)
    m_batch->Cancel();
  unsetCursor();
  // The operator closed the window mid-run: say so, or the unchanged list looks like a
  // finished run that found nothing.
  if (stopped)
    WarningDialog(ProcessingStoppedText());
  QDialog::done(result);
}

// Only sets texts and the panel's visibility, and starts nothing. The warning caption is stored
// even when cameraWarning is false, but stays hidden with its panel.
void TfrmAddBookConfirm::ShowBook(const QString &code, const QString &bookNo, qsizetype fileCount,
                                  bool cameraWarning, const QString &warningCaption) {
  lblCode->setText(code);
  lblBookNo->setText(bookNo);
  lblFCount->setText(QString::number(fileCount));
  pnlWarning->setVisible(cameraWarning);
  lblWarning->setText(warningCaption);
}
