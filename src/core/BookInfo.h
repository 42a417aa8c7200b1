#pragma once

#include "core/NativeNames.h"

#include <QByteArray>
#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

// The record is also the format of the exchange files, read and written as raw bytes.
static_assert(std::endian::native == std::endian::little);
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8);

// A text field of the record: a length byte and up to Capacity bytes. Texts are stored
// as UTF-8 so that Persian folder and file names come back from the image processor
// unchanged; a text longer than the field is cut at a character boundary. A source
// file's name is kept as its bytes, which need not be UTF-8 (a name written by
// Windows): its text shows such bytes as "%XX".
template <int Capacity> struct TShortText {
  static_assert(Capacity > 0 && Capacity <= 255);
  uint8_t length = 0;
  char chars[Capacity] = {};

  QByteArray bytes() const { return QByteArray(chars, length <= Capacity ? length : Capacity); }
  QString text() const { return ShownName(bytes()); }
  bool isEmpty() const { return length == 0; }

  void setText(const QString &value) {
    QByteArray utf8 = value.toUtf8();
    if (utf8.size() > Capacity) {
      qsizetype cut = Capacity;
      // Never leave the lead byte of a character without its continuation bytes.
      while (cut > 0 && (static_cast<uint8_t>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
      utf8.truncate(cut);
    }
    setBytes(utf8);
  }

  // Stores the bytes as they are, cut to the capacity.
  void setBytes(const QByteArray &value) {
    const int size = value.size() < Capacity ? static_cast<int>(value.size()) : Capacity;
    for (int i = 0; i < Capacity; ++i)
      chars[i] = i < size ? value[i] : '\0';
    length = static_cast<uint8_t>(size);
  }
};

// `TBookInfo`: the page record of a book being imported. Booleans and enumerations are
// held as bytes because records come from files, where any byte value may appear.
struct TBookInfo {
  TShortText<255> save_path;
  TShortText<255> file_name;
  TShortText<4> ext;
  TShortText<4> book_number;
  TShortText<1> book_type;
  TShortText<1> book_duplicated;
  TShortText<1> row_duplicated;
  TShortText<3> page_number;
  TShortText<3> page_number_dup;
  TShortText<10> create_datetime;
  TShortText<10> create_date;
  TShortText<10> import_date;
  uint8_t padding1[7] = {};
  int64_t size_0 = 0;
  int64_t size_1 = 0;
  int32_t status = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t color_depth = 0;
  int32_t quality_status = 0;
  uint8_t padding2[4] = {};
  double dpi = 0;
  double l1 = 0, l2 = 0, l3 = 0, l4 = 0;
  double l_avg = 0;
  double b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, b7 = 0, b8 = 0, b9 = 0, b10 = 0;
  double b_avg = 0;
  uint8_t sizeIsOk = 0;
  uint8_t colorIsOk = 0;
  uint8_t is_cropped = 0;
  uint8_t isDoubleSide = 0;
  uint8_t lightStatus = 0; // ordinal of `TLightStatus`
  uint8_t blurStatus = 0;  // ordinal of `TBlurStatus`
  TShortText<255> originalDateTime;
  TShortText<255> CameraModel;
  uint8_t padding3[2] = {};
  int32_t file_name_digit = 0;
  uint8_t padding4[4] = {};
};

static_assert(std::is_standard_layout_v<TBookInfo>);
static_assert(std::is_trivially_copyable_v<TBookInfo>);
static_assert(sizeof(TBookInfo) == 1280);
static_assert(offsetof(TBookInfo, save_path) == 0);
static_assert(offsetof(TBookInfo, file_name) == 256);
static_assert(offsetof(TBookInfo, ext) == 512);
static_assert(offsetof(TBookInfo, book_number) == 517);
static_assert(offsetof(TBookInfo, book_type) == 522);
static_assert(offsetof(TBookInfo, book_duplicated) == 524);
static_assert(offsetof(TBookInfo, row_duplicated) == 526);
static_assert(offsetof(TBookInfo, page_number) == 528);
static_assert(offsetof(TBookInfo, page_number_dup) == 532);
static_assert(offsetof(TBookInfo, create_datetime) == 536);
static_assert(offsetof(TBookInfo, create_date) == 547);
static_assert(offsetof(TBookInfo, import_date) == 558);
static_assert(offsetof(TBookInfo, padding1) == 569);
static_assert(offsetof(TBookInfo, size_0) == 576);
static_assert(offsetof(TBookInfo, size_1) == 584);
static_assert(offsetof(TBookInfo, status) == 592);
static_assert(offsetof(TBookInfo, width) == 596);
static_assert(offsetof(TBookInfo, height) == 600);
static_assert(offsetof(TBookInfo, color_depth) == 604);
static_assert(offsetof(TBookInfo, quality_status) == 608);
static_assert(offsetof(TBookInfo, padding2) == 612);
static_assert(offsetof(TBookInfo, dpi) == 616);
static_assert(offsetof(TBookInfo, l1) == 624);
static_assert(offsetof(TBookInfo, l2) == 632);
static_assert(offsetof(TBookInfo, l3) == 640);
static_assert(offsetof(TBookInfo, l4) == 648);
static_assert(offsetof(TBookInfo, l_avg) == 656);
static_assert(offsetof(TBookInfo, b1) == 664);
static_assert(offsetof(TBookInfo, b2) == 672);
static_assert(offsetof(TBookInfo, b3) == 680);
static_assert(offsetof(TBookInfo, b4) == 688);
static_assert(offsetof(TBookInfo, b5) == 696);
static_assert(offsetof(TBookInfo, b6) == 704);
static_assert(offsetof(TBookInfo, b7) == 712);
static_assert(offsetof(TBookInfo, b8) == 720);
static_assert(offsetof(TBookInfo, b9) == 728);
static_assert(offsetof(TBookInfo, b10) == 736);
static_assert(offsetof(TBookInfo, b_avg) == 744);
static_assert(offsetof(TBookInfo, sizeIsOk) == 752);
static_assert(offsetof(TBookInfo, colorIsOk) == 753);
static_assert(offsetof(TBookInfo, is_cropped) == 754);
static_assert(offsetof(TBookInfo, isDoubleSide) == 755);
static_assert(offsetof(TBookInfo, lightStatus) == 756);
static_assert(offsetof(TBookInfo, blurStatus) == 757);
static_assert(offsetof(TBookInfo, originalDateTime) == 758);
static_assert(offsetof(TBookInfo, CameraModel) == 1014);
static_assert(offsetof(TBookInfo, padding3) == 1270);
static_assert(offsetof(TBookInfo, file_name_digit) == 1272);
static_assert(offsetof(TBookInfo, padding4) == 1276);
