/*
 * Checks how a scanned page is cropped and how decoded rows become a finished page. The crop tests
 * follow a page from its tenfold reduction through the detected content box to the decision
 * whether to cut. The writer tests feed synthetic images through Begin, then Acquire and Release
 * until Complete, and compare the page with one worked out independently. Options such as
 * orientation, row order and grey gathering are set before Begin, because they affect how rows are
 * placed as they arrive.
 */
#include "TestImages.h"

#include "imaging/BorderCrop.h"
#include "imaging/ByteBuffer.h"
#include "imaging/GreyLattice.h"
#include "imaging/PageWriter.h"

#include <gtest/gtest.h>

namespace {
// The image handed to the writer as a decoder would, in pieces of up to `piece` rows.
void Feed(TPageWriter &writer, const TRgbImage &source, int piece) {
  writer.Begin(source.width, source.height);
  int y = 0;
  // Acquire fills this with one pointer per row, so piece must not exceed 32. The tests use 7 and
  // 9.
  uint8_t *rows[32];
  while (!writer.Complete()) {
    // The writer may grant fewer rows than asked, so the copy, the source position and Release all
    // go by n.
    const int n = writer.Acquire(piece, rows);
    for (int i = 0; i < n; ++i, ++y)
      std::copy(source.row(y), source.row(y) + source.width * 3, rows[i]);
    writer.Release(n);
  }
}
} // namespace

TEST(BorderCrop, MarginsOfFivePixelsDecide) {
  struct Case {
    const char *name;
    TCropRect detected; // on the reduced page
    int W, H;
    TCropDecision expected;
  };
  // Left and top scale by 9.8, right and bottom by 10.2, which widens the box: 10 becomes 98 and
  // 50 becomes 510. Results past the page stop at its edge, as 99 gives 1010 on a width of 1000. A
  // margin of 5 pixels on one side is enough to cut, so 1005 - 1000 cuts and 1004 - 1000 does not.
  // An uncut page reports its last pixel, 999, where a cut box may reach the full width, 1000.
  const Case cases[] = {
      // Right = round(98 * 10.2) = 1000 and Bottom = round(78 * 10.2) = 796.
      {"all margins below 5", {0, 0, 98, 78}, 1000, 800, {false, false, {0, 0, 999, 799}}},
      {"right margin 4", {0, 0, 98, 79}, 1004, 806, {false, false, {0, 0, 1003, 805}}},
      {"right margin 5", {0, 0, 98, 79}, 1005, 806, {true, true, {0, 0, 1000, 806}}},
      {"bottom margin 5", {0, 0, 99, 78}, 1000, 801, {true, true, {0, 0, 1000, 796}}},
      {"left 1 scales to 10", {1, 0, 99, 79}, 1000, 800, {true, true, {10, 0, 1000, 800}}},
      {"top 1 scales to 10", {0, 1, 99, 79}, 1000, 800, {true, true, {0, 10, 1000, 800}}},
      {"widened by 2 %", {10, 20, 50, 40}, 1000, 800, {true, true, {98, 196, 510, 408}}},
      {"no neighbouring ordinary columns: reported, not cut",
       {99, 0, 0, 79},
       1000,
       800,
       {true, false, {0, 0, 999, 799}}},
      {"empty reduced page", {-1, -1, 0, 0}, 4, 4, {false, false, {0, 0, 3, 3}}},
  };
  for (const Case &c : cases) {
    const TCropDecision d = DecideCrop(c.detected, c.W, c.H);
    EXPECT_EQ(d.cropDone, c.expected.cropDone) << c.name;
    EXPECT_EQ(d.changed, c.expected.changed) << c.name;
    EXPECT_EQ(d.box, c.expected.box) << c.name;
  }
}

