#include "import/ImportSession.h"
#include "imaging/PageFingerprint.h"
#include "import/PageLooks.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {
QByteArray Look(uint32_t seed) {
  TRgbImage page(1280, 800);
  std::fill(page.pixels.begin(), page.pixels.end(), uint8_t(225));
  std::mt19937 rng(seed);
  for (int k = 0; k < 60; ++k) {
    const int x = int(rng() % 1200), y = int(rng() % 760), w = 16 + int(rng() % 64);
    for (int yy = y; yy < y + 16; ++yy)
      for (int xx = x; xx < x + w; ++xx)
        std::fill_n(page.pixel(xx, yy), 3, uint8_t(40));
  }
  return MakePageFingerprint(page.view());
}

void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

QByteArray ReadFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Five processed pages a..e, each with its look files, in a temporary folder.
class ImportSessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    session.SetFolder(dir.path());
    TPageList pages;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) {
      TBookInfo page;
      page.file_name.setText(QLatin1String(name));
      page.status = 1;
      page.colorIsOk = 1;
      page.sizeIsOk = 1;
      pages.push_back(page);
      const QString processed = dir.filePath(QLatin1String(name));
      WriteFile(processed, QByteArray("page ") + name);
      WriteFile(FingerprintFileName(processed), "fingerprint");
      WriteFile(ThumbnailFileName(processed), "thumbnail");
    }
    session.Start(std::move(pages));
    session.Renumber();
  }

  QStringList Order() const {
    QStringList names;
    for (const TBookInfo &page : session.PageList)
      names << page.file_name.text().left(1) + page.page_number.text() + page.row_duplicated.text();
    return names;
  }

  QTemporaryDir dir;
  TImportSession session;
};
} // namespace

