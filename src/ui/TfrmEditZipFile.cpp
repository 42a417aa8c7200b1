#include "ui/TfrmEditZipFile.h"
#include "ui/NamedWidgets.h"

#include "core/KavoGlobal.h"
#include "core/Office.h"
#include "core/QuillonError.h"
#include "packages/PackageReading.h"
#include "ui/CountedField.h"
#include "ui/CustomDialogs.h"
#include "ui/FileChooser.h"
#include "ui/LogBox.h"
#include "ui/PathText.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QLineEdit *NameField(const char *name) {
  auto *edit = new QLineEdit;
  edit->setObjectName(QLatin1String(name));
  return edit;
}

// EditRows() returns a reference, so the case without an editor needs a vector that outlives the
// call.
const QVector<TEditRow> kNoRows;

// The typed digits padded to five; a code that is no five digits is left as typed,
// for saving to refuse.
void PadOfficeCode(QLineEdit *edit) {
  // Surrounding spaces, which the field's validator lets in, are dropped before the check. A code
  // "42" that OfficeCodeRefusal accepts becomes "00042"; an empty field stays empty.
  const QString code = edit->text().trimmed();
  if (!code.isEmpty() && OfficeCodeRefusal(code).isEmpty())
    edit->setText(LeadingZeros(code, 5));
}
} // namespace

TfrmEditZipFile::TfrmEditZipFile(const TKeys &keys, QWidget *parent)
    : QDialog(parent), m_keys(keys), m_worker(this) {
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
  // A folder may be typed or pasted; Enter scans it.
  edtPath->setLayoutDirection(Qt::LeftToRight);
  edtPath->installEventFilter(this);
  btnSelectFolder = NamedButton("btnSelectFolder", QStringLiteral("انتخاب"));
  // Its lines wrap, right to left, like the other windows' logs: no scroll bar across.
  memLog = RightToLeftLog("memLog");
  memLog->setMinimumSize(640, 220);
  medtNewCode = new QLineEdit;
  medtNewCode->setObjectName(QStringLiteral("medtNewCode"));
  medtNewCode->setMaxLength(5);
  medtNewCode->setLayoutDirection(Qt::LeftToRight);
  medtNewCode->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9 ]{0,5}")), medtNewCode));
  edtNewNotaryName = NameField("edtNewNotaryName");
  edtNewNotaryOwner = NameField("edtNewNotaryOwner");
  lblNewNIN = new QLabel(QStringLiteral("-"));
  lblNewNIN->setObjectName(QStringLiteral("lblNewNIN"));
  lblProgress = new QLabel;
  lblProgress->setObjectName(QStringLiteral("lblProgress"));
  btnSave = NamedButton("btnSave", QStringLiteral("ذخیره تغییرات"));
  btnClose = NamedButton("btnClose", QStringLiteral("خروج"));
  btnCancel = NamedButton("btnCancel", QStringLiteral("انصراف"));
  btnCancel->hide();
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
  fields->addWidget(CountedField(edtNewNotaryName), 2, 1);
  fields->addWidget(new QLabel(QStringLiteral("نام و نام خانوادگی سر دفتر:")), 3, 0);
  fields->addWidget(CountedField(edtNewNotaryOwner), 3, 1);
  fields->addWidget(new QLabel(QStringLiteral("شماره ملی سر دفتر:")), 4, 0);
  fields->addWidget(lblNewNIN, 4, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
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
  connect(btnCancel, &QPushButton::clicked, this, [this] { m_worker.Cancel(); });
}

void TfrmEditZipFile::reject() {
  // The packages are read or rewritten on a worker; the run ends through btnCancel.
  if (!m_worker.Running())
    QDialog::reject();
}

void TfrmEditZipFile::SetRunning(bool running) {
  // A new folder choice would replace m_editor while the worker is still using it, and a second
  // save would start on top of the first.
  for (QWidget *w : {btnSelectFolder, btnSave, btnClose})
    w->setEnabled(!running);
  btnCancel->setVisible(running);
}

// Makes the callbacks shared by scanning and saving; progress stays unset here, and btnSaveClick
// adds its own. They are called during the run, so log hands its line to the window through Post,
// with a copy of the text, since the reference may be gone when the posted function runs.
TRunFeedback TfrmEditZipFile::WindowFeedback() {
  TRunFeedback feedback;
  feedback.log = [this](const QString &line) {
    m_worker.Post([this, line] { memLog->appendPlainText(LeftToRightNames(line)); });
  };
  feedback.cancelled = [this] { return m_worker.Cancelled(); };
  return feedback;
}

// Defined where TPackageEditor is a complete type, which deleting it through m_editor requires.
TfrmEditZipFile::~TfrmEditZipFile() = default;

