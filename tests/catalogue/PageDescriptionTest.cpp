#include "catalogue/PageDescription.h"
#include "catalogue/BookRows.h"
#include "catalogue/DashboardRows.h"

#include <gtest/gtest.h>

namespace {
// The height is the same for each row, so only the width decides the size phrase.
TPageRow Row(int quality, int light, int blur, int colorDepth, int width) {
  TPageRow p;
  p.quality_status = quality;
  p.light_status = light;
  p.blur_status = blur;
  p.color_depth = colorDepth;
  p.Width = width;
  p.Height = 4000;
  return p;
}
} // namespace

TEST(PageVerdictLine, PhrasesInOrder) {
  struct Case {
    TPageRow page;
    const char *text;
    int red;
  };
  const Case cases[] = {
      {Row(1, 0, 0, 2, 6000), "کیفیت تصویر مناسب است", 102},
      {Row(2, 1, 1, 2, 6000), "نور تصویر مناسب نیست + تصویر تا حدودی مات است", 233},
      {Row(2, 0, 1, 2, 6000), "تصویر تا حدودی مات است", 233},
      {Row(2, 0, 0, 2, 6000), "", 233}, // an empty yellow line
      {Row(3, 2, 2, 1, 5000),
       "تصویر رنگی نیست + اندازه طول و عرض تصویر کم است + نور تصویر بسیار کم است + تصویر مات است",
       255},
      {Row(3, 0, 0, 2, 5001), "", 255},
      {Row(3, 0, 0, 2, 5000), "اندازه طول و عرض تصویر کم است", 255},
      {Row(0, 0, 0, 0, 6000), "تصویر رنگی نیست", 255},
  };
  for (const Case &c : cases) {
    const TVerdictLine line = PageVerdictLine(c.page);
    EXPECT_EQ(line.text.toStdString(), c.text);
    EXPECT_EQ(line.red, c.red) << c.text;
  }
}

TEST(PageVerdictLine, BlurPhraseTellsTheWidthOfTheEdges) {
  // The stored figure gives the width back: 60 stands for 6 pixels at 6000
  // across, seen as 7 with the camera's own edge; the limit, 5.
  TPageRow blurred = Row(3, 0, 2, 2, 6000);
  blurred.b_avg = 60;
  EXPECT_EQ(PageVerdictLine(blurred).text.toStdString(),
            "تصویر مات است (لبه نوشته ها حدود ۷ پیکسل پهن است؛ حد مجاز ۵)");
  TPageRow halfSharp = Row(2, 0, 1, 2, 3000);
  halfSharp.Height = 2000;
  halfSharp.b_avg = 150;
  EXPECT_EQ(PageVerdictLine(halfSharp).text.toStdString(),
            "تصویر تا حدودی مات است (لبه نوشته ها حدود ۳٫۹ پیکسل پهن است؛ حد مجاز ۳٫۸)");
}

TEST(PageRowDescription, NameSizeAndDimensions) {
  TPageRow p = Row(1, 0, 0, 2, 6000);
  p.file_size_1 = 1536;
  // 1536 / 1024 = 1.5 KB; folder and extension are dropped from the name.
  EXPECT_EQ(PageRowDescription(QStringLiteral("/a/00123/0045N/001230045N007.jpg"), p),
            QStringLiteral("001230045N007 (1.5 KB)(6000x4000)"));
}

TEST(DashboardRows, NumberedInListOrder) {
  TExportList books(3);
  books[0].key = {"00123", "0001", "N", ""}, books[0].page_count = 10, books[0].good_count = 7,
  books[0].notbad_count = 2, books[0].bad_count = 1, books[0].miss_count = 1;
  books[1].key = {"00123", "0001", "N", "M"}, books[1].exported = true;
  books[2].key = {"00123", "0002", "A", ""};
  const QVector<QStringList> rows = DashboardRows(books);
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0], (QStringList{"1", "0001", "N", "10", "1", "7", "2", "1", "0"}));
  EXPECT_EQ(rows[1], (QStringList{"2", "0001", "N", "0", "0", "0", "0", "0", "1"}));
  EXPECT_EQ(rows[2][0], QStringLiteral("3"));
  EXPECT_EQ(DashboardTitles().size(), 9);
  books[2].page_count = 5;
  books[2].good_count = 5;
  EXPECT_EQ(DashboardTotals(books),
            QStringLiteral("جمع: 3 دفتر   تصاویر: 15   جا افتاده: 1   مناسب: 12   قابل قبول: 2   "
                           "نامناسب: 1   فایل ارسال ساخته شده: 1 دفتر"));
}
