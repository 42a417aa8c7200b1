/*
 * Checks one index of four entry names for exact lookup and for JPEG prefix lookup, both
 * case-insensitive.
 */
#include "packages/EntryIndex.h"

#include <gtest/gtest.h>

TEST(EntryIndex, NamesAndImagePrefixesIgnoringCase) {
  const TEntryIndex index(
      {"001230045N001.jpg", "001230045N002M.JPG", "001230045N.bookinfo", "notes.jpgx"});
  struct Case {
    const char *name;
    bool contains;
    bool jpegPrefix;
  };
  // The prefix ends before the extension: "001230045N002" finds 001230045N002M.JPG, yet a full
  // file name finds nothing. "notes" fails because .jpgx is not .jpg. The empty prefix matches
  // while a JPEG exists, hence the empty index below.
  const Case cases[] = {
      {"001230045N001.jpg", true, false},
      {"001230045n001.JPG", true, false},
      {"001230045N001", false, true},
      {"001230045N002", false, true},
      {"001230045N002m", false, true},
      {"001230045N002M.JPG", true, false},
      {"001230045N003", false, false},
      {"001230045N.bookinfo", true, false},
      {"001230045N.bookinfo.jpg", false, false},
      {"notes", false, false},
      {"", false, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(index.Contains(QLatin1String(c.name)), c.contains) << c.name;
    EXPECT_EQ(index.HasJpegStartingWith(QLatin1String(c.name)), c.jpegPrefix) << c.name;
  }
  EXPECT_FALSE(TEntryIndex({}).HasJpegStartingWith(QString()));
}
