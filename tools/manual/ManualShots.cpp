// Takes the user manual's pictures of the application's real windows.
//   quillon-manual-shots OUT_DIR
// Builds a made-up office with two books in a temporary data folder, opens the
// windows the way an operator reaches them, with every message box and folder
// chooser answered through the prompt seam, and writes OUT_DIR/<name>.png for
// each window. Exits with 1 when a window could not be driven or written.
#include "SampleOffice.h"
#include "ShotDriver.h"

#include "catalogue/TdmNotary.h"
#include "core/BookKey.h"
#include "core/KavoGlobal.h"
#include "core/Keys.h"
#include "core/QuillonError.h"
#include "import/BatchProcessor.h"
#include "ui/AppContext.h"
#include "ui/PromptScript.h"
#include "ui/TfrmAddBook.h"
#include "ui/TfrmAddBookConfirm.h"
#include "ui/TfrmAudit.h"
#include "ui/TfrmBackupOptions.h"
#include "ui/TfrmDashboard.h"
#include "ui/TfrmEditZipFile.h"
#include "ui/TfrmExport.h"
#include "ui/TfrmExportQC.h"
#include "ui/TfrmImportBookConfirm.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmMissedRows.h"
#include "ui/TfrmNotaryInfo.h"
#include "ui/TfrmNotaryList.h"
#include "ui/TfrmSwapImage.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

using namespace shots;

