#include "core/SolarUtl.h"

#include <gtest/gtest.h>

TEST(SolarDateText, Conversions) {
  struct Case {
    int y, m, d;
    const char *sep;
    bool padded;
    const char *expected;
  };
  const Case cases[] = {
      {2022, 7, 13, "", true, "14010422"},
      {2022, 7, 13, "/", true, "1401/04/22"},
      {2022, 3, 21, "", true, "14010101"},
      {2022, 3, 20, "", true, "14001229"},
      {2022, 3, 21, "/", false, "1401/1/1"},
      // Leap rule: 1399 and 1404 are leap years, 1403 is not.
      {2021, 3, 20, "", true, "13991230"},
      {2025, 3, 20, "", true, "14031229"},
      {2026, 3, 21, "", true, "14041230"},
      {2026, 3, 22, "", true, "14050101"},
      {2024, 2, 29, "", true, "14021210"},
      {2024, 12, 31, "", true, "14031011"},
      {2000, 1, 1, "", true, "13781011"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SolarDateText(QDate(c.y, c.m, c.d), QString::fromUtf8(c.sep), c.padded).toStdString(),
              c.expected)
        << c.y << "-" << c.m << "-" << c.d;
}

TEST(GregorianToSolar, InvalidInputIsRefusedAndUntouched) {
  uint16_t y = 2023, m = 2, d = 29;
  EXPECT_FALSE(GregorianToSolar(y, m, d));
  EXPECT_EQ(y, 2023);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 29);
  y = 0;
  m = 1;
  d = 1;
  EXPECT_FALSE(GregorianToSolar(y, m, d));
  y = 2024;
  m = 13;
  EXPECT_FALSE(GregorianToSolar(y, m, d));
}
