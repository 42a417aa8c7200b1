/*
 * Checks how photographs of the same page are found by fingerprint and tied to a list of pages.
 * The fixture gives four named pages and a fingerprint for each name, drawn from a seed, so names
 * with equal seeds look alike. The tests then reorder, shorten or dismiss, and ask the same
 * repeats object again: fingerprints are held by file name, while answers are indexes into the
 * list passed in.
 */
#include "import/PageRepeats.h"
#include "imaging/PageFingerprint.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// A reduced page: paper with dark blocks where seed puts its writing.
QByteArray Look(uint32_t seed) {
  TRgbImage page(1280, 800);
  std::fill(page.pixels.begin(), page.pixels.end(), uint8_t(225));
  // The generator gives the same sequence for the same seed, so two calls with one seed draw equal
  // pages.
  std::mt19937 rng(seed);
  for (int k = 0; k < 60; ++k) {
    // The ranges keep each block on the page without clipping: x + w is at most 1199 + 79 = 1278
    // of 1280, and y + 16 at most 759 + 16 = 775 of 800.
    const int x = int(rng() % 1200), y = int(rng() % 760), w = 16 + int(rng() % 64);
    for (int yy = y; yy < y + 16; ++yy)
      for (int xx = x; xx < x + w; ++xx)
        std::fill_n(page.pixel(xx, yy), 3, uint8_t(40));
  }
  return MakePageFingerprint(page.view());
}

TBookInfo Page(const char *fileName) {
  TBookInfo page;
  page.file_name.setText(QLatin1String(fileName));
  return page;
}

class PageRepeatsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // b.jpg shows the page of a.jpg again; c.jpg and d.jpg are pages of their own.
    pages = {Page("a.jpg"), Page("b.jpg"), Page("c.jpg"), Page("d.jpg")};
    repeats.SetFingerprints(
        {{"a.jpg", Look(1)}, {"b.jpg", Look(1)}, {"c.jpg", Look(2)}, {"d.jpg", Look(3)}});
  }
  int IndexOf(const char *name) const {
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].file_name.text() == QLatin1String(name))
        return int(i);
    return -1;
  }

  TPageList pages;
  TPageRepeats repeats;
};

TEST_F(PageRepeatsTest, MarksThePairAndNothingElse) {
  const auto pairs = repeats.Pairs(pages);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].first, 0);
  EXPECT_EQ(pairs[0].second, 1);
  EXPECT_EQ(repeats.PartnerOf(pages, 0), 1);
  EXPECT_EQ(repeats.PartnerOf(pages, 1), 0);
  EXPECT_EQ(repeats.PartnerOf(pages, 2), -1);
  EXPECT_EQ(RepeatNote(QStringLiteral("007")), QStringLiteral("احتمالاً تکرار ردیف 007"));
}

TEST_F(PageRepeatsTest, MarkFollowsThePagesThroughSortsAndMoves) {
  MovePage(pages, IndexOf("a.jpg"), 3);
  SortPagesByName(pages);
  std::reverse(pages.begin(), pages.end());
  // Positions are looked up by name again, because the fixture's indexes no longer hold after the
  // moves.
  EXPECT_EQ(repeats.PartnerOf(pages, IndexOf("a.jpg")), IndexOf("b.jpg"));
  EXPECT_EQ(repeats.PartnerOf(pages, IndexOf("b.jpg")), IndexOf("a.jpg"));
  EXPECT_EQ(repeats.Pairs(pages).size(), 1u);
}

TEST_F(PageRepeatsTest, MarkEndsWithADeletedPageOrADismissal) {
  TPageList deleted = pages;
  deleted.erase(deleted.begin() + 1);
  EXPECT_TRUE(repeats.Pairs(deleted).empty());
  EXPECT_EQ(repeats.PartnerOf(deleted, 0), -1);

  // The indexes are given in the opposite order to the pair that Pairs reports, so the order must
  // not matter.
  repeats.Dismiss(pages, 1, 0);
  EXPECT_TRUE(repeats.Pairs(pages).empty());
  // A dismissal outlives a fresh look at the same pages.
  repeats.SetFingerprints({{"a.jpg", Look(1)}, {"b.jpg", Look(1)}});
  EXPECT_TRUE(repeats.Pairs(pages).empty());
}

TEST_F(PageRepeatsTest, ThreeShotsOfOnePageMarkEachOther) {
  repeats.SetFingerprints({{"a.jpg", Look(1)}, {"b.jpg", Look(1)}, {"c.jpg", Look(1)}});
  // Three equal looks give the pairs a-b, a-c and b-c. PartnerOf may then name either of the two
  // others.
  EXPECT_EQ(repeats.Pairs(pages).size(), 3u);
  EXPECT_GE(repeats.PartnerOf(pages, 2), 0);
  EXPECT_EQ(repeats.PartnerOf(pages, 3), -1);
}
} // namespace
