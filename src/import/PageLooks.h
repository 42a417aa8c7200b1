#pragma once

#include <QByteArray>
#include <QString>

struct TProcessResult;

// What the review needs to see of a processed page without decoding it: its
// fingerprint and a small thumbnail, written by the image processor beside the
// processed page and named after it ("page.jpg.fingerprint", "page.jpg.thumb",
// the thumbnail being a JPEG). Neither name ends in ".jpg", so that they never
// count as processed pages, and recording removes them from the book's folder.

QString FingerprintFileName(const QString &processedPage);
QString ThumbnailFileName(const QString &processedPage);

// Writes both files of the page processed into processedPage (when the result
// carries them), each complete or not at all. Throws QuillonError.
void WritePageLooks(const QString &processedPage, const TProcessResult &result);

// Empty when the page has no readable fingerprint.
QByteArray ReadPageFingerprint(const QString &processedPage);

// Whether name, in folder, is a look file as this program writes them: named after an
// image ("<image>.fingerprint", "<image>.thumb") and holding a fingerprint or a JPEG.
bool IsPageLookFile(const QString &folder, const QString &name);

// Removes the look files of every page in folder; no other file, whatever its name.
void RemovePageLooks(const QString &folder);
