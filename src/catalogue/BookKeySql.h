#pragma once

#include "catalogue/SqlStatement.h"
#include "core/BookKey.h"

#include <QString>

// The condition that selects one book; its four values are bound from `first` on.
#define QUILLON_BOOK_WHERE                                                                         \
  " where notary_code = ? and book_number = ? and book_type = ? and book_duplicated = ?"

inline void BindBookKey(SqlStatement &q, int first, const TBookKey &book) {
  // A null QString binds as empty text, never as NULL, so an ordinary book's
  // empty duplicate mark is stored and matched the same way.
  q.bind(first, book.code)
      .bind(first + 1, book.number)
      .bind(first + 2, book.type)
      .bind(first + 3, book.duplicate);
}
