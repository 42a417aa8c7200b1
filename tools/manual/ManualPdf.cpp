// Turns the Markdown user manual into the PDF that the help button opens.
//   quillon-manual-pdf MANUAL.md OUT.pdf [IMAGE_DIR]
// Pictures are looked up under IMAGE_DIR (default: the manual's folder); a picture
// that is not there is left out rather than drawn as a broken frame.
#include "core/PdfText.h"
#include "core/Typeface.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QTextStream>
#include <QTextTable>

#include <cmath>

#include <cstdio>

namespace {

QString Read(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll());
}

// Keeps a picture line only when its file exists.
QString DropMissingPictures(const QString &markdown, const QDir &images) {
  static const QRegularExpression picture(QStringLiteral(R"(^\s*!\[[^\]]*\]\(([^)]+)\)\s*$)"));
  QStringList kept;
  for (const QString &line : markdown.split(QLatin1Char('\n'))) {
    const auto match = picture.match(line);
    if (match.hasMatch() && !QFileInfo::exists(images.filePath(match.captured(1))))
      continue;
    kept << line;
  }
  return kept.join(QLatin1Char('\n'));
}

// Command lines in a smaller face than the text, so that they fit the page.
constexpr qreal kCodePoints = 9;

void MakeRightToLeft(QTextDocument &doc) {
  QTextCursor cursor(&doc);
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat format = block.blockFormat();
    // Code blocks hold command lines: they read left to right.
    const bool code = format.hasProperty(QTextFormat::BlockCodeFence) ||
                      format.hasProperty(QTextFormat::BlockCodeLanguage);
    format.setLayoutDirection(code ? Qt::LeftToRight : Qt::RightToLeft);
    if (code) {
      format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
      // A command longer than the page wraps rather than running off its edge.
      format.setNonBreakableLines(false);
    }
    cursor.setPosition(block.position());
    cursor.setBlockFormat(format);
    if (code) {
      cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
      QTextCharFormat smaller;
      smaller.setFontPointSize(kCodePoints);
      cursor.mergeCharFormat(smaller);
    }
  }
  for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
      QTextTableFormat format = table->format();
      format.setLayoutDirection(Qt::RightToLeft);
      format.setBorder(0.5);
      format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      format.setCellSpacing(0);
      format.setCellPadding(4);
      format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
      // The header row repeats on every page a table runs over, and never
      // stands alone at the foot of one.
      format.setHeaderRowCount(1);
      table->setFormat(format);
    }
  }
}

// Pictures are screenshots: all drawn at one scale, so that a small dialog does not
// come out larger than the main window, and none wider than the text.
constexpr qreal kPointsPerPixel = 0.5;

void FitPictures(QTextDocument &doc, const QDir &images, qreal textWidth) {
  QTextCursor cursor(&doc);
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat charFormat = fragment.charFormat();
      if (!charFormat.isImageFormat())
        continue;
      QTextImageFormat image = charFormat.toImageFormat();
      const QImage picture(images.filePath(image.name()));
      if (picture.isNull())
        continue;
      // Printing works on a copy of the document, which keeps its resources but not
      // the base URL that relative picture names are resolved against.
      doc.addResource(QTextDocument::ImageResource, QUrl(image.name()), picture);
      const qreal width = qMin<qreal>(textWidth, picture.width() * kPointsPerPixel);
      image.setWidth(width);
      image.setHeight(width * picture.height() / picture.width());
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(image);
    }
  }
}

// A picture line's alternative text is its caption: printed under the picture,
// both centred.
void CaptionPictures(QTextDocument &doc) {
  QList<QPair<int, QString>> captions; // end of the picture's block, caption
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      const QString caption = format.stringProperty(QTextFormat::ImageAltText).trimmed();
      if (format.isImageFormat() && !caption.isEmpty())
        captions.append({block.position() + block.length() - 1, caption});
    }
  }
  QTextCursor cursor(&doc);
  for (auto it = captions.crbegin(); it != captions.crend(); ++it) {
    cursor.setPosition(it->first);
    QTextBlockFormat picture = cursor.blockFormat();
    picture.setAlignment(Qt::AlignHCenter);
    picture.setBottomMargin(2);
    cursor.setBlockFormat(picture);
    QTextBlockFormat captionBlock;
    captionBlock.setAlignment(Qt::AlignHCenter);
    captionBlock.setLayoutDirection(Qt::RightToLeft);
    captionBlock.setBottomMargin(10);
    QTextCharFormat captionText;
    captionText.setFontItalic(true);
    captionText.setFontPointSize(9.5);
    cursor.insertBlock(captionBlock, captionText);
    cursor.insertText(it->second);
  }
}

bool HasPicture(const QTextBlock &block) {
  for (auto it = block.begin(); !it.atEnd(); ++it)
    if (it.fragment().charFormat().isImageFormat())
      return true;
  return false;
}

