#include "import/ImportSession.h"

#include "core/QuillonError.h"
#include "imaging/ImageFile.h"
#include "imaging/QualityRules.h"
#include "imaging/TImPro.h"
#include "import/PageLooks.h"
#include "import/TBookImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
// Inside the temporary folder, so that setting a page aside is a rename on one disk; a
// name that no listing of page images takes.
const QString kAsideFolder = QStringLiteral(".deleted_pages");

QStringList LookFiles(const QString &processedPage) {
  return {processedPage, FingerprintFileName(processedPage), ThumbnailFileName(processedPage)};
}
} // namespace

TImportSession::~TImportSession() {
  DiscardSetAside();
}

void TImportSession::Clear() {
  DiscardSetAside();
  PageList.clear();
  MissedRowList.clear();
  Repeats.Clear();
  m_undo.clear();
  m_folder.clear();
}

void TImportSession::Start(TPageList pages) {
  DiscardSetAside();
  m_undo.clear();
  Repeats.Clear();
  PageList = std::move(pages);
}

QString TImportSession::ProcessedFile(int index) const {
  if (!Valid(index))
    return {};
  return QDir(m_folder).filePath(PageList[size_t(index)].file_name.text());
}

int TImportSession::IndexOf(const QString &fileName) const {
  for (int i = 0; i < Count(); ++i)
    if (PageList[size_t(i)].file_name.text() == fileName)
      return i;
  return -1;
}

void TImportSession::LoadLooks() {
  Repeats.Load(PageList, m_folder);
}

void TImportSession::Renumber() {
  RenumberPages(PageList, MissedRowList, FirstPageIsZero, DoubleSided);
}

TImportSession::TUndo TImportSession::Snapshot(int index) const {
  TUndo undo;
  for (const TBookInfo &page : PageList) {
    undo.order << page.file_name.text();
    undo.marks.insert(page.file_name.text(), page.row_duplicated.text());
  }
  undo.missed = MissedRowList;
  undo.firstPageIsZero = FirstPageIsZero;
  undo.doubleSided = DoubleSided;
  undo.dismissed = Repeats.Dismissed();
  if (Valid(index))
    undo.page = PageList[size_t(index)].file_name.text();
  return undo;
}

TSessionEdit TImportSession::Done(const QString &page) {
  Renumber();
  return {true, {}, IndexOf(page)};
}

TSessionEdit TImportSession::MoveUp(int index) {
  if (Count() < 2 || index < 1 || index >= Count())
    return {false, {}, index};
  m_undo.push_back(Snapshot(index));
  SwapPages(PageList, index, index - 1);
  return Done(m_undo.back().page);
}

TSessionEdit TImportSession::MoveDown(int index) {
  if (Count() < 2 || index < 0 || index >= Count() - 1)
    return {false, {}, index};
  m_undo.push_back(Snapshot(index));
  SwapPages(PageList, index, index + 1);
  return Done(m_undo.back().page);
}

TSessionEdit TImportSession::MoveBy(int index, int count, bool up) {
  if (Count() < 2 || !Valid(index))
    return {false, {}, index};
  m_undo.push_back(Snapshot(index));
  MovePageBy(PageList, index, count, up);
  return Done(m_undo.back().page);
}

TSessionEdit TImportSession::Move(int from, int to) {
  if (Count() < 2 || !Valid(from) || !Valid(to) || from == to)
    return {false, {}, from};
  m_undo.push_back(Snapshot(from));
  MovePage(PageList, from, to);
  return Done(m_undo.back().page);
}

TSessionEdit TImportSession::Sort(void (*sort)(TPageList &)) {
  if (PageList.empty())
    return {false, {}, -1};
  m_undo.push_back(Snapshot(-1));
  sort(PageList);
  Renumber();
  return {true, {}, 0};
}

TSessionEdit TImportSession::SetRowRepeated(int index, bool repeated) {
  if (!Valid(index))
    return {false, {}, -1};
  TBookInfo &page = PageList[size_t(index)];
  if (page.row_duplicated.isEmpty() != repeated)
    return {false, {}, index};
  m_undo.push_back(Snapshot(index));
  page.row_duplicated.setText(repeated ? QStringLiteral("M") : QString());
  return Done(m_undo.back().page);
}

TSessionEdit TImportSession::DismissRepeat(int index) {
  const int partner = PartnerOf(index);
  if (partner < 0)
    return {false, {}, index};
  m_undo.push_back(Snapshot(index));
  Repeats.Dismiss(PageList, index, partner);
  return {true, {}, index};
}

QString TImportSession::AsideFolder() const {
  return QDir(m_folder).filePath(kAsideFolder);
}

