#pragma once

#include "import/ImportSession.h"
#include "ui/PageRepeatMarks.h"
#include "ui/TWindowWorker.h"

#include <QDialog>

class QCheckBox;
class QKeyEvent;
class QTabWidget;
class TReviewGrid;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TdmNotary;
struct TAppContext;
class TImageView;
class TfrmAddBookConfirm;
class TfrmImportBookConfirm;
class TfrmMissedRows;
class TfrmSwapImage;
class TfrmSwapRows;

// "ورود تصاویر دفتر جدید به نرم افزار": one new book of the chosen office, from the
// folder of its page images to the recorded book. Owns the import's session and lends it
// to the dialogs it opens; the main window reads `ActionType` after the dialog closes.
class TfrmAddBook : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAddBook(TAppContext &ctx, QWidget *parent = nullptr);
  ~TfrmAddBook() override;

  int ActionType = 0; // 1 once the book has been recorded
  // The last accepted states of the two numbering check boxes.
  bool ZeroCheckBox = true;
  bool DoublePageCheckBox = false;

  // Book key of the import.
  QString ImportBookNumber;
  QString ImportBookType;
  QString ImportBookDuplicated;

  TfrmAddBookConfirm *frmAddBookConfirm() const { return m_addBookConfirm; }
  TfrmImportBookConfirm *frmImportBookConfirm() const { return m_importBookConfirm; }
  TfrmMissedRows *frmMissedRows() const { return m_missedRows; }
  TfrmSwapRows *frmSwapRows() const { return m_swapRows; }
  TfrmSwapImage *frmSwapImage() const { return m_swapImage; }
  TImportSession &session() { return m_session; }

  void medtBookNoExit();
  // Asks for the folder of the book's images ("انتخاب", "...", a double click on the
  // field); the chooser opens at the folder in the field, else the one chosen last.
  void SelectFolder();
  // Enter in the folder field: the typed or pasted folder, refused when it is missing.
  void edtPathReturn();
  // Fills the grid and the list, keeping the selected page (the first when none).
  void ShowPages();
  void SelectRow(int gridRow); // 1-based, as the grid's header is row 0
  void SelectIndex(int index); // into the session's page list
  void sgPagesClick();
  // A grid row dragged from row from to row to (both 1-based).
  void sgPagesDragDrop(int from, int to);
  void btnMoveUpClick();
  void btnMoveDownClick();
  void btnMoveNClick();
  void btnRowIsDuplicateClick();
  void btnDeletImageClick();
  void btnMissedRowsClick();
  void btnCheckColorClick();
  void btnSwapImageClick();
  void btnOkClick();
  // Reads the fingerprints and thumbnails of the processed pages afresh.
  void LoadPageLooks();
  void btnJumpRepeatClick();
  void btnDismissRepeatClick();
  void btnUndoClick();

  // Leaving the dialog before the book is recorded asks first.
  void done(int result) override;

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void BuildLayout();
  QLayout *BuildKeyFields();
  QTableWidget *BuildPageGrid();
  QTabWidget *BuildPageViews();
  QLayout *BuildListColumn();
  QLayout *BuildViewColumn();
  void ConnectControls();
  void FormShow();
  int SelectedGridRow() const;
  int SelectedIndex() const;
  // Recording or the colour re-check runs: nothing may change the list.
  bool Busy() const;
  TReviewFilter Filter() const;
  TReviewOrder Order() const;
  void ShowPagesAt(int select);
  void ClearReview();
  void ShowPartner();
  // Shows what an edit of the session reports and selects the page it names.
  void Apply(const TSessionEdit &edit);
  void NextNeedingAttention(bool forward);
  void SelectEnd(bool last);
  bool ReviewKey(QKeyEvent *key);
  void NumberingBoxClicked(QCheckBox *box, bool &remembered);
  void cmbDuplicateChange(int index);
  // The book number and type allow a folder to be taken; tells the operator when not.
  bool KeyAccepted();
  // Scans folder, chosen or typed, as the book's images.
  void TakeFolder(const QString &folder);
  QString TempFolder() const;
  // An import left without recording: what it processed into the temporary folder goes.
  void DiscardProcessedPages();
  QString ProcessedFile(int index) const;
  int RepeatPartner(int index) const;

  TAppContext &m_ctx;
  TdmNotary &m_dm;
  TImportSession m_session;
  TfrmAddBookConfirm *m_addBookConfirm = nullptr;
  TfrmImportBookConfirm *m_importBookConfirm = nullptr;
  TfrmMissedRows *m_missedRows = nullptr;
  TfrmSwapRows *m_swapRows = nullptr;
  TfrmSwapImage *m_swapImage = nullptr;
  int m_current = -1; // the selected page's index
  TThumbnailCache m_thumbnails;
  int m_dragFrom = -1;
  QString m_lastFolder;  // the images' folder taken last in this run
  QString m_batchFolder; // the temporary folder the batch processed into, while unrecorded
  bool m_recording = false;
  TWindowWorker m_worker; // records the book

  QLabel *lblNotaryCode = nullptr;
  QLabel *lblNotaryName = nullptr;
  QLineEdit *medtBookNo = nullptr;
  QComboBox *cmbBookType = nullptr;
  QComboBox *cmbDuplicate = nullptr;
  QLineEdit *edtPath = nullptr;
  QPushButton *btnSelectFolder = nullptr;
  QPushButton *btnDefPath = nullptr;
  QCheckBox *chkFirstPageIsZero = nullptr;
  QCheckBox *chkDoublePage = nullptr;
  QTableWidget *sgPages = nullptr;
  TReviewGrid *lvPages = nullptr;
  QTabWidget *tabPages = nullptr;
  QComboBox *cmbFilter = nullptr;
  QComboBox *cmbOrder = nullptr;
  QLabel *lblReviewNote = nullptr;
  TImageView *ie1 = nullptr;
  TImageView *ie2 = nullptr; // the page the selected one seems to repeat, beside it
  QLabel *lblRowInfo = nullptr;
  QLabel *lblZoom = nullptr;
  QLabel *lblFileCount = nullptr;
  QLabel *pnlStatus = nullptr;
  QLabel *lblGood = nullptr;
  QLabel *lblNotBad = nullptr;
  QLabel *lblBad = nullptr;
  QProgressBar *pbProcess = nullptr;
  QPushButton *btnSortByDate = nullptr;
  QPushButton *btnSortByName = nullptr;
  QPushButton *btnSortByDigitPart = nullptr;
  QPushButton *btnMoveUp = nullptr;
  QPushButton *btnMoveDown = nullptr;
  QPushButton *btnMoveN = nullptr;
  QPushButton *btnRowIsDuplicate = nullptr;
  QPushButton *btnDeletImage = nullptr;
  QPushButton *btnMissedRows = nullptr;
  QPushButton *btnCheckColor = nullptr;
  QPushButton *btnJumpRepeat = nullptr;    // to the page the current one seems to repeat
  QPushButton *btnDismissRepeat = nullptr; // the current page's repeat mark is wrong
  QPushButton *btnSwapImage = nullptr;
  QPushButton *btnUndo = nullptr;
  QPushButton *btnCompare = nullptr;
  QPushButton *btnRefresh = nullptr;
  QPushButton *btnHelp = nullptr;
  QPushButton *btn6 = nullptr; // zoom in
  QPushButton *btn2 = nullptr; // zoom out
  QPushButton *btn3 = nullptr; // actual size
  QPushButton *btn4 = nullptr; // fit height
  QPushButton *btn5 = nullptr; // fit width
  QPushButton *btnOk = nullptr;
  QPushButton *btnCancel = nullptr;
};
