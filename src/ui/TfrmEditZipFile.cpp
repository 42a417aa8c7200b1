#include "ui/TfrmEditZipFile.h"
#include "ui/NamedWidgets.h"

#include "core/KavoGlobal.h"
#include "core/QuillonError.h"
#include "packages/PackageReading.h"
#include "ui/CustomDialogs.h"
#include "ui/FileChooser.h"
#include "ui/PathText.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
QLineEdit *TextField(const char *name) {
  auto *edit = new QLineEdit;
  edit->setObjectName(QLatin1String(name));
  edit->setMaxLength(50);
  return edit;
}

const QVector<TEditRow> kNoRows;

// The typed digits padded to five; a code that is no five digits is left as typed,
// for saving to refuse.
void PadOfficeCode(QLineEdit *edit) {
  const QString code = edit->text().trimmed();
  if (!code.isEmpty() && OfficeCodeRefusal(code).isEmpty())
    edit->setText(LeadingZeros(code, 5));
}
} // namespace

TfrmEditZipFile::TfrmEditZipFile(const TKeys &keys, QWidget *parent)
    : QDialog(parent), m_keys(keys) {
  setObjectName(QStringLiteral("frmEditZipFile"));
  setWindowTitle(QStringLiteral("بررسی فایلهای دریافتی از دفترخانه"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  Label2 = new QLabel(QStringLiteral(
      "ابتدا کلیه فایل های ارسالی را که مایلید اطلاعات دفترخانه مربوط به آنها را ویرایش کنید دریک "
      "فولدر مشخص قرار دهید.  دقت نمایید تمام فایل های انتخابی مربوط به یک دفترخانه باشند. سپس "
      "مسیر "
      "فایل ها را انتخاب کنید. در صورتی که شماره ملی مربوط به سردفتر همه فایلها یکسان باشد می "
      "توانید "
      "اطلاعات دفترخانه را ویرایش کنید."));
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setWordWrap(true);
  Label2->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
  edtPath = new QLineEdit;
  edtPath->setObjectName(QStringLiteral("edtPath"));
  edtPath->setReadOnly(true);
  edtPath->setLayoutDirection(Qt::LeftToRight);
  btnSelectFolder = NamedButton("btnSelectFolder", QStringLiteral("انتخاب"));
  memLog = new QPlainTextEdit;
  memLog->setObjectName(QStringLiteral("memLog"));
  memLog->setReadOnly(true);
  memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  memLog->setMinimumSize(640, 220);
  medtNewCode = new QLineEdit;
  medtNewCode->setObjectName(QStringLiteral("medtNewCode"));
  medtNewCode->setMaxLength(5);
  medtNewCode->setLayoutDirection(Qt::LeftToRight);
  medtNewCode->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9 ]{0,5}")), medtNewCode));
  edtNewNotaryName = TextField("edtNewNotaryName");
  edtNewNotaryOwner = TextField("edtNewNotaryOwner");
  lblNewNIN = new QLabel(QStringLiteral("-"));
  lblNewNIN->setObjectName(QStringLiteral("lblNewNIN"));
  lblProgress = new QLabel;
  lblProgress->setObjectName(QStringLiteral("lblProgress"));
  btnSave = NamedButton("btnSave", QStringLiteral("ذخیره تغییرات"));
  btnClose = NamedButton("btnClose", QStringLiteral("خروج"));
  btnSave->setDefault(true);

  auto *folder = new QHBoxLayout;
  folder->addWidget(new QLabel(QStringLiteral("مسیر فایلها (طبق توضیح فوق) را مشخص کنید:")));
  folder->addWidget(edtPath, 1);
  folder->addWidget(btnSelectFolder);
  auto *fields = new QGridLayout;
  fields->addWidget(new QLabel(QStringLiteral("مقادیر جدید را وارد کنید:")), 0, 0, 1, 2);
  fields->addWidget(new QLabel(QStringLiteral("کد دفترخانه:")), 1, 0);
  fields->addWidget(medtNewCode, 1, 1);
  fields->addWidget(new QLabel(QStringLiteral("نام دفترخانه:")), 2, 0);
  fields->addWidget(edtNewNotaryName, 2, 1);
  fields->addWidget(new QLabel(QStringLiteral("نام و نام خانوادگی سر دفتر:")), 3, 0);
  fields->addWidget(edtNewNotaryOwner, 3, 1);
  fields->addWidget(new QLabel(QStringLiteral("شماره ملی سر دفتر:")), 4, 0);
  fields->addWidget(lblNewNIN, 4, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnSave);
  buttons->addWidget(lblProgress, 1);
  buttons->addWidget(btnClose);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label2);
  layout->addLayout(folder);
  layout->addWidget(memLog, 1);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  connect(btnSelectFolder, &QPushButton::clicked, this, &TfrmEditZipFile::btnSelectFolderClick);
  connect(medtNewCode, &QLineEdit::editingFinished, this, [this] { PadOfficeCode(medtNewCode); });
  connect(btnSave, &QPushButton::clicked, this, &TfrmEditZipFile::btnSaveClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmEditZipFile::reject);
}