// Every edit numbers the book again, selects the edited page where it now stands, and
// one undo puts order, marks and numbers back as they were, with the same page selected.
TEST_F(ImportSessionTest, EditsNumberSelectAndUndo) {
  const QStringList start = Order();
  ASSERT_EQ(start, (QStringList{"a000", "b001", "c002", "d003", "e004"}));
  struct Case {
    const char *what;
    std::function<TSessionEdit(TImportSession &)> edit;
    QStringList after;
    int select;
    bool samePageAfterUndo = true; // a sort or a deletion has no page to go back to
  };
  const Case cases[] = {
      {"up",
       [](TImportSession &s) { return s.MoveUp(2); },
       {"a000", "c001", "b002", "d003", "e004"},
       1},
      {"down",
       [](TImportSession &s) { return s.MoveDown(0); },
       {"b000", "a001", "c002", "d003", "e004"},
       1},
      {"by three down",
       [](TImportSession &s) { return s.MoveBy(1, 3, false); },
       {"a000", "c001", "d002", "e003", "b004"},
       4},
      {"dragged",
       [](TImportSession &s) { return s.Move(4, 0); },
       {"e000", "a001", "b002", "c003", "d004"},
       0},
      {"repeat mark",
       [](TImportSession &s) { return s.SetRowRepeated(2, true); },
       {"a000", "b001", "c001M", "d002", "e003"},
       2},
      {"sorted",
       [](TImportSession &s) {
         return s.Sort([](TPageList &p) { std::reverse(p.begin(), p.end()); });
       },
       {"e000", "d001", "c002", "b003", "a004"},
       0,
       false},
      {"seal page not first",
       [](TImportSession &s) { return s.SetNumbering(false, false, 3); },
       {"a001", "b002", "c003", "d004", "e005"},
       3},
      {"deleted",
       [](TImportSession &s) { return s.DeletePage(1); },
       {"a000", "c001", "d002", "e003"},
       1,
       false},
      {"last deleted",
       [](TImportSession &s) { return s.DeletePage(4); },
       {"a000", "b001", "c002", "d003"},
       3,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const TSessionEdit edit = c.edit(session);
    EXPECT_TRUE(edit.ok) << edit.message.toStdString();
    EXPECT_EQ(Order(), c.after);
    EXPECT_EQ(edit.select, c.select);
    ASSERT_TRUE(session.CanUndo());
    const QString edited =
        c.samePageAfterUndo ? session.PageList[size_t(c.select)].file_name.text() : QString();
    const TSessionEdit undone = session.Undo();
    EXPECT_TRUE(undone.ok);
    EXPECT_EQ(Order(), start);
    if (!edited.isEmpty()) {
      EXPECT_EQ(session.PageList[size_t(undone.select)].file_name.text(), edited);
    }
    EXPECT_FALSE(session.CanUndo());
    EXPECT_TRUE(session.FirstPageIsZero);
  }
  // Edits that cannot be made are not edits: nothing to undo.
  EXPECT_FALSE(session.MoveUp(0).ok);
  EXPECT_FALSE(session.MoveDown(4).ok);
  EXPECT_FALSE(session.Move(2, 2).ok);
  EXPECT_FALSE(session.SetRowRepeated(1, false).ok) << "not marked";
  EXPECT_FALSE(session.DismissRepeat(1).ok) << "repeats nothing";
  EXPECT_FALSE(session.CanUndo());
}

// Undo walks back through several edits in turn; two rows per image clears the marks and
// its undo brings them back.
TEST_F(ImportSessionTest, UndoGoesBackOneEditAtATime) {
  ASSERT_TRUE(session.SetRowRepeated(3, true).ok);
  ASSERT_TRUE(session.MoveUp(1).ok);
  session.BeforeMissedRows();
  session.MissedRowList = {2};
  ASSERT_TRUE(session.MissedRowsTaken(true, 0).ok);
  EXPECT_EQ(Order(), (QStringList{"b000", "a001", "c003", "d003M", "e004"}));
  ASSERT_TRUE(session.SetNumbering(true, true, 0).ok);
  EXPECT_TRUE(session.PageList[3].row_duplicated.isEmpty());
  // A replacement meanwhile is not undone by what undoes the edits around it.
  session.PageList[2].status = 3;

  session.Undo();
  EXPECT_EQ(Order(), (QStringList{"b000", "a001", "c003", "d003M", "e004"}));
  EXPECT_FALSE(session.DoubleSided);
  session.Undo();
  EXPECT_EQ(Order(), (QStringList{"b000", "a001", "c002", "d002M", "e003"}));
  EXPECT_TRUE(session.MissedRowList.empty());
  session.Undo();
  EXPECT_EQ(Order(), (QStringList{"a000", "b001", "c002", "d002M", "e003"}));
  session.Undo();
  EXPECT_EQ(Order(), (QStringList{"a000", "b001", "c002", "d003", "e004"}));
  EXPECT_EQ(session.PageList[2].status, 3);
  EXPECT_FALSE(session.Undo().ok);

  // Missed rows confirmed unchanged, or cancelled, are no edit.
  session.BeforeMissedRows();
  EXPECT_FALSE(session.MissedRowsTaken(true, 0).ok);
  session.BeforeMissedRows();
  EXPECT_FALSE(session.MissedRowsTaken(false, 0).ok);
  EXPECT_FALSE(session.CanUndo());
}

// A deleted page's files wait aside, whole, until undo puts them back or the session
// lets them go; only what the session moved aside is ever removed.
TEST_F(ImportSessionTest, DeletedPagesWaitAsideUntilRecordingOrLeaving) {
  const QString b = dir.filePath("b.jpg");
  const QString c = dir.filePath("c.jpg");
  ASSERT_TRUE(session.DeletePage(1).ok);
  ASSERT_TRUE(session.DeletePage(1).ok); // c.jpg, now at index 1
  for (const QString &file : {b, c, FingerprintFileName(b), ThumbnailFileName(c)})
    EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
  EXPECT_EQ(Order(), (QStringList{"a000", "d001", "e002"}));

  const TSessionEdit back = session.Undo();
  EXPECT_EQ(back.select, 1);
  EXPECT_EQ(Order(), (QStringList{"a000", "c001", "d002", "e003"}));
  EXPECT_EQ(ReadFile(c), QByteArray("page c.jpg"));
  EXPECT_EQ(ReadFile(ThumbnailFileName(c)), QByteArray("thumbnail"));
  EXPECT_FALSE(QFile::exists(b));

  // Something of the operator's in the folder where pages wait is left alone.
  const QString aside = dir.filePath(".deleted_pages");
  WriteFile(QDir(aside).filePath("notes.txt"), "mine");
  session.DiscardSetAside();
  EXPECT_FALSE(QFile::exists(QDir(aside).filePath("b.jpg")));
  EXPECT_FALSE(QFile::exists(QDir(aside).filePath("b.jpg.thumb")));
  EXPECT_EQ(ReadFile(QDir(aside).filePath("notes.txt")), QByteArray("mine"));
  EXPECT_FALSE(session.CanUndo()) << "b.jpg cannot come back without its image";
  QFile::remove(QDir(aside).filePath("notes.txt"));

  // A page whose file is gone is refused by name and stays in the book.
  QFile::remove(dir.filePath("d.jpg"));
  const TSessionEdit refused = session.DeletePage(2);
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.message.startsWith(QStringLiteral("امکان حذف فایل تصویر وجود ندارد!")));
  EXPECT_TRUE(refused.message.contains(dir.filePath("d.jpg")));
  EXPECT_EQ(session.Count(), 4);

  // Leaving (the session's end) lets the waiting files go and the folder with them.
  {
    TImportSession other;
    other.SetFolder(dir.path());
    TBookInfo page;
    page.file_name.setText(QStringLiteral("e.jpg"));
    other.Start({page});
    ASSERT_TRUE(other.DeletePage(0).ok);
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("e.jpg")));
  EXPECT_FALSE(QDir(aside).exists());
  EXPECT_EQ(ReadFile(dir.filePath("a.jpg")), QByteArray("page a.jpg"));
}