// The rows belong to the current editor, which the next scan or showing destroys, so callers must
// copy what they want to keep longer.
const QVector<TEditRow> &TfrmEditZipFile::EditRows() const {
  return m_editor ? m_editor->rows() : kNoRows;
}

void TfrmEditZipFile::hideEvent(QHideEvent *event) {
  // A closed window edits nothing: another editor may take the folder.
  if (m_editor)
    m_editor->ReleaseFolder();
  QDialog::hideEvent(event);
}

void TfrmEditZipFile::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The wrapped texts need the height of their width, which the first size of the dialog
  // does not give them; without it the rows below them overlap.
  if (layout()->hasHeightForWidth())
    resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
  memLog->clear();
  edtPath->clear();
  m_editor.reset();
  btnSave->setEnabled(false);
  medtNewCode->clear();
  edtNewNotaryName->clear();
  edtNewNotaryOwner->clear();
  // Packages are mended most often to the data of the office at hand.
  if (m_office && m_office->IsChosen()) {
    medtNewCode->setText(m_office->code);
    edtNewNotaryName->setText(m_office->notary_name);
    edtNewNotaryOwner->setText(m_office->Person());
  }
  lblProgress->hide();
}

bool TfrmEditZipFile::eventFilter(QObject *watched, QEvent *event) {
  if (watched == edtPath && IsEnterKey(event)) {
    edtPathReturn();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmEditZipFile::edtPathReturn() {
  if (m_worker.Running())
    return;
  const QString typed = edtPath->text().trimmed();
  if (typed.isEmpty())
    return;
  const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(typed));
  if (!QFileInfo(folder).isAbsolute() || !QFileInfo(folder).isDir()) {
    WarningDialog(QStringLiteral("فولدر وارد شده وجود ندارد:\r") +
                  LeftToRightText(QDir::toNativeSeparators(folder)));
    edtPath->setFocus();
    return;
  }
  SelectedFolder = QFileInfo(folder).absoluteFilePath();
  m_lastFolder = SelectedFolder;
  edtPath->setText(SelectedFolder);
  ScanFolder();
}

void TfrmEditZipFile::btnSelectFolderClick() {
  // A blank answer overwrites SelectedFolder too, but edtPath and the editor of an earlier scan
  // stay, so that scan can still be saved.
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
  m_editor->UseCatalogue(m_dm);
  const QStringList files = m_editor->ListPackages();
  if (files.isEmpty()) {
    WarningDialog(NoPackagesMessage());
    return;
  }
  if (ConfirmDialog(m_editor->ScanQuestion(files.size()), true) != TDialogAnswer::Yes)
    return;
  memLog->clear();
  const TRunFeedback feedback = WindowFeedback();
  QString stop;
  SetRunning(true);
  m_worker.Run([&] { stop = m_editor->Scan(files, feedback); });
  SetRunning(false);
  btnSave->setEnabled(stop.isEmpty() && m_editor->canSave());
  if (!stop.isEmpty()) {
    WarningDialog(stop);
    return;
  }
  if (m_worker.Cancelled() && !m_editor->canSave())
    memLog->appendPlainText(QStringLiteral("بررسی فایلهای ارسال لغو شد"));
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
  // The worker waits while the window shows the package it starts, so that a cancel
  // pressed by then stops the run before the next package.
  TRunFeedback feedback = WindowFeedback();
  feedback.progress = [this](const QString &text) {
    m_worker.Show([this, text] { lblProgress->setText(text); });
  };
  // Copied before the run: widgets belong to the window's thread, and these fields stay editable
  // while the worker saves.
  const QString code = medtNewCode->text();
  const QString name = edtNewNotaryName->text();
  const QString person = edtNewNotaryOwner->text();
  int done = 0;
  SetRunning(true);
  try {
    m_worker.Run([&] { m_editor->Save(code, name, person, feedback, &done); });
  } catch (const QuillonError &e) {
    // A QuillonError thrown by Save arrives here through Run. The running look must be undone on
    // this path too, or the dialog could not be closed; it stays open for another try as far as
    // canSave() allows.
    SetRunning(false);
    btnSave->setEnabled(m_editor->canSave());
    lblProgress->hide();
    WarningDialog(e.message());
    return;
  }
  SetRunning(false);
  btnSave->setEnabled(m_editor->canSave());
  lblProgress->hide();
  // Packages a cancel kept from being reached are left as they were, like those whose
  // new name was taken.
  const int failed = static_cast<int>(m_editor->rows().size()) - done;
  // With 7 rows and done at 5, failed is 2: the warning gives both counts, and Save is shut
  // whatever canSave() said above. With done at 7 the dialog closes after the message.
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
