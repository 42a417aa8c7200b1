#include "imaging/ExifBlock.h"

#include "imaging/Exiv2Compat.h"

#include <mutex>

namespace {
// 0xFFFF less the segment length field and the "Exif\0\0" mark.
constexpr size_t kMaxTiffBytes = 65533 - 6;

// Turns off the library's log messages for the whole process; the once_flag lets several threads
// arrive here together.
void QuietExiv2() {
  static std::once_flag once;
  std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// Tags that describe the strips of a TIFF source; in a JPEG they would lie.
const char *const kTiffLayoutTags[] = {
    "Exif.Image.NewSubfileType",
    "Exif.Image.SubfileType",
    "Exif.Image.ImageWidth",
    "Exif.Image.ImageLength",
    "Exif.Image.BitsPerSample",
    "Exif.Image.Compression",
    "Exif.Image.PhotometricInterpretation",
    "Exif.Image.FillOrder",
    "Exif.Image.StripOffsets",
    "Exif.Image.SamplesPerPixel",
    "Exif.Image.RowsPerStrip",
    "Exif.Image.StripByteCounts",
    "Exif.Image.PlanarConfiguration",
    "Exif.Image.Predictor",
    "Exif.Image.ColorMap",
    "Exif.Image.TileWidth",
    "Exif.Image.TileLength",
    "Exif.Image.TileOffsets",
    "Exif.Image.TileByteCounts",
    "Exif.Image.SubIFDs",
    "Exif.Image.ExtraSamples",
    "Exif.Image.SampleFormat",
    "Exif.Image.JPEGTables",
};

// A missing key is no error: erase is called only on an entry that was found.
void Erase(Exiv2::ExifData &exif, const char *key) {
  const auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it != exif.end())
    exif.erase(it);
}

void SetXpSubject(Exiv2::ExifData &exif, const QByteArray &text) {
  Exiv2::DataValue value(Exiv2::unsignedByte);
  std::vector<Exiv2::byte> utf16;
  utf16.reserve(size_t(text.size()) * 2 + 2);
  for (const char c : text) {
    utf16.push_back(static_cast<Exiv2::byte>(c));
    utf16.push_back(0);
  }
  utf16.push_back(0);
  utf16.push_back(0);
  value.read(utf16.data(), static_cast<TExivSize>(utf16.size()), Exiv2::littleEndian);
  exif["Exif.Image.XPSubject"].setValue(&value);
}

// IFD0 of an EXIF block always names a resolution; a reader that finds none takes the
// file for damaged. A source that names one keeps it.
void SetResolutionWhereMissing(Exiv2::ExifData &exif) {
  const auto has = [&exif](const char *key) {
    return exif.findKey(Exiv2::ExifKey(key)) != exif.end();
  };
  if (has("Exif.Image.XResolution") && has("Exif.Image.YResolution") &&
      has("Exif.Image.ResolutionUnit"))
    return;
  exif["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
  exif["Exif.Image.YResolution"] = Exiv2::URational(72, 1);
  exif["Exif.Image.ResolutionUnit"] = uint16_t(2); // inches
}

// Exiv2 0.28 may change the data it encodes; each attempt encodes a copy.
Exiv2::Blob Encode(Exiv2::ExifData exif) {
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
  return blob;
}

// Leaves out both forms of the notes: the raw Exif.Photo.MakerNote entry and the decoded tags in
// the makers' own groups.
Exiv2::ExifData WithoutMakerNotes(const Exiv2::ExifData &exif) {
  Exiv2::ExifData kept;
  for (const Exiv2::Exifdatum &d : exif)
    if (!Exiv2::ExifTags::isMakerGroup(d.groupName()) && d.key() != "Exif.Photo.MakerNote")
      kept.add(d);
  return kept;
}

// The last resort for size: camera make, model and time of capture, each only if present.
Exiv2::ExifData Essentials(const Exiv2::ExifData &exif) {
  Exiv2::ExifData kept;
  for (const char *key : {"Exif.Image.Make", "Exif.Image.Model", "Exif.Photo.DateTimeOriginal"}) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end())
      kept.add(*it);
  }
  return kept;
}
} // namespace

// Defaulted here, where the exiv2 header makes ExifData a complete type, as deleting it through
// m_data requires.
TExifBlock::TExifBlock() = default;
TExifBlock::~TExifBlock() = default;
TExifBlock::TExifBlock(TExifBlock &&) noexcept = default;
TExifBlock &TExifBlock::operator=(TExifBlock &&) noexcept = default;

TExifBlock TExifBlock::Read(const uint8_t *data, size_t size) {
  QuietExiv2();
  TExifBlock block;
  try {
    TExivImagePtr image = Exiv2::ImageFactory::open(data, static_cast<TExivSize>(size));
    if (!image.get())
      return block;
    image->readMetadata();
    if (!image->exifData().empty())
      block.m_data = std::make_unique<Exiv2::ExifData>(image->exifData());
  } catch (const std::exception &) {
    // Damaged metadata does not make the page unreadable; it is only not carried over.
    block.m_data.reset();
  }
  return block;
}

bool TExifBlock::IsEmpty() const {
  return !m_data || m_data->empty();
}

QByteArray TExifBlock::Text(const char *key) const {
  if (!m_data)
    return {};
  const auto it = m_data->findKey(Exiv2::ExifKey(key));
  if (it == m_data->end())
    return {};
  // Cut at the first zero, because a text tag may hold padding or further text behind its end
  // mark.
  std::string text = it->toString();
  const size_t zero = text.find('\0');
  if (zero != std::string::npos)
    text.resize(zero);
  return QByteArray::fromStdString(text);
}

QByteArray TExifBlock::Make() const {
  return Text("Exif.Image.Make");
}
QByteArray TExifBlock::Model() const {
  return Text("Exif.Image.Model");
}
QByteArray TExifBlock::DateTimeOriginal() const {
  return Text("Exif.Photo.DateTimeOriginal");
}

QByteArray TExifBlock::App1Payload(const QByteArray &xpSubject, int width, int height) const {
  QuietExiv2();
  Exiv2::ExifData exif = m_data ? *m_data : Exiv2::ExifData();
  Exiv2::ExifThumb(exif).erase();
  for (const char *key : kTiffLayoutTags)
    Erase(exif, key);

  Exiv2::Blob blob;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt == 1)
      exif = WithoutMakerNotes(exif);
    else if (attempt == 2)
      exif = Essentials(exif);
    exif["Exif.Image.Orientation"] = uint16_t(1);
    // The page is cropped and turned: the source's size would describe another picture.
    exif["Exif.Photo.PixelXDimension"] = uint32_t(width);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(height);
    SetResolutionWhereMissing(exif);
    SetXpSubject(exif, xpSubject);
    blob = Encode(exif);
    if (blob.size() <= kMaxTiffBytes)
      break;
  }
  QByteArray payload("Exif\0\0", 6);
  payload.append(reinterpret_cast<const char *>(blob.data()), static_cast<qsizetype>(blob.size()));
  return payload;
}