TEST(BorderCrop, ContentDetectionOnTheReducedPage) {
  TRgbImage desk = FilledImage(20, 10, 255, 255, 255);
  FillRect(desk, 0, 0, 3, 10, 0, 0, 0);    // dark desk on the left
  FillRect(desk, 0, 8, 20, 2, 40, 40, 40); // and at the bottom
  // The box is inclusive: columns 0 to 2 and rows 8 and 9 are dark, which leaves 3 to 19 and 0 to
  // 7.
  EXPECT_EQ(DetectContent(desk.view()), (TCropRect{3, 0, 19, 7}));

  TRgbImage stripes(20, 10);
  for (int x = 0; x < 20; x += 2)
    FillRect(stripes, x, 0, 1, 10, 255, 255, 255);
  // White and black columns alternate, so no two neighbours are both bright. The result is an
  // inverted box, left 19 and right 0, the form that DecideCrop above reports without cutting.
  const TCropRect none = DetectContent(stripes.view());
  EXPECT_EQ(none.left, 19);
  EXPECT_EQ(none.right, 0);

  const TRgbImage reduced = ReduceTenfold(FilledImage(1015, 1005, 10, 20, 30).view());
  // Halves round to the even number: 101.5 gives 102, but 100.5 gives 100.
  EXPECT_EQ(reduced.width, 102);
  EXPECT_EQ(reduced.height, 100);
  EXPECT_EQ(MaxDifference(reduced, FilledImage(102, 100, 10, 20, 30)), 0);
}

TEST(PageWriter, QuarterTurnClockwiseOfAPortraitImage) {
  // Taller than one band of the turn, fed in uneven pieces.
  const TRgbImage source = NoiseImage(5, 70, 11);
  TByteBuffer pageBuffer, band;
  TPageWriter writer(pageBuffer, band, true);
  Feed(writer, source, 7);
  const TRgbView page = writer.page();
  ASSERT_TRUE(writer.turned());
  ASSERT_EQ(page.width, 70);
  ASSERT_EQ(page.height, 5);
  // Column i of the page comes from source row 69 - i, so the bottom left corner of the source
  // lands at the top left of the page.
  for (int j = 0; j < page.height; ++j)
    for (int i = 0; i < page.width; ++i)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(page.pixel(i, j)[c], source.pixel(j, source.height - 1 - i)[c]) << i << "," << j;

  struct Straight {
    int w, h;
    bool autoRotate;
  };
  // Only an image strictly taller than wide is turned. A square and a landscape image stay as they
  // are, and so does a portrait one when turning is off.
  for (const Straight s : {Straight{6, 6, true}, Straight{7, 3, true}, Straight{3, 7, false}}) {
    TPageWriter straight(pageBuffer, band, s.autoRotate);
    straight.Begin(s.w, s.h);
    EXPECT_FALSE(straight.turned()) << s.w << "x" << s.h;
    EXPECT_EQ(straight.page().width, s.w);
  }
}