namespace {

void Require(bool ok, const QString &what) {
  if (!ok)
    throw std::runtime_error(what.toStdString());
}

// A prompt the driving did not prepare an answer for.
void Unexpected(const QString &what) {
  Fail(what);
  CloseModals();
}

// The missed rows of the new book: first the question met when the list is
// left empty, with the box the operator sees (so the prompt seam steps aside
// for it), then two rows typed in.
void EnterMissedRows(TfrmAddBook *add, const QDir &out) {
  WhenModal<TfrmMissedRows>([out](TfrmMissedRows *missed) {
    auto *rows = Control<QPlainTextEdit>(missed, "memMissed");
    rows->clear();
    Require(PromptScript::Pending() == 0, QStringLiteral("answers are waiting"));
    PromptScript::End();
    WhenModal<QMessageBox>([out, missed](QMessageBox *box) {
      ShootWithBox(missed, box, out, QStringLiteral("missed_rows_none"));
      QAbstractButton *no = box->button(QMessageBox::No);
      Require(no != nullptr, QStringLiteral("the question has no answer No"));
      no->click();
    });
    Control<QPushButton>(missed, "btnOk")->click();
    PromptScript::Begin(Unexpected);
    Require(missed->isVisible(), QStringLiteral("No left the missed rows dialog"));
    rows->setPlainText(QStringLiteral("4\n5"));
    Shoot(missed, out, QStringLiteral("missed_rows"));
    Control<QPushButton>(missed, "btnOk")->click();
  });
  Control<QPushButton>(add, "btnMissedRows")->click();
}

// The list shows the office; its edit button shows the office's data.
void ChooseOffice(TfrmMain &frm, const QDir &out, const TSampleOffice &office) {
  WhenModal<TfrmNotaryList>([out](TfrmNotaryList *list) {
    Shoot(list, out, QStringLiteral("notary_list"));
    WhenModal<TfrmNotaryInfo>([out](TfrmNotaryInfo *info) {
      Shoot(info, out, QStringLiteral("notary_info"));
      Control<QPushButton>(info, "btnCancel")->click();
    });
    Control<QPushButton>(list, "BitBtn2")->click();
    Control<QPushButton>(list, "BitBtn1")->click();
  });
  frm.show();
  Require(WaitFor([&] { return Control<QLabel>(&frm, "lblNotaryCode")->text() == office.code; }),
          QStringLiteral("the main window never showed the office"));
}

// A new book through the import dialog: the folder scan and the recording are the
// dialog's own; only the image processor's work is stood in for.
void ImportBook(TfrmMain &frm, const TOffice &chosen, const QDir &out, const QString &photos) {
  WhenModal<TfrmAddBook>([&chosen, out, photos](TfrmAddBook *add) {
    Control<QLineEdit>(add, "medtBookNo")->setText(QStringLiteral("45"));
    add->medtBookNoExit();
    WhenModal<TfrmAddBookConfirm>([&chosen, out, add](TfrmAddBookConfirm *confirm) {
      Shoot(confirm, out, QStringLiteral("add_book_confirm"));
      TPageList &pages = add->session().PageList;
      Require(!pages.empty(), QStringLiteral("the folder scan found no pages"));
      QString error;
      if (!FakeProcessing(pages,
                          BookKeyOf(chosen.code, pages.front()).TempFolderPath(chosen.save_path),
                          &error))
        Fail(error);
      confirm->OkClicked = true;
      confirm->accept();
    });
    PromptScript::AnswerFolder(photos);
    Control<QPushButton>(add, "btnSelectFolder")->click();
    add->SelectRow(3); // the page with the yellow mark
    Shoot(add, out, QStringLiteral("add_book"));
    EnterMissedRows(add, out);

    WhenModal<TfrmImportBookConfirm>([out](TfrmImportBookConfirm *confirm) {
      Control<QCheckBox>(confirm, "chkConfirm")->setChecked(true);
      Shoot(confirm, out, QStringLiteral("import_confirm"));
      Control<QPushButton>(confirm, "btnOk")->click();
    });
    PromptScript::AnswerInfo(); // the book is recorded
    Control<QPushButton>(add, "btnOk")->click();
    if (add->isVisible()) {
      PromptScript::AnswerConfirm(TDialogAnswer::Yes); // leave the dialog without the book
      throw std::runtime_error("the import dialog did not record the book");
    }
  });
  Control<QPushButton>(&frm, "btnAddNotary")->click();
}

// The package of the older book only, so that the book list shows both marks.
void ExportOlderBook(TfrmMain &frm, const QDir &out, const QString &packages) {
  WhenModal<TfrmExport>([out, packages](TfrmExport *exporter) {
    Control<QPushButton>(exporter, "Button1")->click();
    auto *grid = Control<QTableWidget>(exporter, "sgExport");
    int row = 0;
    while (row < exporter->ExportBooks.size() &&
           exporter->ExportBooks[row].key.number != QLatin1String("0044"))
      ++row;
    Require(row < grid->rowCount() && grid->item(row, 1),
            QStringLiteral("the export dialog does not list book 0044"));
    const QRect cell = grid->visualItemRect(grid->item(row, 1));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell.center());
    grid->clearSelection(); // the highlight would hide the check marks
    PromptScript::AnswerFolder(packages);
    Control<QPushButton>(exporter, "btnSelectFolder")->click();
    Control<QCheckBox>(exporter, "chkConfirm")->setChecked(true);
    Shoot(exporter, out, QStringLiteral("export"));
    PromptScript::AnswerInfo(); // how many packages were built
    Control<QPushButton>(exporter, "btnOk")->click();
    if (exporter->isVisible())
      Control<QPushButton>(exporter, "btnClose")->click();
  });
  Control<QPushButton>(&frm, "btnExport")->click();
  Require(!QDir(packages).entryList({QStringLiteral("*.zip")}, QDir::Files).isEmpty(),
          QStringLiteral("no package was built"));
}

void VerifyPackages(TfrmMain &frm, const QDir &out, const QString &packages) {
  WhenModal<TfrmExportQC>([out, packages](TfrmExportQC *verifier) {
    PromptScript::AnswerFolder(packages);
    Control<QPushButton>(verifier, "btnSelectFolder")->click();
    Shoot(verifier, out, QStringLiteral("export_qc"));
    WhenModal<QPrintPreviewDialog>([out](QPrintPreviewDialog *preview) {
      // Opened maximised; a window of the main window's size shows the page as well.
      preview->setWindowState(Qt::WindowNoState);
      preview->resize(1100, 800);
      WaitFor([] { return false; }, 300);
      Shoot(preview, out, QStringLiteral("print_preview"));
      preview->reject();
    });
    Control<QPushButton>(verifier, "btnPrint")->click();
    Control<QPushButton>(verifier, "btnClose")->click();
  });
  Control<QPushButton>(&frm, "btnExportQC")->click();
}

