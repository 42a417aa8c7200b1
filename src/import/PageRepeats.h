#pragma once

#include "import/BookHelper.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <utility>
#include <vector>

// Pages of the book being imported that look like one page photographed twice.
// Pairs are kept by the processed pages' file names, so that sorting, moving
// and renumbering the list leave them in place and deleting a page ends its
// pairs; the operator may dismiss a pair.
class TPageRepeats {
public:
  // Reads the fingerprints of the pages processed into folder and finds the
  // pairs; pages without a fingerprint take part in none.
  void Load(const TPageList &pages, const QString &folder);
  // The same from fingerprints by file name (tests and the command line).
  void SetFingerprints(const QHash<QString, QByteArray> &fingerprints);
  void Clear();

  struct TPair {
    int first = -1; // indexes into the list, first < second
    int second = -1;
    double distance = 0;
  };
  // The pairs of pages present in pages and not dismissed, in list order.
  std::vector<TPair> Pairs(const TPageList &pages) const;
  // For every page the closest page it seems to repeat, or -1.
  std::vector<int> Partners(const TPageList &pages) const;
  int PartnerOf(const TPageList &pages, int index) const;
  void Dismiss(const TPageList &pages, int index, int partner);
  // The dismissed pairs, to be put back by an undo.
  const QSet<QString> &Dismissed() const { return m_dismissed; }
  void SetDismissed(QSet<QString> dismissed) { m_dismissed = std::move(dismissed); }

private:
  struct TNamed {
    QString a, b;
    double distance;
  };
  std::vector<TNamed> m_pairs;
  QSet<QString> m_dismissed; // a + '\n' + b of dismissed pairs
};

// "احتمالاً تکرار ردیف N": the verdict line's note for a page repeating row label N.
QString RepeatNote(const QString &rowLabel);
