#pragma once

#include <QString>
#include <cstdint>

QString GetAppVersion();
QString LeadingZeros(const QString &text, int count);
// The operator's message refusing an office code as typed (blanks around it
// aside), empty when it may be padded to five digits: LeadingZeros would cut a
// longer code to the code of another office. An empty code passes here.
QString OfficeCodeRefusal(const QString &text);
int CheckNationalID(const QString &nin);
QString FormatByteSize(int64_t size);