void EditPackages(TfrmMain &frm, const QDir &out, const QString &packages) {
  WhenModal<TfrmEditZipFile>([out, packages](TfrmEditZipFile *editor) {
    PromptScript::AnswerFolder(packages);
    PromptScript::AnswerConfirm(TDialogAnswer::Yes); // read the packages found
    Control<QPushButton>(editor, "btnSelectFolder")->click();
    Control<QLineEdit>(editor, "edtNewNotaryName")
        ->setText(QStringLiteral("دفترخانه نمونه شماره ۲۴۸"));
    Shoot(editor, out, QStringLiteral("edit_zip"));
    Control<QPushButton>(editor, "btnClose")->click();
  });
  auto *menu = Control<QMenu>(&frm, "ppmExport");
  Require(!menu->actions().isEmpty(), QStringLiteral("the package menu is empty"));
  menu->actions().first()->trigger();
}

void ShowStatistics(TfrmMain &frm, const QDir &out) {
  WhenModal<TfrmDashboard>([out](TfrmDashboard *dashboard) {
    Shoot(dashboard, out, QStringLiteral("dashboard"));
    Control<QPushButton>(dashboard, "btnClose")->click();
  });
  Control<QPushButton>(&frm, "btnDashboard")->click();
}

// One backup first, so that the dialog shows the date of the last one.
void BackUp(TfrmMain &frm, const QDir &out) {
  WhenModal<TfrmBackupOptions>([](TfrmBackupOptions *backup) {
    PromptScript::AnswerInfo(); // the backup is made
    Control<QPushButton>(backup, "btnDoBackup")->click();
  });
  Control<QPushButton>(&frm, "btnBackup")->click();
  WhenModal<TfrmBackupOptions>([out](TfrmBackupOptions *backup) {
    Shoot(backup, out, QStringLiteral("backup"));
    Control<QPushButton>(backup, "btnCancel")->click();
  });
  Control<QPushButton>(&frm, "btnBackup")->click();
}

// A page of the shown book replaced by a new photograph, up to the moment of
// choosing: the dialog with both pictures.
void ReplacePage(TfrmMain &frm, const QDir &out, const QString &photo) {
  WhenModal<TfrmSwapImage>([out, photo](TfrmSwapImage *swap) {
    PromptScript::AnswerFile(photo);
    Control<QPushButton>(swap, "btnSelectImage")->click();
    Shoot(swap, out, QStringLiteral("swap_image"));
    Control<QPushButton>(swap, "btnCancel")->click();
  });
  Control<QPushButton>(&frm, "btnSwapImage")->click();
}

// The audit after harm done to book 45's folder: a page changed, a page gone,
// a stray file; then the book list with its warning.
void AuditArchive(TfrmMain &frm, const QDir &out, const TSampleOffice &office) {
  const QDir book(
      TBookKey{office.code, QStringLiteral("0045"), QStringLiteral("N"), QString()}.FolderPath(
          office.archive));
  const QStringList pages = book.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
  Require(pages.size() >= 4, QStringLiteral("book 45 has too few pages to harm"));
  QFile changed(book.filePath(pages[1]));
  // Archived pages are kept read-only.
  Require(changed.setPermissions(changed.permissions() | QFile::WriteOwner) &&
              changed.open(QIODevice::Append) && changed.write("\0", 1) == 1,
          QStringLiteral("cannot change ") + changed.fileName());
  changed.close();
  Require(QFile::copy(book.filePath(pages[0]), book.filePath(QStringLiteral("IMG_0007.jpg"))) &&
              QFile::remove(book.filePath(pages[3])),
          QStringLiteral("cannot harm book 45"));
  WhenModal<TfrmAudit>([out](TfrmAudit *audit) {
    Control<QPushButton>(audit, "btnStart")->click();
    Require(audit->Audited(), QStringLiteral("the audit did not finish"));
    Shoot(audit, out, QStringLiteral("audit"));
    Control<QPushButton>(audit, "btnClose")->click();
  });
  Control<QAction>(&frm, "actAudit")->trigger();
  // The book list with its heading, down to the heading of the page list.
  const QWidget *books = Control<QTableView>(&frm, "dbgBook");
  const QRect grid(books->mapTo(&frm, QPoint(0, 0)), books->size());
  const QWidget *pageHeading = Control<QLabel>(&frm, "lblFileCount");
  const QPoint top = Control<QLabel>(&frm, "lblFolderCount")->mapTo(&frm, QPoint(0, 0));
  const QPoint bottom = pageHeading->mapTo(&frm, QPoint(0, pageHeading->height()));
  ShootPart(&frm, QRect(grid.left() - 4, top.y() - 6, grid.width() + 8, bottom.y() - top.y() + 12),
            out, QStringLiteral("book_list_warning"));
}

