#pragma once

#include "catalogue/SqlStatement.h"

#include <QString>

// The condition that selects one book; its four values are bound from `first` on.
#define QUILLON_BOOK_WHERE                                                                         \
  " where notary_code = ? and book_number = ? and book_type = ? and book_duplicated = ?"

inline void BindBookKey(SqlStatement &q, int first, const QString &code, const QString &book_no,
                        const QString &book_type, const QString &book_duplicated) {
  // A null QString binds as empty text, never as NULL, so an ordinary book's
  // empty duplicate mark is stored and matched the same way.
  q.bind(first, code)
      .bind(first + 1, book_no)
      .bind(first + 2, book_type)
      .bind(first + 3, book_duplicated);
}
