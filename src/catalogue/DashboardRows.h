#pragma once

#include "catalogue/BookRows.h"

#include <QStringList>
#include <QVector>

// The statistics of an office's books, one row of nine texts per book in the
// catalogue's order: running number, book number, type letter, images, missed
// rows, good, acceptable and unsuitable images, and "1"/"0" for exported.
QStringList DashboardTitles();
QVector<QStringList> DashboardRows(const TExportList &books);
// The totals of the office under the table: books, images, missed rows, the three
// qualities and how many books have their package built.
QString DashboardTotals(const TExportList &books);
