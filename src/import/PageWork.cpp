/*
 * Runs one page through the image engine and turns the outcome into the page's record.
 * ApplyPageWork leads: it processes the image, writes the look files beside the target, copies the
 * measurements and then judges them, with StorePageChecks putting the verdicts into the record.
 * The same engine object serves processing and judging, so its switches reach both.
 */
#include "import/PageWork.h"

#include "core/QuillonError.h"
#include "imaging/ProcessResult.h"
#include "imaging/QualityRules.h"
#include "imaging/TImPro.h"
#include "import/PageLooks.h"

TImPro BatchImageEngine(int textPosition) {
  TImPro engine;
  engine.CheckColorDepth = true;
  engine.CheckLightness = true;
  engine.CheclBluriness = true;
  engine.AutoCrop = true;
  engine.AutoRotate = true;
  engine.DoResize = true;
  engine.textPosition = textPosition;
  engine.MakeFingerprint = true;
  return engine;
}

void CopyProcessResult(const TProcessResult &result, TBookInfo &record) {
  record.originalDateTime.setText(QString::fromUtf8(result.OriginalDateTime));
  record.CameraModel.setText(QString::fromUtf8(result.Device));
  record.color_depth = result.ColorDepth;
  record.width = result.WID;
  record.height = result.HEI;
  record.dpi = result.dpiEstimation;
  record.l1 = result.l_val[0];
  record.l2 = result.l_val[1];
  record.l3 = result.l_val[2];
  record.l4 = result.l_val[3];
  record.l_avg = result.avgLightness;
  double *const blur[] = {&record.b1, &record.b2, &record.b3, &record.b4, &record.b5,
                          &record.b6, &record.b7, &record.b8, &record.b9, &record.b10};
  // Each value goes to the field of its position, b_val[0] to b1 and so on; blur has ten entries,
  // so b_val may hold no more.
  for (size_t i = 0; i < result.b_val.size(); ++i)
    *blur[i] = result.b_val[i];
  record.b_avg = result.avgBluriness;
  record.size_1 = result.save_zise;
  record.is_cropped = result.cropDone;
}

void ApplyPageWork(const TImPro &engine, TBookInfo &record, const QString &source,
                   const QString &target, const QByteArray &hiddenText, const TKeys &keys) {
  // Runs before anything touches record: when it throws, the record keeps all its old values.
  const TProcessResult result = engine.ProcessImage(source, target, hiddenText, keys);
  try {
    WritePageLooks(target, result);
  } catch (const QuillonError &) {
    // Only the review's repeat marks and thumbnails miss the page; it is processed.
  }
  CopyProcessResult(result, record);
  // A check the engine's switches leave out keeps the record's value.
  TPageChecks checks;
  checks.sizeIsOk = record.sizeIsOk;
  checks.colorIsOk = record.colorIsOk;
  checks.lightStatus = static_cast<TLightStatus>(record.lightStatus);
  checks.blurStatus = static_cast<TBlurStatus>(record.blurStatus);
  ApplyPageChecks(checks, result, TSizeRule::AtLeastMinWidth, engine);
  StorePageChecks(checks, record);
}

void StorePageChecks(const TPageChecks &checks, TBookInfo &record) {
  record.sizeIsOk = checks.sizeIsOk;
  record.colorIsOk = checks.colorIsOk;
  record.lightStatus = checks.lightStatus;
  record.blurStatus = checks.blurStatus;
  // Unlike the four above, status is not seeded from the record in ApplyPageWork, so the value in
  // checks replaces the old one whichever switches are set.
  record.status = checks.status;
}
