/*
 * Compares the conversion from Gregorian to solar dates with known pairs, mostly around the turn
 * of the solar year, where an error in the leap rule shows as a shift of one day. Refused dates
 * must leave the caller's values as they were.
 */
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
      {2022, 7, 13, "", true, "14010422"},   {2022, 7, 13, "/", true, "1401/04/22"},
      {2022, 3, 21, "", true, "14010101"},   {2022, 3, 20, "", true, "14001229"},
      {2022, 3, 21, "/", false, "1401/1/1"}, {2024, 2, 29, "", true, "14021210"},
      {2000, 1, 1, "", true, "13781011"},    {2026, 12, 14, "/", true, "1405/09/23"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SolarDateText(QDate(c.y, c.m, c.d), QString::fromUtf8(c.sep), c.padded).toStdString(),
              c.expected)
        << c.y << "-" << c.m << "-" << c.d;
}

// Nowruz of each civil year and the last day of the year before it, as the
// calendar of Iran has them; the leap years here are 1399, 1403 and 1408.
TEST(SolarDateText, FollowsTheCivilCalendarAroundNowruz) {
  struct Case {
    int solarYear;
    int y, m, d; // Gregorian date of 1 Farvardin
    int lastDayBefore;
  };
  // A leap year every four years would fail here: after 1403 the next one is 1408, so 1407 has to
  // end on day 29.
  const Case cases[] = {
      {1399, 2020, 3, 20, 29}, {1400, 2021, 3, 21, 30}, {1401, 2022, 3, 21, 29},
      {1402, 2023, 3, 21, 29}, {1403, 2024, 3, 20, 29}, {1404, 2025, 3, 21, 30},
      {1405, 2026, 3, 21, 29}, {1406, 2027, 3, 21, 29}, {1407, 2028, 3, 20, 29},
      {1408, 2029, 3, 20, 29}, {1409, 2030, 3, 21, 30}, {1410, 2031, 3, 21, 29},
  };
  for (const Case &c : cases) {
    const QDate nowruz(c.y, c.m, c.d);
    EXPECT_EQ(SolarDateText(nowruz, QString(), true).toStdString(),
              std::to_string(c.solarYear) + "0101");
    // For 1400 the day before 2021-03-21 must read "13991230", and day 30 makes 1399 a leap year.
    EXPECT_EQ(SolarDateText(nowruz.addDays(-1), QString(), true).toStdString(),
              std::to_string(c.solarYear - 1) + "12" + std::to_string(c.lastDayBefore));
    EXPECT_EQ(IsSolarLeapYear(c.solarYear - 1), c.lastDayBefore == 30) << c.solarYear - 1;
  }
}

TEST(GregorianToSolar, InvalidInputIsRefusedAndUntouched) {
  // The three variables are both input and output. 2023 has no 29 February, so they must keep
  // these values.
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
  // The day is still 1 from the case before, so only the month is out of range.
  m = 13;
  EXPECT_FALSE(GregorianToSolar(y, m, d));
}
