/*
 * Checks that photographs of one page give matching fingerprints and that different pages do not.
 * The fixture draws a register page, stores it as a JPEG and runs the engine on that file, so the
 * comparisons cover the path from file through cropping to fingerprint. The last test skips the
 * engine and fingerprints pixels directly, to check the size and the answer to malformed input.
 */
#include "RegisterPages.h"
#include "TestImages.h"

#include "core/Keys.h"
#include "imaging/PageFingerprint.h"
#include "imaging/TImPro.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Small photographs keep the test quick; the benchmark uses camera-sized ones.
constexpr int kWidth = 2400, kHeight = 1600;
constexpr uint32_t kLayout = 7;

class PageFingerprint : public ::testing::Test {
protected:
  // The fingerprint the engine makes of a JPEG of the photograph.
  QByteArray FingerprintOf(uint32_t page, const TShot &shot, int quality = 90) {
    // The counter gives each call its own file, page1.jpg first, so shots within one test do not
    // overwrite each other.
    const QString file = dir.filePath(QStringLiteral("page%1.jpg").arg(++m_files));
    WriteFile(file, JpegBytes(RegisterPagePhoto(kLayout, page, shot, kWidth, kHeight), quality));
    TImPro engine;
    engine.AutoCrop = true;
    engine.MakeFingerprint = true;
    const TProcessResult result =
        engine.ProcessImage(file, QString(), QByteArray(), TKeys::Defaults());
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_GT(result.Thumbnail.width, 0);
    return result.Fingerprint;
  }

  QTemporaryDir dir;

private:
  int m_files = 0;
};

TEST_F(PageFingerprint, TwoShotsOfOnePageLookTheSame) {
  const QByteArray first = FingerprintOf(11, TShot{});
  struct Case {
    const char *what;
    TShot shot;
    int quality;
  };
  const Case cases[] = {
      {"shifted", {0.03, -0.025, 0, 1, 2}, 90}, {"turned", {0, 0, 1.8, 1, 3}, 90},
      {"brighter", {0, 0, 0, 1.15, 4}, 90},     {"darker", {0, 0, 0, 0.85, 5}, 90},
      {"re-encoded", {0, 0, 0, 1, 6}, 60},      {"all at once", {-0.03, 0.03, -1.5, 0.88, 7}, 75},
  };
  for (const Case &c : cases) {
    const QByteArray again = FingerprintOf(11, c.shot, c.quality);
    EXPECT_TRUE(LooksLikeSamePage(first, again))
        << c.what << ": distance " << FingerprintDistance(first, again);
  }
}

TEST_F(PageFingerprint, DistinctPagesOfOneBookDiffer) {
  std::vector<QByteArray> pages;
  // Page 5, for example, is drawn as page 105 with shift 0.02 and turn 0.5.
  for (uint32_t page = 0; page < 8; ++page)
    pages.push_back(
        FingerprintOf(100 + page, TShot{0.01 * (page % 3), 0, 0.5 * (page % 2), 1, page + 1}));
  for (size_t i = 0; i < pages.size(); ++i)
    for (size_t j = i + 1; j < pages.size(); ++j)
      EXPECT_FALSE(LooksLikeSamePage(pages[i], pages[j]))
          << "pages " << i << " and " << j << ": distance "
          << FingerprintDistance(pages[i], pages[j]);
}

TEST(PageFingerprintFormat, IsSmallAndRejectsStrangers) {
  const TRgbImage page = PageImage(800, 600, 5);
  const QByteArray fingerprint = MakePageFingerprint(page.view());
  EXPECT_LE(fingerprint.size(), 700);
  EXPECT_EQ(FingerprintDistance(fingerprint, fingerprint), 0);
  // A negative distance marks input that cannot be compared, so it never passes for the 0 of equal
  // fingerprints.
  EXPECT_LT(FingerprintDistance(fingerprint, QByteArray("junk")), 0);
  EXPECT_FALSE(LooksLikeSamePage(fingerprint, QByteArray()));
}
} // namespace
