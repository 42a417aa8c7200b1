#pragma once

#include "catalogue/BookRows.h"

#include <QStringList>
#include <QVector>

// The statistics of an office's books, one row of nine texts per book in the
// catalogue's order: running number, book number, type letter, images, missed
// rows, good, acceptable and unsuitable images, and "1"/"0" for exported.
QStringList DashboardTitles();
QVector<QStringList> DashboardRows(const TExportList &books);
