#pragma once

#include "core/BookKey.h"
#include "core/Office.h"
#include "import/BatchProcessor.h"
#include "import/BookHelper.h"

#include <QString>
#include <QStringList>

#include <functional>

class TdmNotary;
class TImportPrompts;

// The batch of a book of office: the image processor in appPath, the pages processed
// into the book's temporary folder.
TBatchSettings BatchSettingsOf(const TOffice &office, const QString &appPath,
                               const TBookInfo &firstPage, int textPosition,
                               int processorCount = 0);

// The book types of `cmbBookType` by item index: letter, item text and the short label
// of the import confirmation.
constexpr int BookTypeCount = 6;
QString BookTypeLetter(int index);        // empty outside 0..5
int BookTypeIndex(const QString &letter); // -1 for an unknown letter
QString BookTypeItemText(int index);
QString BookTypeConfirmLabel(const QString &letter);

// What the folder scan made of a folder: the numbered page records and the camera.
struct TScanResult {
  TPageList pages;
  QString cameraText;         // "make,model" of the deciding sample, "نامشخص" when unknown
  bool cameraWarning = false; // the camera is not an approved one
  QString warningCaption;     // the caption of the batch dialog's `pnlWarning`
};

// The UI-free part of importing one book: the key checks, the folder scan with its
// refusals and leftover folders, the camera check and batch processing.
class TBookImport {
public:
  TBookImport(TdmNotary &dm, TOffice office);

  // Leaving the book number field: the text padded to four digits.
  static QString NormalizeBookNumber(const QString &text);
  // The refusal for a book number or type that cannot be used, before any folder is
  // chosen; empty when both are fine. bookNumber as typed; bookType the letter.
  static QString KeyRefusal(const QString &bookNumber, const QString &bookType);

  // Lists the images of folder, refuses a book already recorded, offers to delete or
  // overwrite leftover folders of the book, builds one record per image and numbers
  // them. On a refusal or a No the operator has been told why and false comes back
  // with nothing recorded and the folders as the answers left them. The key's office
  // is the importing office.
  bool ScanFolder(const QString &folder, const TBookKey &key, bool firstPageIsZero,
                  bool doubleSided, const TMissedRows &missedRows, TImportPrompts &prompts,
                  TScanResult &result);

  // The camera text of the first, middle and last image of the list.
  static QString CameraText(const TPageList &pages);
  static bool CameraWarning(const QString &cameraText);
  static QString CameraWarningCaption(const QString &cameraText);

  // Batch processing through the image processor in appFolder, waiting in a local
  // event loop until every range has delivered (the command line and tests; the dialog
  // runs `TBatchProcessor` itself). On success pages holds the processed records; on
  // failure pages is unchanged and the reason is in *errorMessage.
  bool ProcessPages(TPageList &pages, const QString &appFolder, int textPosition,
                    QString *errorMessage,
                    const std::function<void(int done, int total)> &progress = {});

  const TOffice &office() const { return m_office; }

private:
  TdmNotary &m_dm;
  TOffice m_office;
};

// The verdict line of a page: the caption of the import dialog's `pnlStatus` with the
// approximate DPI appended.
QString PageStatusCaption(const TBookInfo &page);
// Why a page blocks the recording (its colour and size checks); empty when it does not.
QStringList PageBlockingReasons(const TBookInfo &page);
// The row label of the grid and the confirmation: "001", or "001-002" for a
// double-sided image.
QString PageRowLabel(const TBookInfo &page);

// The values of the import confirmation (`TfrmImportBookConfirm`).
struct TImportConfirmation {
  QString code;
  QString bookNo;
  bool doubleSide = false;
  QString bookTypeLabel;
  QString duplicateLabel; // "بلی" or "خیر"
  int pageCount = 0;
  int missedCount = 0;
  QString lastPage;
  int good = 0;
  int notBad = 0;
  int bad = 0;
  int repeats = 0; // pairs of pages that look like one page photographed twice
};
TImportConfirmation ImportConfirmation(const QString &code, const QString &bookNo,
                                       const TPageList &pages, const TMissedRows &missedRows);
// The confirmation's line on suspected repeats; empty when there are none.
QString RepeatsConfirmText(int repeats);
// The head of office's statement of the confirmation.
QString HeadStatement(const QString &person, const QString &code);
