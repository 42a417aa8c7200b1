/*
 * Pins the text scrambler to one known result, then checks the way back, the key and bad input.
 */
#include "packages/MyEncDec.h"

#include "core/Keys.h"
#include "core/QuillonError.h"

#include <gtest/gtest.h>

TEST(Scrambler, FixedVectorRoundTripAndLowerCase) {
  const TKeys keys = TKeys::Defaults();
  const QString line = QStringLiteral("00123,0012345679,Ali,10,دفتر");
  const QString hex = ScrambleText(line, 23100, keys);
  EXPECT_EQ(hex,
            QStringLiteral("6AB5E0D937E88253D2BCA93D97827EA3E6238697E835452EB6C5C5AB537FEA45"));
  EXPECT_EQ(UnscrambleText(hex, 23100, keys), line);
  EXPECT_EQ(UnscrambleText(hex.toLower(), 23100, keys), line);
  EXPECT_NE(UnscrambleText(hex, 11921, keys), line);
  // The length is even, so only the non-hex Z digits can cause the throw.
  EXPECT_THROW(UnscrambleText(QStringLiteral("6AZZ"), 23100, keys), QuillonError);
}
