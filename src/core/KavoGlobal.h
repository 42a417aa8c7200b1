#pragma once

#include <QString>
#include <cstdint>

QString GetAppVersion();
QString LeadingZeros(const QString &text, int count);
int CheckNationalID(const QString &nin);
QString FormatByteSize(int64_t size);
