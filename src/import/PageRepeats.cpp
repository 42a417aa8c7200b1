/*
 * Finds pages whose fingerprints lie close together and answers, for a given list, which rows pair
 * up. SetFingerprints compares the fingerprints once and keeps the close pairs by file name; Pairs
 * turns those names into positions in the list passed to it, and Partners and PartnerOf build on
 * Pairs. Callers pass their current list to each query, as positions go stale with any reordering.
 * Dismissals are kept apart from the pairs, so loading fingerprints again leaves them in force
 * until Clear.
 */
#include "import/PageRepeats.h"

#include "imaging/PageFingerprint.h"
#include "import/PageLooks.h"

#include <QDir>

#include <algorithm>

namespace {
QHash<QString, int> IndexByName(const TPageList &pages) {
  QHash<QString, int> index;
  for (size_t i = 0; i < pages.size(); ++i)
    index.insert(pages[i].file_name.text(), int(i));
  return index;
}

// The smaller name goes first, so (b, a) and (a, b) both give "a\nb" and a dismissal holds
// whichever page it was made from.
QString DismissKey(const QString &a, const QString &b) {
  return a < b ? a + QLatin1Char('\n') + b : b + QLatin1Char('\n') + a;
}
} // namespace

void TPageRepeats::Load(const TPageList &pages, const QString &folder) {
  QHash<QString, QByteArray> fingerprints;
  const QDir dir(folder);
  for (const TBookInfo &page : pages) {
    const QByteArray fingerprint = ReadPageFingerprint(dir.filePath(page.file_name.text()));
    if (!fingerprint.isEmpty())
      fingerprints.insert(page.file_name.text(), fingerprint);
  }
  SetFingerprints(fingerprints);
}

void TPageRepeats::SetFingerprints(const QHash<QString, QByteArray> &fingerprints) {
  m_pairs.clear();
  QStringList names = fingerprints.keys();
  names.sort();
  for (qsizetype i = 0; i < names.size(); ++i)
    for (qsizetype j = i + 1; j < names.size(); ++j) {
      const QByteArray &a = fingerprints[names[i]];
      const QByteArray &b = fingerprints[names[j]];
      const double distance = FingerprintDistance(a, b);
      // A negative distance is turned away too; it would otherwise pass as the closest match.
      if (distance >= 0 && distance <= SamePageThreshold())
        m_pairs.push_back({names[i], names[j], distance});
    }
}

void TPageRepeats::Clear() {
  m_pairs.clear();
  m_dismissed.clear();
}

std::vector<TPageRepeats::TPair> TPageRepeats::Pairs(const TPageList &pages) const {
  std::vector<TPair> pairs;
  if (m_pairs.empty())
    return pairs;
  const QHash<QString, int> index = IndexByName(pages);
  for (const TNamed &named : m_pairs) {
    const auto a = index.constFind(named.a), b = index.constFind(named.b);
    if (a == index.constEnd() || b == index.constEnd() ||
        m_dismissed.contains(DismissKey(named.a, named.b)))
      continue;
    // Name order says nothing of list order: a at index 7 and b at index 2 become first 2, second
    // 7.
    pairs.push_back({std::min(*a, *b), std::max(*a, *b), named.distance});
  }
  std::sort(pairs.begin(), pairs.end(), [](const TPair &x, const TPair &y) {
    return x.first != y.first ? x.first < y.first : x.second < y.second;
  });
  return pairs;
}

// Closeness need not be mutual: with A-B at distance 0.3 and B-C at 0.1, A gets B, while B and C
// get each other. On equal distances the pair earlier in list order stays.
std::vector<int> TPageRepeats::Partners(const TPageList &pages) const {
  std::vector<int> partners(pages.size(), -1);
  std::vector<double> best(pages.size(), 0);
  const auto offer = [&](int page, int other, double distance) {
    if (partners[size_t(page)] < 0 || distance < best[size_t(page)]) {
      partners[size_t(page)] = other;
      best[size_t(page)] = distance;
    }
  };
  for (const TPair &pair : Pairs(pages)) {
    offer(pair.first, pair.second, pair.distance);
    offer(pair.second, pair.first, pair.distance);
  }
  return partners;
}

int TPageRepeats::PartnerOf(const TPageList &pages, int index) const {
  if (index < 0 || size_t(index) >= pages.size())
    return -1;
  return Partners(pages)[size_t(index)];
}

void TPageRepeats::Dismiss(const TPageList &pages, int index, int partner) {
  if (index < 0 || partner < 0 || size_t(index) >= pages.size() || size_t(partner) >= pages.size())
    return;
  m_dismissed.insert(
      DismissKey(pages[size_t(index)].file_name.text(), pages[size_t(partner)].file_name.text()));
}

QString RepeatNote(const QString &rowLabel) {
  return QStringLiteral("احتمالاً تکرار ردیف ") + rowLabel;
}
