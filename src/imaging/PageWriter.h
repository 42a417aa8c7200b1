#pragma once

#include "imaging/PageBudget.h"

#include "imaging/RgbImage.h"

class TByteBuffer;
class TGreyLattice;

// The fuzz targets build with a smaller limit, so that one input costs
// milliseconds instead of the seconds a page of the full size takes.
#ifndef QUILLON_MAX_PAGE_SIDE
#define QUILLON_MAX_PAGE_SIDE 20000
#endif

// How the rows a decoder delivers are laid into the page: each stored pixel
// (x, y) is first mirrored (x to width - 1 - x, y to height - 1 - y) as the
// flags say, then, with `transpose`, moved to (y, x). The eight placements are
// the eight orientations a camera or scanner records.
struct TPlacement {
  bool transpose = false;
  bool flipX = false;
  bool flipY = false;
  bool operator==(const TPlacement &) const = default;
  // This placement followed by `then`.
  TPlacement Then(const TPlacement &then) const;
};

// The placement that shows a picture stored with EXIF or TIFF Orientation 1 to
// 8 upright; identity for any other value.
TPlacement OrientationPlacement(int orientation);

// Receives a decoded image row by row, in the order it is stored, and lays it
// into the page buffer: straight, or mirrored and turned as its recorded
// orientation says, then with the quarter turn clockwise that makes a portrait
// page landscape. Rows that become columns wait in a small band and are
// written as columns, so the page is copied only once and only when it is
// turned; every placement needs one page buffer and no more.
// The page buffer has one spare column and one spare row beyond the page for
// the white edge a crop may add.
class TPageWriter {
public:
  // Pages wider or higher than this are refused before anything is allocated.
  static constexpr int kMaxSide = QUILLON_MAX_PAGE_SIDE;

  TPageWriter(TByteBuffer &page, TByteBuffer &band, bool autoRotate);

  // Memory the page takes beside the writer's own buffers (the source file,
  // a decoder's working copy); counted against the page memory budget.
  void CountAlso(size_t bytes) { m_otherBytes += bytes; }
  // The memory the page may take in all; kDefaultPageBudget unless set.
  void LimitMemory(size_t budget) { m_budget = budget; }
  // The page will be encoded as a JPEG, whose buffers count too.
  void ExpectEncoding() { m_encoded = true; }
  // Feeds every row of the page, as laid out, to the lattice while it is fresh.
  void GatherGrey(TGreyLattice &lattice) { m_lattice = &lattice; }
  // The page is laid out as the orientation its file records shows it; by
  // default it is taken as stored.
  void HonourOrientation() { m_honourOrientation = true; }
  // For decoders, before Begin: the orientation the file records (EXIF or
  // TIFF, 1 to 8), and whether the rows come bottom row first.
  void Orient(int orientation) { m_orientation = orientation; }
  void RowsBottomUp() { m_bottomUp = true; }

  // Declares the stored size; throws TCodecError for an empty or oversized
  // image, or one whose page would exceed the page memory budget.
  void Begin(int width, int height);
  // Up to maxRows pointers for the next stored rows, each with room for
  // `width` RGB pixels.
  int Acquire(int maxRows, uint8_t **rows);
  // The first `count` acquired rows are filled.
  void Release(int count);
  bool Complete() const { return m_nextRow == m_storedHeight; }

  // The picture's width as shown upright, before the quarter turn.
  int uprightWidth() const { return m_uprightWidth; }
  // The quarter turn of a portrait page was made.
  bool turned() const { return m_turned; }
  TPlacement placement() const { return m_placement; }
  // The memory the page was estimated to take, counted against the budget.
  size_t neededBytes() const { return m_neededBytes; }
  // The page as laid out: after the turn, without the spare column and row.
  TRgbView page() const { return m_page; }

private:
  // The page row, or for a transposed page the page column, of a stored row.
  int PageRowOf(int storedRow) const;
  void FlushBand();

  TByteBuffer &m_pageBuffer;
  TByteBuffer &m_bandBuffer;
  bool m_autoRotate;
  bool m_turned = false;
  bool m_encoded = false;
  bool m_honourOrientation = false;
  bool m_bottomUp = false;
  int m_orientation = 1;
  TPlacement m_placement;
  size_t m_neededBytes = 0;
  int m_uprightWidth = 0;
  TGreyLattice *m_lattice = nullptr;
  size_t m_otherBytes = 0;
  size_t m_budget = kDefaultPageBudget;
  int m_storedWidth = 0; // the size as the file stores it, before any turn
  int m_storedHeight = 0;
  int m_nextRow = 0;    // next stored row to be acquired
  int m_bandFirst = 0;  // stored row held in band row 0
  int m_bandFilled = 0; // rows of the band already filled
  TRgbView m_page;
};
