#pragma once

#include <QByteArray>

#include <optional>

// The hidden identification text of an archived page lies, encrypted as upper-case
// hexadecimal, in the XPSubject tag of the EXIF segment of its JPEG. A page keeps
// its pixels when it is given another row: only that tag is rewritten.

// The encrypted text of a JPEG's XPSubject (its UTF-16LE units as Latin-1), or
// nothing when the stream has no EXIF segment or no such tag. Throws TCodecError
// when the bytes do not begin like a JPEG or its segments are cut short.
std::optional<QByteArray> StampOfJpeg(const QByteArray &jpeg);

// The JPEG with stamp in its XPSubject. A stamp of the length the tag already
// holds is written in its place, every other byte unchanged; otherwise the EXIF
// segment is made again around the same tags. Throws TCodecError as above.
QByteArray JpegWithStamp(const QByteArray &jpeg, const QByteArray &stamp);
