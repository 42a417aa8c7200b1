#include "import/BookHelper.h"

#include "core/KavoGlobal.h"
#include "core/NativeNames.h"

#include <QDir>

#include <algorithm>
#include <cstring>

QString SourceFileOf(const TBookInfo &page) {
  return QDir(page.save_path.text()).filePath(NativeNameText(page.file_name.bytes()));
}

bool AllPagesSizeAndColorOk(const TPageList &pages) {
  return std::all_of(pages.begin(), pages.end(),
                     [](const TBookInfo &page) { return page.sizeIsOk && page.colorIsOk; });
}

// Pages with a status other than 1, 2 or 3 are counted nowhere, so the three sums can be less than
// the list size.
void CountPagesByQuality(const TPageList &pages, int32_t &good, int32_t &acceptable,
                         int32_t &unsuitable) {
  good = acceptable = unsuitable = 0;
  for (const TBookInfo &page : pages) {
    if (page.status == 1)
      ++good;
    else if (page.status == 2)
      ++acceptable;
    else if (page.status == 3)
      ++unsuitable;
  }
}

namespace {

template <int Capacity>
int CompareBytes(const TShortText<Capacity> &a, const TShortText<Capacity> &b) {
  const int lengthA = std::min<int>(a.length, Capacity);
  const int lengthB = std::min<int>(b.length, Capacity);
  // memcmp compares as unsigned bytes, which puts upper case before lower case.
  const int common = std::memcmp(a.chars, b.chars, static_cast<size_t>(std::min(lengthA, lengthB)));
  if (common != 0)
    return common;
  // When the common part is equal the shorter text comes first: "p1" against "p10" gives -1.
  return lengthA - lengthB;
}

// The exchange sort that the page order of existing books was made with; its order of
// equal keys is part of the behaviour, so it must not be replaced by a library sort.
template <typename Greater> void ExchangeSort(TPageList &pages, Greater greater) {
  // Equal keys can change places: B1, B2, A becomes A, B2, B1, because the first pass swaps B1
  // with A.
  const int32_t n = static_cast<int32_t>(pages.size());
  for (int32_t i = 0; i + 1 < n; ++i)
    for (int32_t j = i + 1; j < n; ++j)
      if (greater(pages[i], pages[j]))
        SwapPages(pages, i, j);
}

QString ThreeDigits(int32_t number) {
  return LeadingZeros(QString::number(number), 3);
}

} // namespace

void SortPagesByDate(TPageList &pages) {
  ExchangeSort(pages, [](const TBookInfo &a, const TBookInfo &b) {
    return CompareBytes(a.originalDateTime, b.originalDateTime) > 0;
  });
}

void SortPagesByName(TPageList &pages) {
  // Names compare byte by byte, so "10.jpg" comes before "2.jpg".
  ExchangeSort(pages, [](const TBookInfo &a, const TBookInfo &b) {
    return CompareBytes(a.file_name, b.file_name) > 0;
  });
}

void SortPagesByDigitPart(TPageList &pages) {
  ExchangeSort(pages, [](const TBookInfo &a, const TBookInfo &b) {
    return a.file_name_digit > b.file_name_digit;
  });
}

bool IsMissedRow(const TMissedRows &missedRows, int32_t row) {
  return std::find(missedRows.begin(), missedRows.end(), row) != missedRows.end();
}

void RenumberPages(TPageList &pages, const TMissedRows &missedRows, bool firstPageIsZero,
                   bool doubleSided) {
  int32_t n = firstPageIsZero ? 0 : 1;
  for (TBookInfo &page : pages) {
    // With rows 3 and 4 missing, the number after 2 is 5. Number 0 is never skipped, even when 0
    // is in the list.
    while (n > 0 && IsMissedRow(missedRows, n))
      ++n;
    if (!doubleSided) {
      // A record marked "M" repeats the previous number and leaves n alone: with no missed rows, a
      // third record so marked after 001 and 002 gets 002, and the fourth gets 003.
      if (page.row_duplicated.text() == QLatin1String("M") && n >= 2) {
        page.page_number.setText(ThreeDigits(n - 1));
      } else {
        page.page_number.setText(ThreeDigits(n));
        ++n;
      }
      page.page_number_dup.setText(QString());
      page.isDoubleSide = 0;
    } else {
      // Page zero stands alone without a second number, so the next record starts the pairs,
      // normally with 001 and 002.
      if (n == 0) {
        page.page_number.setText(QStringLiteral("000"));
        page.page_number_dup.setText(QString());
        n = 1;
      } else {
        page.page_number.setText(ThreeDigits(n));
        page.page_number_dup.setText(ThreeDigits(n + 1));
        n += 2;
      }
      page.isDoubleSide = 1;
    }
  }
}

void SwapPages(TPageList &pages, int32_t a, int32_t b) {
  std::swap(pages[static_cast<size_t>(a)], pages[static_cast<size_t>(b)]);
}

void MovePage(TPageList &pages, int32_t from, int32_t to) {
  // Stepping through neighbours keeps the order of the records in between: moving index 0 to 2
  // turns A B C D into B C A D. At most one of the two loops runs.
  for (int32_t i = from; i > to; --i)
    SwapPages(pages, i, i - 1);
  for (int32_t i = from; i < to; ++i)
    SwapPages(pages, i, i + 1);
}

int32_t MovePageBy(TPageList &pages, int32_t index, int32_t count, bool up) {
  if (count == 0 || pages.empty())
    return index;
  const int32_t last = static_cast<int32_t>(pages.size()) - 1;
  // The sum is formed in 64 bits so that a large count cannot overflow before the clamp: index 3
  // moved down by 10 in a list of six ends at 5.
  const int64_t wanted = up ? int64_t{index} - count : int64_t{index} + count;
  const int32_t to = static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, last));
  MovePage(pages, index, to);
  return to;
}

int32_t GetDigitPart(const QString &name) {
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot < 0)
    return -1;
  int64_t value = 0;
  // Tells a name whose number is zero, "0.jpg", from one without digits, "a.jpg", which gives -1.
  bool found = false;
  for (qsizetype i = 0; i < dot; ++i) {
    const char16_t ch = name.at(i).unicode();
    if (ch < u'0' || ch > u'9')
      continue;
    found = true;
    value = value * 10 + (ch - u'0');
    // Checked after every digit, so value stays far below the 64-bit limit however long the name
    // is.
    if (value > std::numeric_limits<int32_t>::max())
      return -1;
  }
  return found ? static_cast<int32_t>(value) : -1;
}