void ShootMainWindow(TfrmMain &frm, const QDir &out) {
  auto *pages = Control<QTableView>(&frm, "dbgPage");
  Require(pages->model() && pages->model()->rowCount() > 1,
          QStringLiteral("the main window shows no pages"));
  pages->setCurrentIndex(pages->model()->index(1, 0));
  Shoot(&frm, out, QStringLiteral("main"));
}

void ShootAll(const QDir &out, const QString &dataFolder) {
  TdmNotary dm{TKeys::Defaults()};
  TAppContext context(dm, TAppPaths::For(dataFolder, dataFolder));
  TfrmMain frm(context);
  frm.Terminate = [] { Fail(QStringLiteral("the office list was left without a choice")); };
  Require(frm.CreateStep(), QStringLiteral("cannot open the catalogue"));

  TSampleOffice office;
  office.archive = QDir(dataFolder).filePath(QStringLiteral("archive"));
  QString officeError;
  const bool officeRecorded =
      dm.CreateNotary(office.code, office.nin, office.person, office.archive, office.bookCount,
                      office.name, &officeError);
  Require(officeRecorded, QStringLiteral("cannot record the office: ") + officeError);
  const QDir photos(QDir(dataFolder).filePath(QStringLiteral("photos")));
  QString error;
  Require(RecordSampleBook(dm, office, QStringLiteral("0044"),
                           photos.filePath(QStringLiteral("book-44")), 5, &error),
          error);
  const QString book45 = photos.filePath(QStringLiteral("book-45"));
  Require(WriteSamplePhotos(book45, 6, 4500, &error), error);
  const QString retake = photos.filePath(QStringLiteral("retake"));
  Require(WriteSamplePhotos(retake, 1, 4600, &error), error);
  const QString packages = QDir(dataFolder).filePath(QStringLiteral("packages"));
  Require(QDir().mkpath(packages), QStringLiteral("cannot make ") + packages);

  frm.resize(1280, 800);
  ChooseOffice(frm, out, office);
  ImportBook(frm, context.office, out, book45);
  ExportOlderBook(frm, out, packages);
  VerifyPackages(frm, out, packages);
  EditPackages(frm, out, packages);
  ShowStatistics(frm, out);
  BackUp(frm, out);
  ShootMainWindow(frm, out);
  ReplacePage(frm, out, QDir(retake).filePath(QStringLiteral("IMG_0001.jpg")));
  AuditArchive(frm, out, office);
  if (PromptScript::Pending() > 0)
    Fail(QStringLiteral("%1 prepared answers were not asked for").arg(PromptScript::Pending()));
  frm.hide();
}

QtMessageHandler previousHandler = nullptr;

// The offscreen platform's remarks on every window would bury the build's output.
void QuietPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (message.startsWith(QLatin1String("This plugin does not support")) ||
      message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
    return;
  if (previousHandler)
    previousHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  previousHandler = qInstallMessageHandler(QuietPlatform);
  QLocale::setDefault(QLocale::c());
  QApplication app(argc, argv);
  ApplyTheme(app);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fputs("usage: quillon-manual-shots OUT_DIR\n", stderr);
    return 2;
  }
  QDir out(args.at(1));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot make %s\n", qPrintable(out.path()));
    return 1;
  }
  for (const QString &old : out.entryList({QStringLiteral("*.png")}, QDir::Files))
    out.remove(old);
  // Folder names in Latin letters read the same way in every field that shows a path.
  QTemporaryDir data(QDir::tempPath() + QStringLiteral("/quillon-XXXXXX"));
  if (!data.isValid()) {
    std::fputs("no temporary folder\n", stderr);
    return 1;
  }
  // A window that waits for something that never comes must not hold the build up.
  QTimer::singleShot(120000, [] {
    std::fputs("quillon-manual-shots: gave up after two minutes\n", stderr);
    std::_Exit(1);
  });

  PromptScript::Begin(Unexpected);
  try {
    ShootAll(out, data.path());
  } catch (const QuillonError &e) {
    Fail(e.message());
  } catch (const std::exception &e) {
    Fail(QString::fromUtf8(e.what()));
  }
  PromptScript::End();
  return failures().isEmpty() ? 0 : 1;
}
