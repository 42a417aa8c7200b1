#include "ui/TfrmNotaryInfo.h"

#include "catalogue/NotaryValidation.h"
#include "core/KavoGlobal.h"
#include "core/Office.h"
#include "core/OfficeText.h"
#include "ui/CountedField.h"
#include "ui/CustomDialogs.h"
#include "ui/FileChooser.h"
#include "ui/PathText.h"

#include <QDir>
#include <QFileInfo>

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QLabel *Guidance(const QString &text, bool red = false) {
  auto *label = new QLabel(text);
  label->setWordWrap(true);
  if (red)
    label->setStyleSheet(QStringLiteral("color: #c00000;"));
  return label;
}

// Limits typing to digits and spaces, which count together towards the limit: with 5, "12 34" fits
// but "12 345" does not. Readers of the text must therefore expect spaces in it.
QLineEdit *DigitsField(const char *name, int digits) {
  auto *edit = new QLineEdit;
  edit->setObjectName(QLatin1String(name));
  edit->setMaxLength(digits);
  edit->setLayoutDirection(Qt::LeftToRight);
  edit->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9 ]{0,%1}").arg(digits)), edit));
  return edit;
}
} // namespace

TfrmNotaryInfo::TfrmNotaryInfo(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmNotaryInfo"));
  setWindowTitle(QStringLiteral("اطلاعات دفتر خانه"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  edtNotary = DigitsField("edtNotary", 5);
  edtNotaryName = new QLineEdit;
  edtNotaryName->setObjectName(QStringLiteral("edtNotaryName"));
  edtNIN = DigitsField("edtNIN", 10);
  edtNotaryOwner = new QLineEdit;
  edtNotaryOwner->setObjectName(QStringLiteral("edtNotaryOwner"));
  edtBookCount = DigitsField("edtBookCount", 4);
  lblEstimatedSize = new QLabel;
  lblEstimatedSize->setObjectName(QStringLiteral("lblEstimatedSize"));
  lblEstimatedSize->setAlignment(Qt::AlignCenter);
  lblEstimatedSize->setAutoFillBackground(true);
  lblEstimatedSize->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 128);"));
  // A folder may be chosen or typed (pasted); a typed one is checked on confirming.
  edtPath = new QLineEdit;
  edtPath->setObjectName(QStringLiteral("edtPath"));
  edtPath->setLayoutDirection(Qt::LeftToRight);
  btnSelectPath = new QPushButton(QStringLiteral("انتخاب"));
  btnSelectPath->setObjectName(QStringLiteral("btnSelectPath"));
  // Enter, also right after a folder was chosen, confirms rather than choosing again.
  btnSelectPath->setAutoDefault(false);
  btnOk = new QPushButton(QStringLiteral("تأیید"));
  btnOk->setObjectName(QStringLiteral("btnOk"));
  // Enter confirms from any field; the chooser opens only when its button has the focus.
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("انصراف"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto *grid = new QGridLayout;
  int row = 0;
  auto addField = [&](const QString &caption, QWidget *field,
                      std::initializer_list<QLabel *> notes) {
    grid->addWidget(new QLabel(caption), row, 0, Qt::AlignTop);
    grid->addWidget(field, row++, 1);
    for (QLabel *note : notes)
      grid->addWidget(note, row++, 1);
  };
  addField(
      QStringLiteral("کد دفترخانه:"), edtNotary,
      {Guidance(QStringLiteral("کد دفتر اسناد رسمی را وارد نمایید. از این کد برای ساختار فولدربندی "
                               "اعلام شده از سوی سازمان استفاده خواهد شد.")),
       Guidance(QStringLiteral("دقت کنید بعد از تعریف امکان ویرایش کد دفتر خانه وجود نخواهد داشت!"),
                true)});
  addField(QStringLiteral("نام دفترخانه:"), CountedField(edtNotaryName),
           {Guidance(QStringLiteral("جهت تسهیل در شناسایی دفترخانه و درج آن در گزارشات برنامه نام "
                                    "دفتر خانه را وارد کنید."))});
  addField(QStringLiteral("شماره ملی سردفتر:"), edtNIN,
           {Guidance(QStringLiteral("شماره ملی سر دفتر را وارد نمایید."))});
  addField(
      QStringLiteral("نام و نام خانوادگی سردفتر:"), CountedField(edtNotaryOwner),
      {Guidance(QStringLiteral("نام و نام خانوادگی سر دفتر را وارد نمایید. تصاویر تهیه شده تنها "
                               "بعد از تأیید توسط سردفتر قابل ارسال به سازمان خواهند بود!"),
                true)});
  addField(
      QStringLiteral("تعداد دفاتر برای اسکن:"), edtBookCount,
      {Guidance(QStringLiteral("تعداد دفاتر موجود برای تصویربرداری را انتخاب کنید تا میزان تقریبی "
                               "فضای مورد نیاز برای ذخیره سازی تصاویر محاسبه و نشان داده شود.")),
       lblEstimatedSize});
  auto *pathRow = new QWidget;
  auto *pathLayout = new QHBoxLayout(pathRow);
  pathLayout->setContentsMargins(0, 0, 0, 0);
  pathLayout->addWidget(edtPath, 1);
  pathLayout->addWidget(btnSelectPath);
  addField(
      QStringLiteral("محل ذخیره تصاویر: "), pathRow,
      {Guidance(QStringLiteral("محل مورد نظر خود برای ذخیره تصاویر را انتخاب کنید. محل انتخاب شده "
                               "باید دارای فضای کافی برای ذخیره تمام تصاویر دفاتر شما را داشته "
                               "باشد. میزان تقریبی فضای مورد نیاز محاسبه و نشان داده شده است."))});

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  setMinimumWidth(620);

  // The national ID is checked on confirming: a check on leaving the field held the
  // operator there with a box at every click elsewhere.
  for (QLineEdit *edit : {edtNotary, edtBookCount})
    edit->installEventFilter(this);
  connect(btnSelectPath, &QPushButton::clicked, this, &TfrmNotaryInfo::btnSelectPathClick);
  connect(btnOk, &QPushButton::clicked, this, &TfrmNotaryInfo::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmNotaryInfo::btnCancelClick);
}

bool TfrmNotaryInfo::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::FocusOut) {
    // Only a move to another control counts as leaving the field; a box that
    // opens over the dialog takes the focus too and must not start it again.
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (!m_warningOpen && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      if (watched == edtNotary)
        edtNotaryExit();
      else if (watched == edtBookCount)
        edtBookCountExit();
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmNotaryInfo::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The wrapped guidance lines need the height of their width, which the first size
  // of the dialog does not give them.
  if (layout()->hasHeightForWidth())
    resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
  Action = 0;
  if (Mode == 1) {
    for (QLineEdit *edit :
         {edtNotary, edtNotaryName, edtNIN, edtNotaryOwner, edtBookCount, edtPath})
      edit->clear();
    lblEstimatedSize->clear();
    m_shownFolder.clear();
    edtNotary->setReadOnly(false);
  }
  edtNotary->setFocus();
  if (!edtBookCount->text().trimmed().isEmpty())
    ShowEstimate();
}

void TfrmNotaryInfo::edtNotaryExit() {
  // A longer code is left as typed, for the confirmation to refuse.
  if (OfficeCodeRefusal(edtNotary->text()).isEmpty())
    edtNotary->setText(LeadingZeros(edtNotary->text(), 5));
}

QString TfrmNotaryInfo::TypedFolderRefusal(const QString &folder) const {
  // A folder chosen with the chooser, or the office's own, is taken as it is.
  if (folder == m_lastFolder || folder == m_shownFolder)
    return {};
  const QFileInfo info(QDir::fromNativeSeparators(folder));
  if (info.isAbsolute() && info.isDir())
    return {};
  return QStringLiteral("فولدر وارد شده وجود ندارد:\r") +
         LeftToRightText(QDir::toNativeSeparators(folder));
}

void TfrmNotaryInfo::edtBookCountExit() {
  ShowEstimate();
}

// The count goes through TNotaryEntry::bookCount, the conversion the notary list also uses when it
// stores an entry, so the estimate rests on the same reading of the text.
void TfrmNotaryInfo::ShowEstimate() {
  TNotaryEntry entry;
  entry.bookCountText = edtBookCount->text();
  lblEstimatedSize->setText(EstimatedStorageText(entry.bookCount()));
}

void TfrmNotaryInfo::btnSelectPathClick() {
  const QString folder = ChooseFolder(this, QStringLiteral("فولدر محل ذخیره تصاویر را انتخاب کنید"),
                                      FieldStartFolder(edtPath->text(), m_lastFolder));
  if (folder.isEmpty())
    return;
  m_lastFolder = folder;
  edtPath->setText(folder);
  edtPath->setFocus();
}

QLineEdit *TfrmNotaryInfo::FieldOf(TNotaryField field) const {
  switch (field) {
  case TNotaryField::Code: return edtNotary;
  case TNotaryField::Name: return edtNotaryName;
  case TNotaryField::NationalId: return edtNIN;
  case TNotaryField::Person: return edtNotaryOwner;
  case TNotaryField::Folder: return edtPath;
  case TNotaryField::BookCount: return edtBookCount;
  case TNotaryField::None: break;
  }
  return nullptr;
}

void TfrmNotaryInfo::Refuse(const QString &refusal, QLineEdit *field) {
  m_warningOpen = true;
  WarningDialog(refusal);
  m_warningOpen = false;
  // The operator mends what was refused: the focus goes where the mending is.
  if (field && !field->isReadOnly()) {
    field->setFocus();
    field->selectAll();
  }
}

void TfrmNotaryInfo::btnOkClick() {
  TNotaryEntry entry;
  entry.code = edtNotary->text();
  entry.notaryName = edtNotaryName->text();
  entry.nin = edtNIN->text();
  entry.person = edtNotaryOwner->text();
  entry.folder = edtPath->text();
  entry.bookCountText = edtBookCount->text();
  TNotaryField field = TNotaryField::None;
  const QString refusal = ValidateNotaryEntry(entry, NotaryCheck::WithNationalId, &field);
  if (!refusal.isEmpty()) {
    Refuse(refusal, FieldOf(field));
    return;
  }
  if (const QString folder = TypedFolderRefusal(entry.folder.trimmed()); !folder.isEmpty()) {
    Refuse(folder, edtPath);
    return;
  }
  if (Store) {
    const QString failure = Store(entry);
    if (!failure.isEmpty()) {
      m_warningOpen = true;
      WarningDialog(failure);
      m_warningOpen = false;
      return;
    }
  }
  Action = 1;
  accept();
}

void TfrmNotaryInfo::btnCancelClick() {
  Action = 0;
  reject();
}

// Reads the fields afresh. This works after the dialog has closed, because they keep their text
// until a later show in mode 1 or a new ShowOffice.
TNotaryEntry TfrmNotaryInfo::Entry() const {
  TNotaryEntry entry;
  entry.code = edtNotary->text();
  entry.notaryName = edtNotaryName->text();
  entry.nin = edtNIN->text();
  entry.person = edtNotaryOwner->text();
  entry.folder = edtPath->text();
  entry.bookCountText = edtBookCount->text();
  return entry.normalised();
}

void TfrmNotaryInfo::ShowOffice(const TOffice &row) {
  edtNotary->setText(row.code);
  edtNIN->setText(row.nin);
  edtNotaryOwner->setText(row.person_name);
  edtBookCount->setText(QString::number(row.book_count));
  edtPath->setText(row.save_path);
  m_shownFolder = row.save_path.trimmed();
  edtNotaryName->setText(row.notary_name);
}

void TfrmNotaryInfo::SetCodeEditable(bool editable) {
  edtNotary->setReadOnly(!editable);
}