// What the review shows: the filter, the view orders (worst first, rows untouched), the
// pages that need attention in the order shown, and why, in words.
TEST_F(ImportSessionTest, FilterOrderAttentionAndReasons) {
  TPageList &pages = session.PageList;
  pages[1].status = 3;
  pages[1].colorIsOk = 0;
  pages[3].status = 2;
  pages[3].blurStatus = 1;
  const double lightness[] = {90, 80, 30, 70, 60};
  const double sharpness[] = {300, 100, 400, 150, 500};
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].l_avg = lightness[i];
    pages[i].b_avg = sharpness[i];
    pages[i].width = 6000 - int(i) * 100;
    pages[i].height = 4000;
  }
  // e.jpg shows the page of a.jpg again.
  session.Repeats.SetFingerprints({{"a.jpg", Look(1)},
                                   {"b.jpg", Look(2)},
                                   {"c.jpg", Look(3)},
                                   {"d.jpg", Look(4)},
                                   {"e.jpg", Look(1)}});
  using F = TReviewFilter;
  using O = TReviewOrder;
  EXPECT_EQ(session.Shown(F::All, O::Row), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(session.Shown(F::Unsuitable, O::Row), (std::vector<int>{1}));
  EXPECT_EQ(session.Shown(F::Acceptable, O::Row), (std::vector<int>{3}));
  EXPECT_EQ(session.Shown(F::Repeated, O::Row), (std::vector<int>{0, 4}));
  EXPECT_EQ(session.Shown(F::All, O::Lightness), (std::vector<int>{2, 4, 3, 1, 0}));
  EXPECT_EQ(session.Shown(F::All, O::Sharpness), (std::vector<int>{1, 3, 0, 2, 4}));
  EXPECT_EQ(session.Shown(F::All, O::Size), (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_EQ(Order(), (QStringList{"a000", "b001", "c002", "d003", "e004"}));

  const std::vector<int> all = session.Shown(F::All, O::Row);
  EXPECT_EQ(session.NextNeedingAttention(all, -1, true), 0);
  EXPECT_EQ(session.NextNeedingAttention(all, 0, true), 1);
  EXPECT_EQ(session.NextNeedingAttention(all, 1, true), 3);
  EXPECT_EQ(session.NextNeedingAttention(all, 4, true), 0) << "round to the start";
  EXPECT_EQ(session.NextNeedingAttention(all, 1, false), 0);
  EXPECT_EQ(session.NextNeedingAttention(all, 0, false), 4);
  // In the order shown: by sharpness d.jpg comes right after b.jpg.
  EXPECT_EQ(session.NextNeedingAttention(session.Shown(F::All, O::Sharpness), 1, true), 3);

  EXPECT_EQ(session.Reasons(1), QStringList{QStringLiteral("تصویر رنگی نیست")});
  EXPECT_EQ(session.Reasons(3), QStringList{QStringLiteral("تصویر تا حدودی مات است")});
  EXPECT_EQ(session.Reasons(4), QStringList{QStringLiteral("احتمالاً تکرار ردیف 000")});
  EXPECT_TRUE(session.Reasons(2).isEmpty());

  // Not a repeat: the pair goes, and comes back with undo.
  const TSessionEdit dismissed = session.DismissRepeat(4);
  EXPECT_TRUE(dismissed.ok);
  EXPECT_EQ(dismissed.select, 4);
  EXPECT_EQ(session.PartnerOf(0), -1);
  EXPECT_FALSE(session.NeedsAttention(4));
  session.Undo();
  EXPECT_EQ(session.PartnerOf(0), 4);

  pages.clear();
  EXPECT_EQ(session.NextNeedingAttention(session.Shown(F::All, O::Row), -1, true), -1);
}

// The colour re-check looks again at the pages refused for their colour only: a page
// that is in colour after all gets the verdict its other checks give, a grey or an
// unreadable one keeps its own, and pages not refused for colour are not looked at.
TEST_F(ImportSessionTest, ColourRecheckGivesTheVerdictOfTheOtherChecks) {
  const auto write = [this](const char *name, QColor paper, QColor ink) {
    QImage image(600, 400, QImage::Format_RGB888);
    image.fill(paper);
    for (int y = 40; y < 360; y += 30)
      for (int x = 40; x < 560; x += 50)
        for (int yy = y; yy < y + 8; ++yy)
          for (int xx = x; xx < x + 36; ++xx)
            image.setPixelColor(xx, yy, ink);
    ASSERT_TRUE(image.save(dir.filePath(QLatin1String(name)), "JPG", 90));
  };
  write("a.jpg", QColor(235, 225, 200), QColor(30, 40, 120)); // colour, refused as grey
  write("b.jpg", QColor(220, 220, 220), QColor(40, 40, 40));  // grey indeed
  write("d.jpg", QColor(235, 225, 200), QColor(30, 40, 120)); // colour, yellow light
  write("e.jpg", QColor(220, 220, 220), QColor(40, 40, 40));  // grey, but not refused
  TPageList &pages = session.PageList;
  for (const int i : {0, 1, 2, 3}) {
    pages[size_t(i)].colorIsOk = 0;
    pages[size_t(i)].status = 3;
  }
  pages[3].lightStatus = 1; // acceptable once its colour is found
  // c.jpg cannot be read; e.jpg keeps what batch processing said of it.
  const int changed = session.RecheckColour(size_t(1) << 30);
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(session.ColourRecheckText(changed),
            QStringLiteral("وضعیت رنگ 2 تصویر تغییر داده شد. "));
  const int colour[] = {1, 0, 0, 1, 1};
  const int status[] = {1, 3, 3, 2, 1};
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].colorIsOk, colour[i]) << i;
    EXPECT_EQ(pages[i].status, status[i]) << i;
  }
  EXPECT_EQ(session.RecheckColour(size_t(1) << 30), 0) << "nothing left to find";
}
