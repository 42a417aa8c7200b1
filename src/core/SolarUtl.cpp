#include "core/SolarUtl.h"

#include <QCalendar>

namespace {
// Qt's Jalali calendar follows the civil Solar Hijri calendar of Iran for the
// years this application meets (its 33-year cycle agrees with the observed
// Nowruz dates); a hand-written 128-year rule drifts a day from 1403 on.
const QCalendar &SolarCalendar() {
  static const QCalendar calendar(QCalendar::System::Jalali);
  return calendar;
}
} // namespace

bool IsSolarLeapYear(int year) {
  return SolarCalendar().isLeapYear(year);
}

bool GregorianToSolar(uint16_t &year, uint16_t &month, uint16_t &day) {
  const QDate date(year, month, day);
  if (year == 0 || !date.isValid())
    return false;
  const QCalendar::YearMonthDay parts = SolarCalendar().partsFromDate(date);
  if (!parts.isValid() || parts.year <= 0)
    return false;
  year = static_cast<uint16_t>(parts.year);
  month = static_cast<uint16_t>(parts.month);
  day = static_cast<uint16_t>(parts.day);
  return true;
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
