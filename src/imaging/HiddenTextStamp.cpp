#include "imaging/HiddenTextStamp.h"

#include "imaging/CodecError.h"
#include "imaging/ExifBlock.h"
#include "imaging/JpegInspection.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kApp1 = 0xE1;

// A marker segment before the image data: where its marker stands and how many
// bytes it takes with the marker.
struct TSegment {
  qsizetype at = -1;
  qsizetype size = 0;
  uint8_t marker = 0;
};

const uint8_t *Bytes(const QByteArray &data) {
  return reinterpret_cast<const uint8_t *>(data.constData());
}

bool IsExifPayload(const uint8_t *payload, qsizetype size) {
  return size >= 6 && std::memcmp(payload, "Exif\0\0", 6) == 0;
}

// The segments between the start of the image and its first scan.
std::vector<TSegment> HeaderSegments(const QByteArray &jpeg) {
  const uint8_t *data = Bytes(jpeg);
  const qsizetype size = jpeg.size();
  if (size < 4 || data[0] != 0xFF || data[1] != kSoi)
    throw TCodecError("not a JPEG stream", TImageFault::Unsupported);
  std::vector<TSegment> segments;
  qsizetype pos = 2;
  while (pos + 1 < size) {
    if (data[pos] != 0xFF)
      throw TCodecError("JPEG marker expected");
    const uint8_t marker = data[pos + 1];
    if (marker == 0xFF) { // fill byte
      ++pos;
      continue;
    }
    if (marker == kSos || marker == kEoi)
      return segments;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    if (pos + 4 > size)
      break;
    const qsizetype length = qsizetype(data[pos + 2]) << 8 | data[pos + 3];
    if (length < 2 || pos + 2 + length > size)
      break;
    segments.push_back({pos, 2 + length, marker});
    pos += 2 + length;
  }
  throw TCodecError("JPEG stream cut short");
}

const TSegment *ExifSegment(const QByteArray &jpeg, const std::vector<TSegment> &segments) {
  for (const TSegment &segment : segments)
    if (segment.marker == kApp1 && IsExifPayload(Bytes(jpeg) + segment.at + 4, segment.size - 4))
      return &segment;
  return nullptr;
}

// The picture's size from its frame header; 0 x 0 when the header holds none.
void FrameSize(const QByteArray &jpeg, const std::vector<TSegment> &segments, int &width,
               int &height) {
  width = height = 0;
  for (const TSegment &segment : segments) {
    const uint8_t m = segment.marker;
    const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (frame && segment.size >= 9) {
      const uint8_t *d = Bytes(jpeg) + segment.at;
      height = d[5] << 8 | d[6];
      width = d[7] << 8 | d[8];
      return;
    }
  }
}

QByteArray Utf16Units(const QByteArray &stamp) {
  QByteArray units;
  units.reserve(stamp.size() * 2 + 2);
  for (const char c : stamp) {
    units.append(c);
    units.append('\0');
  }
  units.append(2, '\0');
  return units;
}

} // namespace

std::optional<QByteArray> StampOfJpeg(const QByteArray &jpeg) {
  const std::vector<TSegment> segments = HeaderSegments(jpeg);
  const TSegment *exif = ExifSegment(jpeg, segments);
  QByteArray text;
  if (!exif || !XpSubjectOfExif(Bytes(jpeg) + exif->at + 4, size_t(exif->size - 4), text))
    return std::nullopt;
  return text;
}

QByteArray JpegWithStamp(const QByteArray &jpeg, const QByteArray &stamp) {
  const std::vector<TSegment> segments = HeaderSegments(jpeg);
  const TSegment *exif = ExifSegment(jpeg, segments);
  const QByteArray units = Utf16Units(stamp);
  if (exif) {
    size_t offset = 0;
    size_t length = 0;
    if (XpSubjectSpanOfExif(Bytes(jpeg) + exif->at + 4, size_t(exif->size - 4), offset, length) &&
        length == size_t(units.size())) {
      QByteArray stamped = jpeg;
      stamped.replace(exif->at + 4 + qsizetype(offset), units.size(), units);
      return stamped;
    }
  }

  const TExifBlock tags = TExifBlock::Read(Bytes(jpeg), size_t(jpeg.size()));
  int width = 0;
  int height = 0;
  FrameSize(jpeg, segments, width, height);
  const QByteArray payload = tags.App1Payload(stamp, width, height);
  QByteArray segment;
  segment.append(char(0xFF));
  segment.append(char(kApp1));
  segment.append(char((payload.size() + 2) >> 8));
  segment.append(char((payload.size() + 2) & 0xFF));
  segment.append(payload);
  QByteArray stamped = jpeg;
  if (exif) {
    stamped.replace(exif->at, exif->size, segment);
  } else {
    // After the JFIF segment where there is one, else right after the start of image.
    const qsizetype at =
        !segments.empty() && segments.front().marker == kApp0 && segments.front().at == 2
            ? segments.front().at + segments.front().size
            : 2;
    stamped.insert(at, segment);
  }
  return stamped;
}
