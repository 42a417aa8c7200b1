#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

// Converts a Gregorian date to Solar Hijri in place. False when the Gregorian
// date is invalid (values untouched), else whether the result is a valid Solar date.
bool GregorianToSolar(uint16_t &year, uint16_t &month, uint16_t &day);

bool IsSolarLeapYear(int year);

// Solar Hijri date of dateTime; padded gives two-digit month and day.
QString SolarDateText(const QDate &date, const QString &separator, bool padded);
QString SolarDateText(const QDateTime &dateTime, const QString &separator, bool padded);