// Where a block of the main flow begins; a table counts from its own top.
qreal Top(QTextDocument &doc, const QTextBlock &block) {
  if (QTextTable *table = QTextCursor(block).currentTable())
    return doc.documentLayout()->frameBoundingRect(table).top();
  return doc.documentLayout()->blockBoundingRect(block).top();
}

// A paragraph that starts at the foot of a page and goes on over the next one with
// fewer than three of its lines before the foot: its heading would stand there nearly alone.
bool FewLinesBeforeTheFoot(QTextDocument &doc, const QTextBlock &block) {
  if (QTextCursor(block).currentTable() || !block.layout() || block.layout()->lineCount() < 2)
    return false;
  const qreal page = doc.pageSize().height();
  const QRectF rect = doc.documentLayout()->blockBoundingRect(block);
  const qreal foot = (std::floor(rect.top() / page) + 1) * page;
  if (rect.bottom() <= foot)
    return false;
  return foot - rect.top() < 3 * block.layout()->lineAt(0).height();
}

// A heading, or a picture, left at the foot of a page with what it introduces
// (or its caption) on the next one moves to the next page, with the headings
// above it. Tables keep their header row with their first row themselves.
// Moving a block moves only what follows it, so one pass in order will do.
void KeepWithNext(QTextDocument &doc) {
  const qreal page = doc.pageSize().height();
  auto pageOf = [&](const QTextBlock &block) { return std::floor(Top(doc, block) / page); };
  for (QTextBlock block = doc.begin(); block.isValid() && block.next().isValid();
       block = block.next()) {
    if (QTextCursor(block).currentTable() ||
        (block.blockFormat().headingLevel() == 0 && !HasPicture(block)))
      continue;
    if (pageOf(block.next()) <= pageOf(block) && !FewLinesBeforeTheFoot(doc, block.next()))
      continue;
    QTextBlock first = block;
    while (first.previous().isValid() && first.previous().blockFormat().headingLevel() > 0)
      first = first.previous();
    if (std::fmod(Top(doc, first), page) < 1)
      continue; // at the top of its page already
    QTextBlockFormat moving = first.blockFormat();
    moving.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(first).setBlockFormat(moving);
  }
}

// Prints the document as laid out on pages of the writer's text area, less a
// foot for the page number.
void Print(QTextDocument &doc, QPdfWriter &writer) {
  const QSizeF page = doc.pageSize();
  QPainter painter(&writer);
  QFont numberFont = doc.defaultFont();
  numberFont.setPointSizeF(9);
  for (int i = 0; i < doc.pageCount(); ++i) {
    if (i > 0)
      writer.newPage();
    painter.save();
    painter.translate(0, -i * page.height());
    doc.drawContents(&painter, QRectF(QPointF(0, i * page.height()), page));
    painter.restore();
    painter.setFont(numberFont);
    painter.drawText(QRectF(0, page.height(), page.width(), writer.height() - page.height()),
                     Qt::AlignHCenter | Qt::AlignBottom, QString::number(i + 1));
  }
}

} // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fputs("usage: quillon-manual-pdf MANUAL.md OUT.pdf [IMAGE_DIR]\n", stderr);
    return 2;
  }
  const QString markdownPath = args.at(1);
  const QString pdfPath = args.at(2);
  const QDir images(args.size() > 3 ? args.at(3) : QFileInfo(markdownPath).absolutePath());
  const QString markdown = Read(markdownPath);
  if (markdown.isEmpty()) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(markdownPath));
    return 1;
  }

  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  QPdfWriter writer(&pdf);
  writer.setTitle(QStringLiteral("راهنمای کاربر Quillon"));
  writer.setCreator(QStringLiteral("Quillon"));
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
  writer.setResolution(300);

  QTextDocument doc;
  // Laid out for the writer itself, so that pages break where they are printed.
  doc.documentLayout()->setPaintDevice(&writer);
  doc.setDocumentMargin(0);
  doc.setPageSize(QSizeF(writer.width(), writer.height() - 10 / 25.4 * writer.resolution()));
  // The faces of the program's windows and of its report.
  QFont font;
  font.setFamilies(SansFamilies());
  font.setPointSizeF(11);
  doc.setDefaultFont(font);
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  doc.setDefaultTextOption(option);
  doc.setBaseUrl(QUrl::fromLocalFile(images.absolutePath() + QLatin1Char('/')));
  doc.setMarkdown(DropMissingPictures(markdown, images), QTextDocument::MarkdownDialectGitHub);
  MakeRightToLeft(doc);
  // Text width in the document's own units (points at 72 per inch before printing).
  const QRectF paint = writer.pageLayout().paintRect(QPageLayout::Point);
  FitPictures(doc, images, paint.width() * 0.9);
  CaptionPictures(doc);
  KeepWithNext(doc);
  Print(doc, writer);
  // Searching the manual for a word must find it.
  const QByteArray bytes = WithReadableText(pdf.data());
  QFile out(pdfPath);
  if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(bytes) != bytes.size() || !out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(pdfPath));
    return 1;
  }
  return 0;
}
