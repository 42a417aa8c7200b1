// Takes the user manual's pictures of the application's real windows.
//   quillon-manual-shots OUT_DIR
// Builds a made-up office with two books in a temporary data folder, opens the
// windows the way an operator reaches them, with every message box and folder
// chooser answered through the prompt seam, and writes OUT_DIR/<name>.png for
// each window. Exits with 1 when a window could not be driven or written.
#include "SampleOffice.h"
#include "ShotDriver.h"

#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/Keys.h"
#include "core/QuillonError.h"
#include "import/BatchProcessor.h"
#include "ui/AppContext.h"
#include "ui/PromptScript.h"
#include "ui/TfrmAddBook.h"
#include "ui/TfrmAddBookConfirm.h"
#include "ui/TfrmBackupOptions.h"
#include "ui/TfrmDashboard.h"
#include "ui/TfrmEditZipFile.h"
#include "ui/TfrmExport.h"
#include "ui/TfrmExportQC.h"
#include "ui/TfrmImportBookConfirm.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmNotaryInfo.h"
#include "ui/TfrmNotaryList.h"
#include "ui/Theme.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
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
      if (!FakeProcessing(
              pages, BookTempFolder(chosen.NOTARY_PATH, chosen.NOTARY_CODE, pages.front()), &error))
        Fail(error);
      confirm->OkClicked = true;
      confirm->accept();
    });
    PromptScript::AnswerFolder(photos);
    Control<QPushButton>(add, "btnSelectFolder")->click();
    add->SelectRow(3); // the page with the yellow mark
    Shoot(add, out, QStringLiteral("add_book"));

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
           exporter->ExportBooks[row].book_no != QLatin1String("0044"))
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
  Require(dm.CreateNotary(office.code, office.nin, office.person, office.archive, office.bookCount,
                          office.name),
          QStringLiteral("cannot record the office: ") + dm.lastError());
  const QDir photos(QDir(dataFolder).filePath(QStringLiteral("photos")));
  QString error;
  Require(RecordSampleBook(dm, office, QStringLiteral("0044"),
                           photos.filePath(QStringLiteral("book-44")), 5, &error),
          error);
  const QString book45 = photos.filePath(QStringLiteral("book-45"));
  Require(WriteSamplePhotos(book45, 6, 4500, &error), error);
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

  PromptScript::Begin([](const QString &what) {
    Fail(what);
    CloseModals();
  });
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
