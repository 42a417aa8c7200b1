#include "catalogue/PageDescription.h"

#include "catalogue/BookRows.h"
#include "core/KavoGlobal.h"
#include "imaging/QualityRules.h"

#include <QFileInfo>

QString PageRowDescription(const QString &imageFileName, const TPageRow &page) {
  const QString name = QFileInfo(imageFileName).fileName();
  // Keeps what precedes the first dot, so "a.b.jpg" would give "a".
  const QString stem = name.section(QLatin1Char('.'), 0, 0);
  return stem + QStringLiteral(" (") + FormatByteSize(page.file_size_1) + QStringLiteral(")(") +
         QString::number(page.Width) + QLatin1Char('x') + QString::number(page.Height) +
         QLatin1Char(')');
}

namespace {
// The blur phrase with the width of the writing's edges that made it.
QString BlurPhrase(const QString &phrase, const TPageRow &page) {
  const QString reason = BlurFigureText(page.b_avg, page.Width, page.Height);
  return reason.isEmpty() ? phrase : phrase + QStringLiteral(" (") + reason + QLatin1Char(')');
}
} // namespace

TVerdictLine PageVerdictLine(const TPageRow &page) {
  TVerdictLine line;
  auto add = [&line](const QString &phrase) {
    line.text = line.text.isEmpty() ? phrase : line.text + QStringLiteral(" + ") + phrase;
  };
  if (page.quality_status == 1) {
    line.red = 102, line.green = 242, line.blue = 172;
    line.text = QStringLiteral("کیفیت تصویر مناسب است");
  } else if (page.quality_status == 2) {
    line.red = 233, line.green = 239, line.blue = 105;
    if (page.light_status == 1)
      add(QStringLiteral("نور تصویر مناسب نیست"));
    if (page.blur_status == 1)
      add(BlurPhrase(QStringLiteral("تصویر تا حدودی مات است"), page));
  } else {
    line.red = 255, line.green = 106, line.blue = 106;
    if (page.color_depth != 2)
      add(QStringLiteral("تصویر رنگی نیست"));
    if (page.Width <= MinPageWidth)
      add(QStringLiteral("اندازه طول و عرض تصویر کم است"));
    if (page.light_status == 2)
      add(QStringLiteral("نور تصویر بسیار کم است"));
    if (page.blur_status == 2)
      add(BlurPhrase(QStringLiteral("تصویر مات است"), page));
  }
  return line;
}
