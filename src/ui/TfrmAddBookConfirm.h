#pragma once

#include <QDialog>

#include <memory>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TBatchProcessor;
struct TAppContext;
struct TImportSession;
struct TBatchOutcome;

// "تأیید تصاویر دفتر": asks on which side of the images the text lies, then runs batch
// processing of the session's `PageList` and, when every page came back, replaces the list.
class TfrmAddBookConfirm : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAddBookConfirm(const TAppContext &ctx, TImportSession &session,
                              QWidget *parent = nullptr);
  // The book about to be processed; the warning line shows only when cameraWarning.
  void ShowBook(const QString &code, const QString &bookNo, qsizetype fileCount, bool cameraWarning,
                const QString &warningCaption);
  ~TfrmAddBookConfirm() override;

  int textPosition = 0;
  bool OkClicked = false; // set only when the processed records replaced `PageList`

  void btnOkMultiExeClick();
  void ShowCameraHint();
  bool isProcessing() const;

  // Leaving the dialog while the pages are processed stops the processes.
  void done(int result) override;

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void SetRunningLook(bool running);
  void ShowProgress(int done, int total);
  void Finished(const TBatchOutcome &outcome);

  std::unique_ptr<TBatchProcessor> m_batch;

  // Filled by the import dialog before showing.
  QLabel *lblBookNo;
  QLabel *lblCode;
  QLabel *lblFCount;
  QFrame *pnlWarning;
  QLabel *lblWarning; // the warning's caption
  QPushButton *btnCameraHelp;
  QLabel *Label3;
  QGroupBox *rgTextPosition;
  QButtonGroup *rgTextPositionItems; // ids 0, 1, 2
  QLabel *lblProgress;
  QLabel *lblCurrentProcess;
  QProgressBar *pbProgress;
  QLabel *lblNumThread;
  QPushButton *btnOkMultiExe;
  QPushButton *btnClose;
  QPushButton *btnStop; // shown while the pages are processed

  const TAppContext &m_ctx;
  TImportSession &m_session;
};
