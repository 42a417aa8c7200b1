// Turns the Markdown user manual into the PDF that the help button opens.
//   quillon-manual-pdf MANUAL.md OUT.pdf [IMAGE_DIR]
// Pictures are looked up under IMAGE_DIR (default: the manual's folder); a picture
// that is not there is left out rather than drawn as a broken frame.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextStream>
#include <QTextTable>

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

void MakeRightToLeft(QTextDocument &doc) {
  QTextCursor cursor(&doc);
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat format = block.blockFormat();
    // Code blocks hold command lines: they read left to right.
    const bool code = format.hasProperty(QTextFormat::BlockCodeFence) ||
                      format.hasProperty(QTextFormat::BlockCodeLanguage);
    format.setLayoutDirection(code ? Qt::LeftToRight : Qt::RightToLeft);
    if (code)
      format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    cursor.setPosition(block.position());
    cursor.setBlockFormat(format);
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

  QPdfWriter writer(pdfPath);
  writer.setTitle(QStringLiteral("راهنمای کاربر Quillon"));
  writer.setCreator(QStringLiteral("Quillon"));
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
  writer.setResolution(300);

  QTextDocument doc;
  QFont font;
  font.setFamilies(
      {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans"), QStringLiteral("Nazli")});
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
  doc.print(&writer);
  if (!QFileInfo::exists(pdfPath)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(pdfPath));
    return 1;
  }
  return 0;
}