TSessionEdit TImportSession::DeletePage(int index) {
  if (!Valid(index))
    return {false, {}, -1};
  const QString processed = ProcessedFile(index);
  const QString cannot = QStringLiteral("امکان حذف فایل تصویر وجود ندارد!");
  if (!QFileInfo(processed).isFile())
    return {false, cannot + QStringLiteral("\r(") + processed + QLatin1Char(')'), index};
  if (!QDir().mkpath(AsideFolder()))
    return {false, cannot + QStringLiteral("\r(") + AsideFolder() + QLatin1Char(')'), index};
  TUndo undo = Snapshot(index);
  undo.deleted = true;
  undo.record = PageList[size_t(index)];
  undo.index = index;
  const QDir aside(AsideFolder());
  for (const QString &file : LookFiles(processed)) {
    if (!QFileInfo::exists(file))
      continue;
    const QString kept = aside.filePath(QFileInfo(file).fileName());
    QFile::remove(kept); // a page of the same name set aside before and already put back
    if (!QFile::rename(file, kept)) {
      // What was moved already goes back: the page stays as it was.
      for (qsizetype i = 0; i + 1 < undo.aside.size(); i += 2)
        QFile::rename(undo.aside[i + 1], undo.aside[i]);
      return {false, cannot + QStringLiteral("\r(") + file + QLatin1Char(')'), index};
    }
    undo.aside << file << kept;
    m_setAside << kept;
  }
  m_undo.push_back(std::move(undo));
  PageList.erase(PageList.begin() + index);
  Renumber();
  return {true, {}, PageList.empty() ? -1 : std::min(index, Count() - 1)};
}

void TImportSession::BeforeMissedRows() {
  m_beforeMissed = Snapshot(-1);
}

TSessionEdit TImportSession::MissedRowsTaken(bool confirmed, int select) {
  if (!confirmed || m_beforeMissed.missed == MissedRowList)
    return {false, {}, select};
  TUndo undo = m_beforeMissed;
  if (Valid(select))
    undo.page = PageList[size_t(select)].file_name.text();
  m_undo.push_back(std::move(undo));
  return Done(m_undo.back().page);
}

TSessionEdit TImportSession::SetNumbering(bool firstPageIsZero, bool doubleSided, int select) {
  m_undo.push_back(Snapshot(select));
  FirstPageIsZero = firstPageIsZero;
  DoubleSided = doubleSided;
  if (doubleSided)
    for (TBookInfo &page : PageList)
      page.row_duplicated.setText(QString());
  return Done(m_undo.back().page);
}

void TImportSession::SetBookDuplicated(const QString &mark) {
  for (TBookInfo &page : PageList)
    page.book_duplicated.setText(mark);
}

int TImportSession::RecheckColour(size_t pageMemoryBudget) {
  int changed = 0;
  for (int i = 0; i < Count(); ++i) {
    TBookInfo &page = PageList[size_t(i)];
    if (page.colorIsOk)
      continue;
    try {
      const TRgbImage image = LoadImageFile(ProcessedFile(i), pageMemoryBudget);
      bool isColored = false;
      int maxColor = 0;
      TImPro::GetColorDepth(image.view(), isColored, maxColor);
      if (!isColored)
        continue;
    } catch (const QuillonError &) {
      continue; // a page that cannot be read keeps its verdict
    }
    page.colorIsOk = 1;
    page.status = QualityStatusOf(page.sizeIsOk, true, static_cast<TLightStatus>(page.lightStatus),
                                  static_cast<TBlurStatus>(page.blurStatus));
    ++changed;
  }
  return changed;
}

QString TImportSession::ColourRecheckText(int changed) {
  return QStringLiteral("وضعیت رنگ ") + QString::number(changed) +
         QStringLiteral(" تصویر تغییر داده شد. ");
}

TSessionEdit TImportSession::Undo() {
  if (m_undo.empty())
    return {false, {}, -1};
  TUndo undo = std::move(m_undo.back());
  m_undo.pop_back();
  QString failure;
  if (undo.deleted) {
    for (qsizetype i = 0; i + 1 < undo.aside.size(); i += 2) {
      if (QFile::rename(undo.aside[i + 1], undo.aside[i]))
        m_setAside.removeAll(undo.aside[i + 1]);
      else
        failure = undo.aside[i];
    }
    if (!failure.isEmpty()) {
      // The page stays deleted; what came back goes aside again.
      for (qsizetype i = 0; i + 1 < undo.aside.size(); i += 2)
        if (QFile::rename(undo.aside[i], undo.aside[i + 1]))
          m_setAside << undo.aside[i + 1];
      m_undo.push_back(std::move(undo));
      return {false,
              QStringLiteral("امکان بازگرداندن تصویر حذف شده وجود ندارد!\r(") + failure +
                  QLatin1Char(')'),
              -1};
    }
    PageList.insert(PageList.begin() + std::min(undo.index, Count()), undo.record);
  }
  QHash<QString, TBookInfo> byName;
  for (const TBookInfo &page : PageList)
    byName.insert(page.file_name.text(), page);
  TPageList restored;
  for (const QString &name : undo.order) {
    const auto page = byName.constFind(name);
    if (page == byName.constEnd())
      continue;
    restored.push_back(*page);
    restored.back().row_duplicated.setText(undo.marks.value(name));
    byName.remove(name);
  }
  // Pages the snapshot did not know (none today) keep their place at the end.
  for (const TBookInfo &page : PageList)
    if (byName.contains(page.file_name.text()))
      restored.push_back(page);
  PageList = std::move(restored);
  MissedRowList = undo.missed;
  FirstPageIsZero = undo.firstPageIsZero;
  DoubleSided = undo.doubleSided;
  Repeats.SetDismissed(undo.dismissed);
  Renumber();
  const int select = IndexOf(undo.page);
  return {true, {}, select >= 0 ? select : (PageList.empty() ? -1 : 0)};
}

