#pragma once

#include "imaging/PageBudget.h"
#include "imaging/ProcessResult.h"
#include "imaging/RgbImage.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct TKeys;
class TWorkspacePool;

// The image quality engine: measures a page image and converts it into the
// archived JPEG. It holds switches and the idle page buffers its calls reuse
// (shared by its copies); every image of a call belongs to that call, so one
// instance may serve several threads at once.
class TImPro {
public:
  TImPro();

  bool CheckColorDepth = false;
  bool CheckLightness = false;
  bool CheclBluriness = false; // read by the verdicts; blur samples are always taken
  bool AutoCrop = false;
  bool AutoRotate = false;
  bool DoResize = false; // write the JPEG with its hidden text
  int textPosition = 0;  // 0 text on the left of the image, 1 on the right, 2 both
  // Fill the result's Fingerprint and Thumbnail from the border crop's reduction.
  bool MakeFingerprint = false;
  int thumbnailWidth = 160;
  // A page whose estimated memory is above this is refused before it is decoded
  // (PageBudget.h), with or without DoResize: the estimate is always that of
  // archiving the page. An allocation failure fails the call.
  size_t pageMemoryBudget = kDefaultPageBudget;

  // Decodes loadFn (JPEG, PNG, BMP or TIFF, recognised from the content) as
  // the orientation it records shows it (EXIF for JPEG, the TIFF tag), turns a
  // portrait page to landscape, measures it, trims its border and,
  // with DoResize, writes it to saveFN as a JPEG at quality 40 whose EXIF
  // XPSubject holds hiddenText encrypted under the hidden-text key of keys. Throws
  // QuillonError naming the file and the reason when the source cannot be
  // decoded or the target cannot be written; a failed call leaves no target
  // file behind and an existing one unchanged.
  TProcessResult ProcessImage(const QString &loadFn, const QString &saveFN,
                              const QByteArray &hiddenText, const TKeys &keys) const;

  // The three measures of a sample (see SampleMeasures.h).
  static double GetLighthness(const TRgbView &bmp);
  static double GetBluriness(const TRgbView &bmp); // bmp becomes its edge image
  static void GetColorDepth(const TRgbView &bmp, bool &isColored, int &maxColor);

private:
  std::shared_ptr<TWorkspacePool> m_workspaces;

  TProcessResult Process(const QString &loadFn, const QString &saveFN, const QByteArray &hiddenText,
                         const TKeys &keys) const;
};
