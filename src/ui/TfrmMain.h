#pragma once

#include <QMainWindow>
#include <functional>

class QFrame;
class QLabel;
class QLayout;
class QMenu;
class QPushButton;
class BookListModel;
class PageListModel;
class TImageView;
class TfrmDashboard;
class TfrmAddBook;
class TfrmEditZipFile;
class TfrmSwapImage;
class TfrmAudit;
class TfrmBookHistory;
struct TBookKey;
class TfrmExport;
class TfrmExportQC;
class QTableView;
class TdmNotary;
struct TAppContext;
struct TBookRow;
struct TPageRow;
class TfrmAbout;
class TfrmBackupOptions;
class TfrmChangeHistory;
class TfrmNotaryInfo;
class TfrmNotaryList;

// The main window: the chosen office, its books and pages, and the way to
// every other function of the application.
class TfrmMain : public QMainWindow {
  Q_OBJECT
public:
  explicit TfrmMain(TAppContext &ctx, QWidget *parent = nullptr);
  ~TfrmMain() override;

  // Makes the backup folder, opens the catalogue and reads config.ini into the
  // context. False when the catalogue cannot be opened: the operator has been
  // told and the application must end.
  bool CreateStep();

  // Ends the process without the closing questions (exit code 0). Tests
  // replace it to observe the request.
  std::function<void()> Terminate;

  int AddedBooklets = 0;

  TfrmNotaryList *frmNotaryList() const { return m_notaryList; }
  TfrmAbout *frmAbout() const { return m_about; }
  TfrmChangeHistory *frmChangeHistory() const { return m_changeHistory; }
  TfrmBackupOptions *frmBackupOptions() const { return m_backupOptions; }

  void FirstShow();
  void btnConfigClick();
  void btnHelpClick();
  void btnAboutClick();
  void btnChangeHistoryClick();
  void btnEditExportFileClick();
  void btnBackupClick();
  void btnDeleteNotaryClick();
  void btnDashboardClick();
  // Reloads the pages and counters of the book chosen in the book list.
  void LoadCurrentBook();
  // The status bar's counts of good, acceptable and unsuitable pages of the shown book.
  void ShowQualityCounts(int32_t good, int32_t notbad, int32_t bad);
  // Shows the page chosen in the page list.
  void LoadCurrentImage();
  BookListModel *bookModel() const { return m_bookModel; }
  PageListModel *pageModel() const { return m_pageModel; }
  TfrmDashboard *frmDashboard() const { return m_dashboard; }
  TfrmExport *frmExport() const { return m_export; }
  TfrmExportQC *frmExportQC() const { return m_exportQC; }
  TfrmEditZipFile *frmEditZipFile() const { return m_editZipFile; }
  void btnExportClick();
  void btnAddNotaryClick();
  void btnSwapImageClick();
  TfrmAddBook *frmAddBook() const { return m_addBook; }
  TfrmSwapImage *frmSwapImage() const { return m_swapImage; }
  TfrmAudit *frmAudit() const { return m_audit; }
  void AuditClick();
  TfrmBookHistory *frmBookHistory() const { return m_bookHistory; }
  // "تاریخچه دفتر" of the book chosen in the book list.
  void BookHistoryClick();
  // Counts a book imported in this run and offers the automatic backup after every tenth.
  void BookImported();

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  void BuildLayout();
  QWidget *BuildOfficeColumn();
  QFrame *BuildOfficeBox();
  QLayout *BuildActions();
  QWidget *BuildImageArea();
  void BuildStatusBar();
  void BuildMenus();
  void ConnectControls();
  void BuildShortcuts();
  void ShowOffice();
  void LoadNotaryBooks();
  // The chosen office is offered first at the next start.
  void RememberOffice();
  // Makes the book of key current, with its pages; the first book stays when it is not listed.
  void SelectBook(const TBookKey &key);
  void ShowAuditWarnings();
  const TBookRow *CurrentBook() const;
  const TPageRow *CurrentPage() const;

  TAppContext &m_ctx;
  TdmNotary &m_dm;
  TfrmNotaryInfo *m_notaryInfo;
  TfrmNotaryList *m_notaryList;
  TfrmAbout *m_about;
  TfrmChangeHistory *m_changeHistory;
  TfrmBackupOptions *m_backupOptions;
  TfrmDashboard *m_dashboard;
  TfrmExport *m_export;
  TfrmExportQC *m_exportQC;
  TfrmEditZipFile *m_editZipFile;
  TfrmAddBook *m_addBook;
  TfrmSwapImage *m_swapImage;
  TfrmAudit *m_audit;
  TfrmBookHistory *m_bookHistory;
  BookListModel *m_bookModel;
  PageListModel *m_pageModel;
  bool m_shown = false;
  bool m_terminating = false;

  // Office box.
  QLabel *lblNotaryCode;
  QLabel *lblNotaryName;
  QLabel *lblFolder;
  QPushButton *btnConfig;
  QPushButton *btnAddNotary;
  QPushButton *btnDeleteNotary;
  QPushButton *btnDashboard;
  QPushButton *btnExport;
  QPushButton *btnExportQC;
  QPushButton *btnEditExportFile;
  QPushButton *btnBackup;
  QPushButton *btnAudit;
  // Lists.
  QLabel *lblFolderCount;
  QTableView *dbgBook;
  QLabel *lblFileCount;
  QTableView *dbgPage;
  QLabel *pnlRowInfo;
  // Image area.
  QPushButton *btn1;
  QPushButton *btn2;
  QPushButton *btn3;
  QPushButton *btn4;
  QPushButton *btn5;
  QLabel *lblZoom;
  QPushButton *btnSwapImage;
  QPushButton *btnChangeHistory;
  QPushButton *btnHelp;
  QPushButton *btnAbout;
  TImageView *ieMain;
  QLabel *pnlStatus;
  QLabel *lblGood;
  QLabel *lblNotBad;
  QLabel *lblBad;
  // Status bar panels.
  QLabel *sbOrganisation;
  QLabel *sbVersion;
  QLabel *sbEmpty;
  QMenu *ppmExport;
  QMenu *ppmBook; // the book list's menu: the audit of the office's files
};