TEST(PageWriter, RecordedOrientationIsShownBeforeTheQuarterTurn) {
  // Taller and wider than one band of the turn, fed in uneven pieces; the
  // lattice gathered on the way must match the page laid out.
  for (const bool portrait : {false, true})
    for (const bool autoRotate : {false, true})
      for (int orientation = 1; orientation <= 8; ++orientation) {
        const TRgbImage shown = NoiseImage(portrait ? 30 : 70, portrait ? 70 : 30, 5);
        // Stored the way a camera with this orientation would save it. For 5 to 8 the sides are
        // swapped, so the writer sees a portrait picture arrive as landscape and the reverse.
        const TRgbImage stored = StoredAs(shown, orientation);
        TByteBuffer pageBuffer, band;
        TPageWriter writer(pageBuffer, band, autoRotate);
        writer.HonourOrientation();
        writer.Orient(orientation);
        TGreyLattice lattice;
        writer.GatherGrey(lattice);
        Feed(writer, stored, 9);
        // Whether to turn depends on the shape of the upright picture, not on that of the stored
        // rows.
        const TRgbImage expected = autoRotate && portrait ? TurnedClockwise(shown) : shown;
        const TRgbView page = writer.page();
        TRgbImage laidOut(page.width, page.height);
        for (int y = 0; y < page.height; ++y)
          std::copy(page.row(y), page.row(y) + page.width * 3, laidOut.row(y));
        EXPECT_EQ(MaxDifference(laidOut, expected), 0)
            << "orientation " << orientation << (portrait ? " portrait" : " landscape")
            << (autoRotate ? " turned" : "");
        // This is the width before the quarter turn: 30 for the portrait picture even when the
        // page laid out is 70 wide.
        EXPECT_EQ(writer.uprightWidth(), shown.width) << orientation;
        EXPECT_EQ(lattice.Finish().pixels, GreyTenfold(page).pixels) << orientation;
      }

  // Rows that come bottom row first, as most BMPs store them.
  for (const bool autoRotate : {false, true}) {
    const TRgbImage shown = NoiseImage(30, 70, 7);
    TRgbImage bottomUp(30, 70);
    for (int y = 0; y < 70; ++y)
      std::copy(shown.row(69 - y), shown.row(69 - y) + 30 * 3, bottomUp.row(y));
    TByteBuffer pageBuffer, band;
    TPageWriter writer(pageBuffer, band, autoRotate);
    // The first row fed is then taken as the lowest of the picture, so the result must match the
    // image before it was flipped.
    writer.RowsBottomUp();
    Feed(writer, bottomUp, 9);
    const TRgbImage expected = autoRotate ? TurnedClockwise(shown) : shown;
    const TRgbView page = writer.page();
    TRgbImage laidOut(page.width, page.height);
    for (int y = 0; y < page.height; ++y)
      std::copy(page.row(y), page.row(y) + page.width * 3, laidOut.row(y));
    EXPECT_EQ(MaxDifference(laidOut, expected), 0) << autoRotate;
  }

  // Unless asked, the page is laid out as stored.
  const TRgbImage stored = NoiseImage(40, 20, 6);
  TByteBuffer pageBuffer, band;
  TPageWriter writer(pageBuffer, band, true);
  writer.Orient(6);
  Feed(writer, stored, 7);
  // The width alone proves little: orientation 6 would make the page 20 by 40, and the automatic
  // turn would bring it back to 40 by 20. The pixel tells them apart, since two turns would put
  // stored pixel (36, 17) at (3, 2).
  EXPECT_EQ(writer.page().width, 40);
  EXPECT_EQ(writer.page().pixel(3, 2)[0], stored.pixel(3, 2)[0]);
}

TEST(PageWriter, RefusesEmptyAndOversizedImages) {
  TByteBuffer pageBuffer, band;
  TPageWriter writer(pageBuffer, band, true);
  // The longest side accepted is 20000. The check has to come before any allocation, as the
  // capacity below shows.
  EXPECT_THROW(writer.Begin(20001, 10), std::runtime_error);
  EXPECT_THROW(writer.Begin(10, 20001), std::runtime_error);
  EXPECT_THROW(writer.Begin(0, 10), std::runtime_error);
  EXPECT_EQ(pageBuffer.capacity(), 0u) << "nothing allocated for a refused size";
}

TEST(PageWriter, GreyGatheredWhileDecodingIsTheGreyOfThePage) {
  // Sizes not a multiple of the block, one taller than a band of the turn, and a
  // turned sliver whose page is lower than a block.
  for (const auto &[width, height] : {std::pair{133, 71}, std::pair{47, 150}, std::pair{8, 24}}) {
    const TRgbImage source = NoiseImage(width, height, 5);
    TByteBuffer pageBuffer, band;
    TGreyLattice lattice;
    TPageWriter writer(pageBuffer, band, true);
    writer.GatherGrey(lattice);
    Feed(writer, source, 9);
    const TGreyImage gathered = lattice.Finish();
    const TGreyImage read = GreyTenfold(writer.page());
    // Only whole blocks of ten count. The 47 by 150 image is turned to 150 by 47 and gives 15 by
    // 4; the 8 by 24 one becomes 24 by 8 and gives 2 by 0, so both pixel lists are empty.
    EXPECT_EQ(gathered.width, writer.page().width / 10) << width << "x" << height;
    EXPECT_EQ(gathered.height, writer.page().height / 10) << width << "x" << height;
    EXPECT_EQ(gathered.pixels, read.pixels) << width << "x" << height;
  }
}
