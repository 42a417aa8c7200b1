#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// QSettings turns a value written as "@Variant(...)" or "@DateTime(...)" into an
// object read from a binary stream, trusting the sizes it finds there: a few
// bytes can ask for gigabytes. The program never writes such values (a text
// starting with '@' is stored as "@@..."), so a file holding one was made or
// damaged by something else and is not read at all.

// True when no value of the ini text, once unescaped the way QSettings does it,
// starts with one of those serialized objects.
bool IniTextIsPlain(const QByteArray &text);

// The settings files hold a few short lines; a larger one is not read at all.
constexpr qint64 kMaxSettingsFileSize = 64 * 1024;

// The same for a file; a file that does not exist is plain, one that cannot be
// read is not, nor one that is no regular file (a FIFO, a device, a link to
// one) or is larger than kMaxSettingsFileSize.
bool IniFileIsPlain(const QString &path);
