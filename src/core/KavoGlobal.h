#pragma once

#include <QString>
#include <cstdint>

QString GetAppVersion();
QString LeadingZeros(const QString &text, int count);
// The operator's message refusing an office code as typed (blanks around it
// aside), empty when it may be padded to five digits: LeadingZeros would cut a
// longer code to the code of another office. An empty code passes here.
QString OfficeCodeRefusal(const QString &text);
// An office code as a file, a package or the catalogue holds it: the five digits that
// OfficeCodeRefusal lets through, already padded. Every code read is judged by it.
bool IsOfficeCode(const QString &code);
int CheckNationalID(const QString &nin);
QString FormatByteSize(int64_t size);
