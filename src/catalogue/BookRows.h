#pragma once

#include "core/BookKey.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>
#include <cstdint>

// One BOOKLET row.
struct TBookRow {
  TBookKey key; // notary_code, book_number, book_type, book_duplicated
  int32_t page_count = 0;
  int32_t first_page = 0;
  int32_t last_page = 0;
  QString import_date;
  bool exported = false;
  QString export_file;
  QString export_date;
  QString extra_f1;
  QString extra_f2;

  // The book grid's type column: the type letter followed by the duplicate mark.
  QString book_tp() const { return key.type + key.duplicate; }
};

// One BOOKLET_PAGE row. Numbers without a value read as 0, texts as empty.
struct TPageRow {
  int64_t page_id = 0;
  QString notary_code;
  QString book_number;
  QString book_type;
  QString page_number;
  QString book_duplicated;
  QString row_duplicated;
  QString save_path; // the camera model of the source image
  QString create_date;
  QString format_0;
  int64_t file_size_0 = 0;
  int32_t color_depth = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool is_cropped = false;
  double dpi_estimation = 0;
  std::array<double, 4> L{}; // L[0] is column L1
  double l_avg = 0;
  std::array<double, 10> B{}; // B[0] is column B1
  double b_avg = 0;
  int32_t quality_status = 0;
  int64_t file_size_1 = 0;
  QString import_date;
  bool size_is_ok = false;
  int32_t light_status = 0;
  int32_t blur_status = 0;
  QString extra_f1;
  QString extra_f2;

  TPageKey Key() const {
    return {{notary_code, book_number, book_type, book_duplicated}, page_number, row_duplicated};
  }
};

// One entry of the export book list.
struct TExportBookList {
  int32_t selected = 0; // marked by the export dialog
  bool exported = false;
  TBookKey key;
  int32_t page_count = 0;
  int32_t miss_count = 0;
  int32_t good_count = 0;
  int32_t notbad_count = 0;
  int32_t bad_count = 0;
};
using TExportList = QVector<TExportBookList>;

// The three tables that hold a book.
enum class TBookTable { Booklet, Page, MissedRows };

// The kinds of the catalogue's declared column types.
enum class TColumnKind { Text, Integer, LargeInt, AutoInc, Float, Logical };

// Every column of a table's rows, as stored: the book information document
// copies rows verbatim and must tell a column without value (a null QVariant)
// from an empty text or a 0. Values are QString, qint64, double or bool.
struct TTableRows {
  QStringList columns;
  QVector<TColumnKind> kinds;
  QVector<QVariantList> rows;
};
