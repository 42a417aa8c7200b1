#pragma once

#include "core/BookInfo.h"

#include <QString>

// A page record with the key of its book and row; the test fills in the rest.
inline TBookInfo PageRecord(const QString &book, const QString &type, const QString &row,
                            const QString &bookDuplicated = {}, const QString &rowDuplicated = {}) {
  TBookInfo bi;
  bi.book_number.setText(book);
  bi.book_type.setText(type);
  bi.book_duplicated.setText(bookDuplicated);
  bi.page_number.setText(row);
  bi.row_duplicated.setText(rowDuplicated);
  return bi;
}
