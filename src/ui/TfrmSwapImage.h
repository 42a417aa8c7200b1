#pragma once

#include "import/TPageReplacement.h"
#include "ui/TWindowWorker.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TdmNotary;
struct TAppContext;
class TImageView;
struct TImportSession;

// "جابجایی تصویر": puts a newly photographed image in place of one page's image, for a
// recorded book (`sfDB`) or for the book being imported (`sfMemory`).
class TfrmSwapImage : public QDialog {
  Q_OBJECT
public:
  // session: the import whose records `sfMemory` replaces; the main window's dialog works
  // on recorded pages only and has none.
  explicit TfrmSwapImage(TAppContext &ctx, QWidget *parent = nullptr,
                         TImportSession *session = nullptr);

  // Set by the caller before showing; for sfMemory, bi_Index is the record's index in
  // the session's `PageList`.
  TSwapPage page;
  // Set when the replacement was accepted.
  bool isOk = false;

  // The caller's displayed image, shown as the current one.
  void CopyCurrentImage(const QString &fileName);

  void btnSelectImageClick();
  void btnDoSwapClick();

  // Not while the chosen image is processed.
  void done(int result) override;

protected:
  void showEvent(QShowEvent *event) override;

private:
  TPageReplacement Replacement() const;
  // Shows what the chosen image would make of the page, before it is taken.
  void ShowVerdict(const TCandidateVerdict &verdict);
  // Where the chooser opens before an image was chosen in this run.
  QString PageSourceFolder() const;

  const TAppContext &m_ctx;
  TdmNotary &m_dm;
  TImportSession *m_session;
  QString m_chosenImage;
  QString m_lastFolder;   // where the image chosen last lies; the chooser opens there
  TWindowWorker m_worker; // processes the chosen image

  TImageView *ieOld;
  TImageView *ieNew;
  QLabel *lblVerdict;
  QPushButton *btnSelectImage;
  QPushButton *btnDoSwap;
  QPushButton *btnCancel;
};