TfrmEditZipFile::~TfrmEditZipFile() = default;

const QVector<TEditRow> &TfrmEditZipFile::EditRows() const {
  return m_editor ? m_editor->rows() : kNoRows;
}

void TfrmEditZipFile::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  memLog->clear();
  edtPath->clear();
  m_editor.reset();
  btnSave->setEnabled(false);
  medtNewCode->clear();
  edtNewNotaryName->clear();
  edtNewNotaryOwner->clear();
  lblProgress->hide();
}

void TfrmEditZipFile::btnSelectFolderClick() {
  SelectedFolder =
      ChooseFolder(this, QStringLiteral("فولدر حاوی فایلهای مورد نظر برای ویرایش را انتخاب کنید"),
                   FieldStartFolder(edtPath->text(), m_lastFolder));
  if (SelectedFolder.trimmed().isEmpty())
    return;
  m_lastFolder = SelectedFolder;
  edtPath->setText(SelectedFolder);
  ScanFolder();
}

void TfrmEditZipFile::ScanFolder() {
  btnSave->setEnabled(false);
  m_editor = std::make_unique<TPackageEditor>(SelectedFolder, m_keys);
  const QStringList files = m_editor->ListPackages();
  if (files.isEmpty()) {
    WarningDialog(NoPackagesMessage());
    return;
  }
  if (ConfirmDialog(m_editor->ScanQuestion(files.size()), true) != TDialogAnswer::Yes)
    return;
  memLog->clear();
  TRunFeedback feedback;
  feedback.log = [this](const QString &line) { memLog->appendPlainText(LeftToRightNames(line)); };
  const QString stop = m_editor->Scan(files, feedback);
  if (!stop.isEmpty()) {
    WarningDialog(stop);
    return;
  }
  btnSave->setEnabled(m_editor->canSave());
}

void TfrmEditZipFile::btnSaveClick() {
  PadOfficeCode(medtNewCode);
  const QString refusal = TPackageEditor::SaveRefusal(medtNewCode->text(), edtNewNotaryName->text(),
                                                      edtNewNotaryOwner->text());
  if (!refusal.isEmpty()) {
    WarningDialog(refusal);
    return;
  }
  if (!m_editor || m_editor->rows().isEmpty()) {
    WarningDialog(NothingToSaveMessage());
    return;
  }
  if (ConfirmDialog(SaveQuestion(), false) == TDialogAnswer::No)
    return;
  lblProgress->show();
  TRunFeedback feedback;
  feedback.progress = [this](const QString &text) {
    lblProgress->setText(text);
    QApplication::processEvents();
  };
  feedback.log = [this](const QString &line) { memLog->appendPlainText(LeftToRightNames(line)); };
  int done = 0;
  try {
    m_editor->Save(medtNewCode->text(), edtNewNotaryName->text(), edtNewNotaryOwner->text(),
                   feedback, &done);
  } catch (const QuillonError &e) {
    lblProgress->hide();
    WarningDialog(e.message());
    return;
  }
  lblProgress->hide();
  const int failed = m_editor->failed();
  if (failed == 0) {
    InfoDialog(EditedCountMessage(done));
    if (done > 0)
      accept();
    return;
  }
  // The log names the packages left as they were; the rows no longer match
  // the folder, so saving again needs a new scan.
  btnSave->setEnabled(false);
  WarningDialog(EditedCountMessage(done) + QStringLiteral("\r") + NotEditedCountMessage(failed));
}
