#pragma once

#include <QByteArray>
#include <QString>

// File names on the disk are bytes. A camera card or a stick written by Windows
// carries names in its code page, which are no UTF-8; Qt's file classes neither
// list nor open such a name, so a page under it would be left out without a word.

// The name as a text that gives its bytes back: each byte that is not part of a
// UTF-8 character becomes the lone surrogate U+DC80..U+DCFF of its value (as
// Python's "surrogateescape"); a name in UTF-8 is its plain text. Only the
// system calls of OsUtils open such a text; it is never shown.
QString NativeNameText(const QByteArray &bytes);
// The bytes of a name made by NativeNameText, or of any other text (its UTF-8).
QByteArray NativeNameBytes(const QString &name);

// The name for showing, and for naming a file of this program after it: its
// UTF-8 text, with each byte that is not part of a character written as "%XX"
// (two upper-case hexadecimal digits).
QString ShownName(const QByteArray &bytes);
// The same for a text made by NativeNameText (or any other text, left as it is).
QString ShownName(const QString &name);
