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

// Receives a decoded image row by row, top to bottom, and lays it into the
// page buffer: straight, or with the quarter turn clockwise that makes a
// portrait page landscape. Turned rows wait in a small band and are written
// as columns, so the page is copied only once and only when it is turned.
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

  // Declares the decoded size; throws TCodecError for an empty or oversized
  // image, or one whose page would exceed the page memory budget.
  void Begin(int width, int height);
  // Up to maxRows pointers for the next rows, each with room for `width` RGB pixels.
  int Acquire(int maxRows, uint8_t **rows);
  // The first `count` acquired rows are filled.
  void Release(int count);
  bool Complete() const { return m_nextRow == m_loadedHeight; }

  int loadedWidth() const { return m_loadedWidth; }
  int loadedHeight() const { return m_loadedHeight; }
  bool turned() const { return m_turned; }
  // The page as laid out: after the turn, without the spare column and row.
  TRgbView page() const { return m_page; }

private:
  void FlushBand();

  TByteBuffer &m_pageBuffer;
  TByteBuffer &m_bandBuffer;
  bool m_autoRotate;
  bool m_turned = false;
  bool m_encoded = false;
  TGreyLattice *m_lattice = nullptr;
  size_t m_otherBytes = 0;
  size_t m_budget = kDefaultPageBudget;
  int m_loadedWidth = 0;
  int m_loadedHeight = 0;
  int m_nextRow = 0;    // next loaded row to be acquired
  int m_bandFirst = 0;  // loaded row held in band row 0
  int m_bandFilled = 0; // rows of the band already filled
  TRgbView m_page;
};
