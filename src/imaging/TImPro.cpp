#include "imaging/TImPro.h"

#include "core/FileWriting.h"
#include "core/Keys.h"
#include "core/QuillonError.h"
#include "core/RC4.h"
#include "imaging/BorderCrop.h"
#include "imaging/CodecError.h"
#include "imaging/ExifBlock.h"
#include "imaging/ImageDecoders.h"
#include "imaging/ImageFile.h"
#include "imaging/JpegWriter.h"
#include "imaging/PageBudget.h"
#include "imaging/PageFingerprint.h"
#include "imaging/PageSamples.h"
#include "imaging/PageWorkspace.h"
#include "imaging/PageWriter.h"
#include "imaging/SampleMeasures.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// The page is taken to span 700 mm.
constexpr double kPageInches = 3500.0 / 127.0;

QString WriteError(const QString &fileName, const QString &reason) {
  return QStringLiteral("فایل صفحه «%1» نوشته نمی شود. (%2)")
      .arg(QDir::toNativeSeparators(fileName), reason);
}

// The white edge a crop may take from beyond the last column or row.
void WhitenBeyondPage(const TRgbView &page, const TCropRect &box) {
  if (box.right == page.width)
    for (int y = box.top; y <= std::min(box.bottom, page.height - 1); ++y)
      std::memset(page.pixel(page.width, y), 255, 3);
  if (box.bottom == page.height)
    std::memset(page.pixel(box.left, page.height), 255, size_t(box.right - box.left + 1) * 3);
}

QByteArray EncryptHiddenText(const QByteArray &hiddenText, const TKeys &keys) {
  TRC4 rc4;
  if (!rc4.SetKey(keys.HiddenTextKey))
    throw QuillonError(QStringLiteral("رمزگذاری متن پنهان تصویر آماده نشد (hidden-text cipher)"));
  return rc4.Encrypt(hiddenText);
}

void WriteWhole(const QString &fileName, const uint8_t *data, size_t size) {
  // A temporary name and a rename: a reader never sees half a page.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    throw QuillonError(WriteError(fileName, file.errorString()));
  if (!WriteAll(file, reinterpret_cast<const char *>(data), qint64(size)))
    throw QuillonError(WriteError(fileName, file.errorString()));
  QString error;
  if (!CommitDurably(file, &error))
    throw QuillonError(WriteError(fileName, error));
}
} // namespace

TImPro::TImPro() : m_workspaces(std::make_shared<TWorkspacePool>()) {}

TProcessResult TImPro::ProcessImage(const QString &loadFn, const QString &saveFN,
                                    const QByteArray &hiddenText, const TKeys &keys) const {
  // Whatever the estimate missed, running out of memory fails this page only.
  try {
    return Process(loadFn, saveFN, hiddenText, keys);
  } catch (const std::bad_alloc &) {
    throw QuillonError(ImageReadError(
        loadFn, TImageFault::OutOfMemory,
        QStringLiteral("there is not enough memory for the page; memory budget %1 MiB")
            .arg(pageMemoryBudget >> 20)));
  }
}

TProcessResult TImPro::Process(const QString &loadFn, const QString &saveFN,
                               const QByteArray &hiddenText, const TKeys &keys) const {
  if (textPosition < 0 || textPosition > 2)
    throw QuillonError(
        QStringLiteral("محل متن تصویر باید 0، 1 یا 2 باشد، نه %1").arg(textPosition));
  TWorkspaceLease workspace(*m_workspaces);
  TProcessResult result;

  const size_t size = ReadWholeFile(loadFn, workspace->file, pageMemoryBudget);
  const uint8_t *bytes = workspace->file.data();
  TPageWriter writer(workspace->page, workspace->band, AutoRotate);
  // The archived page is the picture the camera showed, whichever way its
  // sensor stored it; its JPEG then records Orientation 1.
  writer.HonourOrientation();
  writer.LimitMemory(pageMemoryBudget);
  writer.CountAlso(workspace->file.capacity());
  // A page is judged by what archiving it costs, whether or not it is written now,
  // so that checking a page and importing it refuse the same pages.
  writer.ExpectEncoding();
  TGreyLattice grey;
  if (MakeFingerprint)
    writer.GatherGrey(grey);
  try {
    DecodeImage(bytes, size, writer);
  } catch (const TCodecError &e) {
    throw QuillonError(ImageReadError(loadFn, e));
  }
  const TRgbView page = writer.page();
  result.WID = page.width;
  result.HEI = page.height;
  result.dpiEstimation = writer.uprightWidth() / kPageInches;

  const TImageFormat format = DetectImageFormat(bytes, size);
  const TExifBlock exif =
      format == TImageFormat::Bmp ? TExifBlock() : TExifBlock::Read(bytes, size);
  result.OriginalDateTime = exif.DateTimeOriginal();
  result.Device = exif.Make() + ',' + exif.Model();

  result.l_val.fill(-1);
  result.b_val.fill(-1);
  if (CheckColorDepth)
    result.ColorDepth = ClassifyColor(page);
  if (CheckLightness)
    MeasureLightness(page, result);
  MeasureBlur(page, textPosition, result);

  if (MakeFingerprint)
    result.Fingerprint = MakePageFingerprint(grey.Finish());
  TRgbView kept = page;
  if (AutoCrop || MakeFingerprint) {
    const TRgbImage reduced = ReduceTenfold(page);
    const TCropRect content = DetectContent(reduced.view());
    // The thumbnail is the crop's own reduction of the page, cropped.
    if (MakeFingerprint)
      result.Thumbnail = MakePageThumbnail(reduced.view(), content, thumbnailWidth);
    if (AutoCrop) {
      const TCropDecision crop = DecideCrop(content, page.width, page.height);
      result.cropDone = crop.cropDone;
      if (crop.changed) {
        WhitenBeyondPage(page, crop.box);
        kept = page.window(crop.box.left, crop.box.top, crop.box.right - crop.box.left + 1,
                           crop.box.bottom - crop.box.top + 1);
      }
    }
  }

  if (DoResize) {
    // Every archived page carries its identification text, scans without
    // EXIF of their own included.
    TJpegSettings settings;
    settings.app1 = exif.App1Payload(EncryptHiddenText(hiddenText, keys), kept.width, kept.height);
    size_t encoded = 0;
    try {
      encoded = EncodeJpeg(kept, settings, workspace->jpeg);
    } catch (const TCodecError &e) {
      throw QuillonError(WriteError(saveFN, QString::fromStdString(e.what())));
    }
    WriteWhole(saveFN, workspace->jpeg.data(), encoded);
    result.save_zise = static_cast<int64_t>(encoded);
  }
  return result;
}

double TImPro::GetLighthness(const TRgbView &bmp) {
  return SampleLightness(bmp);
}

double TImPro::GetBluriness(const TRgbView &bmp) {
  return SampleBlur(bmp);
}

void TImPro::GetColorDepth(const TRgbView &bmp, bool &isColored, int &maxColor) {
  SampleColorTest(bmp, isColored, maxColor);
}
