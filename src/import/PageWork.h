#pragma once

#include "core/BookInfo.h"

#include <QByteArray>
#include <QString>

class TImPro;
struct TKeys;
struct TPageChecks;
struct TProcessResult;

// The engine as batch processing uses it: every switch set, the fingerprint made.
TImPro BatchImageEngine(int textPosition);

// Copies the measurements of a processed page into its record.
void CopyProcessResult(const TProcessResult &result, TBookInfo &record);

// Stores the verdicts of the quality checks in the page's record.
void StorePageChecks(const TPageChecks &checks, TBookInfo &record);

// The page work of batch processing: the page at source is processed into target and
// record gets its measurements and verdicts; the page's looks go beside target. Throws QuillonError
// when the page cannot be processed; record is then unchanged.
void ApplyPageWork(const TImPro &engine, TBookInfo &record, const QString &source,
                   const QString &target, const QByteArray &hiddenText, const TKeys &keys);
