#pragma once

#include "imaging/RgbImage.h"

#include <QByteArray>

#include <array>
#include <cstdint>

enum TColorDepth : uint8_t { cdBW = 0, cdGrayScale = 1, cdColor = 2 };

// The measurements of one processed page.
struct TProcessResult {
  int32_t WID = 0; // after the optional quarter turn, before cropping
  int32_t HEI = 0;
  TColorDepth ColorDepth = cdBW;
  double dpiEstimation = 0; // from the width as loaded
  std::array<double, 4> l_val{};
  std::array<double, 10> b_val{};
  double avgLightness = 0;
  double avgBluriness = 0;
  int64_t save_zise = 0; // bytes of the written JPEG
  bool cropDone = false;
  QByteArray OriginalDateTime; // EXIF form YYYY:MM:DD HH:MM:SS, empty when absent
  QByteArray Device;           // EXIF Make + "," + Model
  QByteArray Fingerprint;      // with MakeFingerprint (PageFingerprint.h)
  TRgbImage Thumbnail;         // with MakeFingerprint: the cropped page, small
};
