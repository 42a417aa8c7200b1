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

TfrmSwapImage::TfrmSwapImage(TAppContext &ctx, QWidget *parent, TImportSession *session)
    : QDialog(parent), m_ctx(ctx), m_dm(ctx.dm), m_session(session) {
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
  layout->addLayout(buttons);
  resize(800, 760);

  connect(btnSelectImage, &QPushButton::clicked, this, &TfrmSwapImage::btnSelectImageClick);
  connect(btnDoSwap, &QPushButton::clicked, this, &TfrmSwapImage::btnDoSwapClick);
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    isOk = false;
    reject();
  });
}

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
  isOk = false;
  ieOld->FitWidth();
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
  btnDoSwap->setEnabled(true);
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
    TPageReplacement replacement(&m_dm, m_ctx.office, m_dm.keys());
    replacement.LimitPageMemory(m_ctx.pageMemoryBudget);
    if (replacement.MakesPackageStale(page) &&
        ConfirmDialog(TPageReplacement::StalePackageQuestion(page), true, TDialogAnswer::No) !=
            TDialogAnswer::Yes)
      return;
    setCursor(Qt::WaitCursor);
    // Without a session an sfMemory page is not found and the replacement is refused.
    TPageList none;
    result = replacement.Replace(page, m_chosenImage, m_session ? m_session->PageList : none);
  } catch (const QuillonError &e) {
    result.isOk = false;
    result.message = e.message();
  }
  unsetCursor();
  if (!result.isOk) {
    if (!result.message.isEmpty())
      WarningDialog(result.message);
    return;
  }
  isOk = true;
  accept();
}
