#include "core/SolarUtl.h"

namespace {
const int kSolarDaysBefore[13] = {0, 31, 62, 93, 124, 155, 186, 216, 246, 276, 306, 336, 365};
const int kGregorianDaysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

bool IsGregorianLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int GregorianMonthLength(int year, int month) {
  int len = kGregorianDaysBefore[month] - kGregorianDaysBefore[month - 1];
  if (month == 2 && IsGregorianLeapYear(year))
    ++len;
  return len;
}

int SolarMonthLength(int year, int month) {
  int len = kSolarDaysBefore[month] - kSolarDaysBefore[month - 1];
  if (month == 12 && IsSolarLeapYear(year))
    ++len;
  return len;
}
} // namespace

bool IsSolarLeapYear(int year) {
  return ((year + 38) * 31) % 128 <= 30;
}

bool GregorianToSolar(uint16_t &year, uint16_t &month, uint16_t &day) {
  if (year == 0 || month < 1 || month > 12 || day < 1 || day > GregorianMonthLength(year, month))
    return false;
  const bool prevGregorianLeap = IsGregorianLeapYear(year - 1);
  int dayOfYear = kGregorianDaysBefore[month - 1] + day;
  if (month > 2 && IsGregorianLeapYear(year))
    ++dayOfYear;
  int solarYear = year - 622;
  dayOfYear += (prevGregorianLeap && IsSolarLeapYear(solarYear)) ? 287 : 286;
  const int yearLength = IsSolarLeapYear(solarYear) ? 366 : 365;
  if (dayOfYear > yearLength) {
    ++solarYear;
    dayOfYear -= yearLength;
  }
  int solarMonth = 1;
  while (solarMonth < 12 && dayOfYear > kSolarDaysBefore[solarMonth])
    ++solarMonth;
  const int solarDay = dayOfYear - kSolarDaysBefore[solarMonth - 1];
  year = static_cast<uint16_t>(solarYear);
  month = static_cast<uint16_t>(solarMonth);
  day = static_cast<uint16_t>(solarDay);
  return solarYear > 0 && solarDay >= 1 && solarDay <= SolarMonthLength(solarYear, solarMonth);
}

QString SolarDateText(const QDate &date, const QString &separator, bool padded) {
  uint16_t y = static_cast<uint16_t>(date.year());
  uint16_t m = static_cast<uint16_t>(date.month());
  uint16_t d = static_cast<uint16_t>(date.day());
  GregorianToSolar(y, m, d);
  if (!padded)
    return QString::number(y) + separator + QString::number(m) + separator + QString::number(d);
  return QString::number(y) + separator + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) +
         separator + QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
}

QString SolarDateText(const QDateTime &dateTime, const QString &separator, bool padded) {
  return SolarDateText(dateTime.date(), separator, padded);
}
