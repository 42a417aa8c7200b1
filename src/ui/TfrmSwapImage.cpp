#include "ui/TfrmSwapImage.h"

#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/QuillonError.h"
#include "import/ImportSession.h"
#include "ui/AppContext.h"
#include "ui/CustomDialogs.h"
#include "ui/FileChooser.h"
#include "ui/TImageView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <exception>

TfrmSwapImage::TfrmSwapImage(TAppContext &ctx, QWidget *parent, TImportSession *session)
    : QDialog(parent), m_ctx(ctx), m_dm(ctx.dm), m_session(session), m_worker(this) {
  setObjectName(QStringLiteral("frmSwapImage"));
  setWindowTitle(QStringLiteral("جابجایی تصویر"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  ieOld = new TImageView;
  ieOld->setObjectName(QStringLiteral("ieOld"));
  ieNew = new TImageView;
  ieNew->setObjectName(QStringLiteral("ieNew"));
  btnSelectImage = new QPushButton(QStringLiteral("انتخاب تصویر"));
  btnSelectImage->setObjectName(QStringLiteral("btnSelectImage"));
  btnDoSwap = new QPushButton(QStringLiteral("تصاویر جابجا شود"));
  btnDoSwap->setObjectName(QStringLiteral("btnDoSwap"));
  btnDoSwap->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("انصراف"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  lblVerdict = new QLabel;
  lblVerdict->setObjectName(QStringLiteral("lblVerdict"));
  lblVerdict->setWordWrap(true);
  lblVerdict->setAlignment(Qt::AlignCenter);
  lblVerdict->setMinimumHeight(28);

  auto *choose = new QHBoxLayout;
  choose->addWidget(
      new QLabel(QStringLiteral("تصویر مورد برای جابجایی با تصویر جاری را انتخاب کنید:")));
  choose->addWidget(btnSelectImage);
  choose->addStretch();
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnDoSwap);
  buttons->addWidget(btnCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("تصویر جاری")));
  layout->addWidget(ieOld, 1);
  layout->addLayout(choose);
  layout->addWidget(ieNew, 1);
  layout->addWidget(lblVerdict);
  layout->addLayout(buttons);
  resize(800, 760);

  connect(btnSelectImage, &QPushButton::clicked, this, &TfrmSwapImage::btnSelectImageClick);
  connect(btnDoSwap, &QPushButton::clicked, this, &TfrmSwapImage::btnDoSwapClick);
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    isOk = false;
    reject();
  });
}

// A failed load clears the view, so the picture of a page shown earlier cannot pass for the
// current one.
void TfrmSwapImage::CopyCurrentImage(const QString &fileName) {
  if (!ieOld->LoadFile(fileName))
    ieOld->Clear();
}

void TfrmSwapImage::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (event->spontaneous())
    return;
  btnDoSwap->setEnabled(false);
  ieNew->Clear();
  m_chosenImage.clear();
  lblVerdict->clear();
  lblVerdict->setStyleSheet(QString());
  isOk = false;
  ieOld->FitWidth();
  // Enter opens the chooser; once a suitable image is chosen, Enter takes it.
  btnSelectImage->setFocus();
}

void TfrmSwapImage::done(int result) {
  if (!m_worker.Running())
    QDialog::done(result);
}

TPageReplacement TfrmSwapImage::Replacement() const {
  TPageReplacement replacement(&m_dm, m_ctx.office, m_dm.keys());
  replacement.LimitPageMemory(m_ctx.pageMemoryBudget);
  return replacement;
}

void TfrmSwapImage::ShowVerdict(const TCandidateVerdict &verdict) {
  QString text = verdict.read ? QStringLiteral("تصویر انتخاب شده: ") + verdict.caption : QString();
  if (!verdict.message.isEmpty())
    text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + verdict.message;
  lblVerdict->setText(text);
  const QColor colour = !verdict.acceptable   ? QColor(255, 106, 106)
                        : verdict.status == 1 ? QColor(102, 242, 172)
                                              : QColor(233, 239, 105);
  lblVerdict->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
}

void TfrmSwapImage::btnSelectImageClick() {
  const QString file = ChooseFile(
      this, QStringLiteral("انتخاب تصویر"), FieldStartFolder({}, m_lastFolder, PageSourceFolder()),
      QStringLiteral("همه تصاویر (*.jpg *.jpeg *.png *.bmp *.tif *.tiff);;تصاویر JPEG "
                     "(*.jpg *.jpeg);;تصاویر PNG (*.png);;تصاویر BMP (*.bmp);;تصاویر "
                     "TIFF (*.tif *.tiff)"));
  if (file.isEmpty())
    return;
  m_chosenImage = file;
  m_lastFolder = QFileInfo(file).absolutePath();
  // A picture the viewer cannot show may still be one the engine reads.
  if (!ieNew->LoadFile(file))
    ieNew->Clear();
  ieOld->FitWidth();
  ieNew->FitWidth();
  TCandidateVerdict verdict;
  setCursor(Qt::WaitCursor);
  for (QPushButton *button : {btnSelectImage, btnDoSwap, btnCancel})
    button->setEnabled(false);
  try {
    const TPageReplacement replacement = Replacement();
    const TSwapPage candidateOf = page;
    m_worker.Run([&] { verdict = replacement.Assess(candidateOf, file); });
  } catch (const std::exception &) {
    verdict.message = QStringLiteral("تصویر انتخاب شده قابل بررسی نیست!");
  }
  unsetCursor();
  btnSelectImage->setEnabled(true);
  btnCancel->setEnabled(true);
  ShowVerdict(verdict);
  btnDoSwap->setEnabled(true);
  (verdict.acceptable ? btnDoSwap : btnSelectImage)->setFocus();
}

QString TfrmSwapImage::PageSourceFolder() const {
  // A page of the book being imported was photographed into the folder its record names;
  // a retake is most often put beside it.
  if (page.swapFrom == sfMemory && m_session && page.bi_Index >= 0 &&
      page.bi_Index < static_cast<int>(m_session->PageList.size()))
    return m_session->PageList[static_cast<size_t>(page.bi_Index)].save_path.text();
  return m_ctx.config.IMPORT_PATH;
}

void TfrmSwapImage::btnDoSwapClick() {
  if (m_chosenImage.isEmpty())
    return;
  TSwapResult result;
  try {
    TPageReplacement replacement = Replacement();
    if (replacement.MakesPackageStale(page) &&
        ConfirmDialog(TPageReplacement::StalePackageQuestion(page), true, TDialogAnswer::No) !=
            TDialogAnswer::Yes)
      return;
    setCursor(Qt::WaitCursor);
    for (QPushButton *button : {btnSelectImage, btnDoSwap, btnCancel})
      button->setEnabled(false);
    // Without a session an sfMemory page is not found and the replacement is refused.
    TPageList none;
    TPageList &pages = m_session ? m_session->PageList : none;
    m_worker.Run([&] { result = replacement.Replace(page, m_chosenImage, pages); });
  } catch (const QuillonError &e) {
    result.isOk = false;
    result.message = e.message();
  } catch (const std::exception &) {
    result.isOk = false;
    result.message = QStringLiteral("امکان جایگزینی فایل تصویر وجود ندارد!");
  }
  unsetCursor();
  for (QPushButton *button : {btnSelectImage, btnDoSwap, btnCancel})
    button->setEnabled(true);
  if (!result.isOk) {
    if (!result.message.isEmpty())
      WarningDialog(result.message);
    return;
  }
  isOk = true;
  accept();
}