void TImportSession::DiscardSetAside() {
  // Only what this session moved aside: the processed pages and look files it made.
  for (const QString &file : std::as_const(m_setAside))
    QFile::remove(file);
  m_setAside.clear();
  for (TUndo &undo : m_undo)
    if (undo.deleted)
      undo.aside.clear();
  // Undoing a deletion whose files are gone would bring back a page without its image.
  m_undo.erase(
      std::remove_if(m_undo.begin(), m_undo.end(), [](const TUndo &undo) { return undo.deleted; }),
      m_undo.end());
  if (!m_folder.isEmpty())
    QDir(m_folder).rmdir(kAsideFolder); // only when empty
}

int TImportSession::PartnerOf(int index) const {
  return Repeats.PartnerOf(PageList, index);
}

bool TImportSession::NeedsAttention(int index) const {
  return Valid(index) && (PageList[size_t(index)].status != 1 || PartnerOf(index) >= 0);
}

bool TImportSession::Matches(int index, TReviewFilter filter) const {
  if (!Valid(index))
    return false;
  switch (filter) {
  case TReviewFilter::All: return true;
  case TReviewFilter::Unsuitable: return PageList[size_t(index)].status == 3;
  case TReviewFilter::Acceptable: return PageList[size_t(index)].status == 2;
  case TReviewFilter::Repeated:
    return PartnerOf(index) >= 0 || !PageList[size_t(index)].row_duplicated.isEmpty();
  }
  return true;
}

std::vector<int> TImportSession::Shown(TReviewFilter filter, TReviewOrder order) const {
  std::vector<int> shown;
  for (int i = 0; i < Count(); ++i)
    if (Matches(i, filter))
      shown.push_back(i);
  // The worst first; pages alike keep the book's order.
  const auto key = [this, order](int i) -> double {
    const TBookInfo &page = PageList[size_t(i)];
    switch (order) {
    case TReviewOrder::Lightness: return page.l_avg;
    case TReviewOrder::Sharpness: return page.b_avg;
    case TReviewOrder::Size: return double(page.width) * double(page.height);
    case TReviewOrder::Row: break;
    }
    return i;
  };
  if (order != TReviewOrder::Row)
    std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) { return key(a) < key(b); });
  return shown;
}

int TImportSession::NextNeedingAttention(const std::vector<int> &shown, int from,
                                         bool forward) const {
  const int n = static_cast<int>(shown.size());
  if (n == 0)
    return -1;
  const auto at = std::find(shown.begin(), shown.end(), from);
  const int start = at == shown.end() ? (forward ? -1 : n) : int(at - shown.begin());
  for (int step = 1; step <= n; ++step) {
    const int position = ((start + (forward ? step : -step)) % n + n) % n;
    if (NeedsAttention(shown[size_t(position)]))
      return shown[size_t(position)];
  }
  return -1;
}

QStringList TImportSession::Reasons(int index) const {
  QStringList reasons;
  if (!Valid(index))
    return reasons;
  const TBookInfo &page = PageList[size_t(index)];
  if (!page.colorIsOk)
    reasons << QStringLiteral("تصویر رنگی نیست");
  if (!page.sizeIsOk)
    reasons << QStringLiteral("اندازه طول و عرض تصویر کم است");
  if (page.lightStatus == lsRed)
    reasons << QStringLiteral("نور تصویر بسیار کم است");
  else if (page.lightStatus == lsYellow)
    reasons << QStringLiteral("نور تصویر مناسب نیست");
  if (page.blurStatus == bsRed)
    reasons << QStringLiteral("تصویر مات است");
  else if (page.blurStatus == bsYellow)
    reasons << QStringLiteral("تصویر تا حدودی مات است");
  const int partner = PartnerOf(index);
  if (partner >= 0)
    reasons << RepeatNote(PageRowLabel(PageList[size_t(partner)]));
  if (!page.row_duplicated.isEmpty())
    reasons << QStringLiteral("ردیف مکرر");
  return reasons;
}
