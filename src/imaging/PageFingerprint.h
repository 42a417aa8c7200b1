#pragma once

#include "imaging/BorderCrop.h" // TCropRect
#include "imaging/GreyLattice.h"
#include "imaging/RgbImage.h"

#include <QByteArray>

// A page's look in a few hundred bytes, to tell two photographs of one page
// from photographs of different pages of the same book. Pages of a book share
// one printed table and differ in handwriting, stamps and signatures, so the
// fingerprint is the ink of a coarse grid laid over the page itself, following
// the page's edges, each cell measured against the paper around it: a shifted
// or turned frame, a changed exposure or a re-encoding leave it nearly
// unchanged, other handwriting does not.

constexpr int kFingerprintColumns = 32;
constexpr int kFingerprintRows = 20;

// From the whole page (after its quarter turn); the page is found against the
// desk around it, or taken whole when there is none.
QByteArray MakePageFingerprint(const TRgbView &page);
// From the page's grey reduction, gathered while it was decoded.
QByteArray MakePageFingerprint(const TGreyImage &reduced);

// The mean ink difference per cell of the best of the small shifts between
// the two grids, 0 for identical looks; a negative value when either is not a
// fingerprint.
double FingerprintDistance(const QByteArray &a, const QByteArray &b);

// Up to this distance two pages are taken for the same page photographed twice.
double SamePageThreshold();
bool LooksLikeSamePage(const QByteArray &a, const QByteArray &b);

// The page inside its content rectangle, box-averaged to width pixels wide.
TRgbImage MakePageThumbnail(const TRgbView &reduced, const TCropRect &content, int width);
