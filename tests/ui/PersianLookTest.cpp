#include "UiTestSupport.h"

#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/Office.h"
#include "support/Controls.h"
#include "support/TestCatalogue.h"
#include "ui/FileChooser.h"
#include "ui/NotaryListModel.h"
#include "ui/PathText.h"
#include "ui/TfrmAudit.h"
#include "ui/TfrmExportQC.h"
#include "ui/TfrmNotaryInfo.h"
#include "ui/TfrmNotaryList.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGlyphRun>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {
// A line of text as drawn inside a paragraph of the given direction, at its left.
QImage Drawn(const QString &text, Qt::LayoutDirection direction) {
  QTextLayout layout(text, QApplication::font());
  QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
  option.setTextDirection(direction);
  layout.setTextOption(option);
  layout.beginLayout();
  layout.createLine().setLineWidth(400);
  layout.endLayout();
  QImage image(400, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  layout.draw(&painter, QPointF(0, 0));
  return image;
}

// Whether name, inside line drawn right to left, reads in its own order: its first
// character stands left of its last.
// The horizontal extent of the glyphs of line[from, from + length) when the line is
// drawn right to left.
std::pair<double, double> Extent(const QString &line, int from, int length) {
  QTextLayout layout(line, QApplication::font());
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  double left = 1e9, right = -1e9;
  for (const QGlyphRun &run : layout.glyphRuns(from, length))
    for (const QPointF &at : run.positions()) {
      left = std::min(left, at.x());
      right = std::max(right, at.x());
    }
  return {left, right};
}

// Whether name, inside line drawn right to left, reads in its own order: its first
// character stands left of its last.
bool ReadsInOrder(const QString &line, const QString &name) {
  const int first = static_cast<int>(line.indexOf(name));
  EXPECT_GE(first, 0) << name.toStdString();
  return Extent(line, first, 1).first <
         Extent(line, first + static_cast<int>(name.size()) - 1, 1).first;
}

// Whether, reading line from the right, earlier comes before later: it stands wholly
// right of it.
bool ReadsBefore(const QString &line, const QString &earlier, const QString &later) {
  const int a = static_cast<int>(line.indexOf(earlier));
  const int b = static_cast<int>(line.indexOf(later, a + earlier.size()));
  EXPECT_TRUE(a >= 0 && b >= 0) << line.toStdString();
  return Extent(line, a, static_cast<int>(earlier.size())).first >
         Extent(line, b, static_cast<int>(later.size())).second;
}

QString LastStartFolder() {
  return PromptScript::ShownPrompts().last().startFolder;
}
} // namespace

TEST(PersianLook, QtsOwnDialogsSpeakPersian) {
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("انصراف"));
  QPrinter printer;
  QPrintPreviewDialog preview(&printer);
  EXPECT_TRUE(preview.windowTitle().startsWith(QStringLiteral("پیش"))) << "not Print Preview";
  // Texts Qt's own Persian file lacks, which the program supplies.
  QPrintDialog print(&printer);
  auto *pages = print.findChild<QRadioButton *>(QStringLiteral("pagesRadioButton"));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->text(), QStringLiteral("صفحات"));
  QTemporaryDir dir;
  EXPECT_EQ(QFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("پوشه"));
}

TEST(PersianLook, OneSansFamilyForPersianAndLatin) {
  QTextLayout layout(QStringLiteral("دفترخانه Quillon_IP 001230045N007.jpg"), QApplication::font());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList families;
  for (const QGlyphRun &run : layout.glyphRuns())
    families << run.rawFont().familyName();
  families.removeDuplicates();
  families.sort();
  EXPECT_EQ(families,
            (QStringList{QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic")}))
      << families.join(", ").toStdString();
  EXPECT_GE(QApplication::font().pointSizeF(), 10);
}

TEST(PersianLook, ChoosersOpenAtTheRememberedFolderOrHome) {
  ScriptedPrompts prompts;
  QTemporaryDir dir;
  struct Case {
    QString remembered, opensAt;
  };
  const Case cases[] = {
      {dir.path(), dir.path()},
      {QString(), QDir::homePath()},
      {dir.filePath("gone"), QDir::homePath()},
  };
  for (const Case &c : cases) {
    PromptScript::AnswerFolder(QString());
    ChooseFolder(nullptr, QStringLiteral("t"), c.remembered);
    EXPECT_EQ(LastStartFolder(), c.opensAt) << c.remembered.toStdString();
    PromptScript::AnswerFile(QString());
    ChooseFile(nullptr, QStringLiteral("t"), c.remembered, QStringLiteral("*.jpg"));
    EXPECT_EQ(LastStartFolder(), c.opensAt) << c.remembered.toStdString();
  }
  // Choosers without a remembered folder never open in the program's own folder.
  TfrmNotaryInfo info;
  PromptScript::AnswerFolder(QString());
  Control<QPushButton>(info, "btnSelectPath")->click();
  EXPECT_EQ(LastStartFolder(), QDir::homePath());
  const TOffice office;
  TfrmExportQC qc(office, TKeys::Defaults());
  PromptScript::AnswerFolder(QString());
  Control<QPushButton>(qc, "btnSelectFolder")->click();
  EXPECT_EQ(LastStartFolder(), QDir::homePath());
}

// The choosers beside a folder field open at the folder the field names, else at the
// one chosen last with them (the field of the verification dialog is emptied whenever
// the dialog is shown).
TEST(PersianLook, ChoosersOpenAtTheFieldsFolderElseTheOneChosenLast) {
  ScriptedPrompts prompts;
  QTemporaryDir dir;
  const QString chosen = dir.filePath("chosen");
  const QString typed = dir.filePath("typed");
  ASSERT_TRUE(QDir().mkpath(chosen) && QDir().mkpath(typed));
  TfrmNotaryInfo info;
  const TOffice office;
  TfrmExportQC qc(office, TKeys::Defaults());
  struct Case {
    QDialog *dialog;
    const char *button;
    bool chosenFolderIsRefused; // the verification finds no package there
  };
  for (const Case &c : {Case{&info, "btnSelectPath", false}, Case{&qc, "btnSelectFolder", true}}) {
    const auto open = [&c](const QString &answer) {
      PromptScript::AnswerFolder(answer);
      if (c.chosenFolderIsRefused && !answer.isEmpty())
        PromptScript::AnswerInfo();
      Control<QPushButton>(c.dialog, c.button)->click();
      for (qsizetype i = PromptScript::ShownPrompts().size() - 1; i >= 0; --i)
        if (PromptScript::ShownPrompts()[i].kind == PromptScript::Kind::Folder)
          return PromptScript::ShownPrompts()[i].startFolder;
      return QStringLiteral("no chooser");
    };
    auto *field = Control<QLineEdit>(c.dialog, "edtPath");
    c.dialog->show();
    EXPECT_EQ(open(chosen), QDir::homePath()) << c.button;
    EXPECT_EQ(field->text(), chosen);
    EXPECT_EQ(open({}), chosen) << c.button << ": the folder in the field";
    field->setText(typed);
    EXPECT_EQ(open({}), typed) << c.button << ": a folder typed into the field";
    field->setText(dir.filePath("missing"));
    EXPECT_EQ(open({}), chosen) << c.button << ": the folder chosen last";
    c.dialog->hide();
  }
}

// A finding's file name reads as it is written inside the Persian line of the audit
// list: "01-kcsxmxo4.bin", not "kcsxmxo4.bin-01".
TEST(PersianLook, AuditFindingsShowTheFileNameInItsOrder) {
  const QString file = QStringLiteral("01-kcsxmxo4.bin");
  const TAuditFinding finding{{"00123", "0045", "N", ""}, TFindingKind::ExtraFile, file};
  EXPECT_FALSE(ReadsInOrder(finding.Text(), file)) << "the line as the catalogue writes it";
  EXPECT_TRUE(FindingLine(finding).contains(LeftToRightText(file)));
  EXPECT_TRUE(ReadsInOrder(FindingLine(finding), file));
}

// Log lines name packages and pages; each such name reads in its own order, while
// plain numbers, English words and folders already isolated stay as they are.
TEST(PersianLook, NamesInLogLinesReadLeftToRight) {
  const QChar lri(0x2066), pdi(0x2069);
  const auto iso = [&](const QString &name) { return lri + name + pdi; };
  struct Case {
    QString line, shown;
  };
  const Case cases[] = {
      {QStringLiteral("فایل 002470045N: 19 صفحه بررسی شد"),
       QStringLiteral("فایل ") + iso("002470045N") + QStringLiteral(": 19 صفحه بررسی شد")},
      {QStringLiteral("فایل 00123 معتبر نیست  Code: 1"),
       QStringLiteral("فایل 00123 معتبر نیست  Code: 1")},
      {QStringLiteral("فایل 001230002N معتبر نیست  Code: 11 001230002N002.jpg: خراب"),
       QStringLiteral("فایل ") + iso("001230002N") + QStringLiteral(" معتبر نیست  Code: 11 ") +
           iso("001230002N002.jpg") + QStringLiteral(": خراب")},
      {QStringLiteral("(فایل 001230045N.zip در فولدر ") + iso("/out/2024a") + QStringLiteral(")"),
       QStringLiteral("(فایل ") + iso("001230045N.zip") + QStringLiteral(" در فولدر ") +
           iso("/out/2024a") + QStringLiteral(")")},
      {QStringLiteral("فایل 01-kcsxmxo4.bin."),
       QStringLiteral("فایل ") + iso("01-kcsxmxo4.bin") + QStringLiteral(".")},
  };
  for (const Case &c : cases)
    EXPECT_EQ(LeftToRightNames(c.line), c.shown) << c.line.toStdString();
  // "فایل 19 :002470045N صفحه" without: the page count is read before the name.
  const QString line = cases[0].line;
  EXPECT_FALSE(ReadsBefore(line, QStringLiteral("002470045N"), QStringLiteral("19")));
  EXPECT_TRUE(
      ReadsBefore(LeftToRightNames(line), QStringLiteral("002470045N"), QStringLiteral("19")));
}

TEST(PersianLook, PathsReadLeftToRightInRightToLeftText) {
  for (const QString &path : {QStringLiteral("/tmp/q/archive"), QStringLiteral("0001.jpg")}) {
    EXPECT_NE(Drawn(path, Qt::RightToLeft), Drawn(path, Qt::LeftToRight)) << path.toStdString();
    EXPECT_EQ(Drawn(LeftToRightText(path), Qt::RightToLeft), Drawn(path, Qt::LeftToRight))
        << path.toStdString();
  }
  // Folders with Persian names keep their order from the left, whatever surrounds them.
  const QString persian = QStringLiteral("/بایگانی/دفتر ۱");
  EXPECT_NE(Drawn(persian, Qt::RightToLeft), Drawn(persian, Qt::LeftToRight));
  EXPECT_EQ(Drawn(LeftToRightText(persian), Qt::RightToLeft),
            Drawn(LeftToRightText(persian), Qt::LeftToRight));
  EXPECT_EQ(LeftToRightText(QString()), QString());
}

TEST(PersianLook, OfficeListShowsTheFolderLeftToRightAndKeepsIt) {
  QTemporaryDir dir;
  TdmNotary dm{TKeys::Defaults()};
  ASSERT_TRUE(OpenTestCatalogue(dm, dir));
  const QString folder = QStringLiteral("/tmp/q/بایگانی");
  ASSERT_TRUE(dm.CreateNotary("00001", "0012345679", "Reza", folder, 3, "n"));
  ScriptedPrompts prompts;
  TfrmNotaryInfo info;
  TOffice chosen;
  TfrmNotaryList list(dm, info, chosen);
  list.show();
  auto *grid = Control<QTableView>(list, "dbgNotary");
  const QModelIndex cell = grid->model()->index(0, NotaryListModel::FolderColumn);
  EXPECT_EQ(cell.data().toString(), folder) << "the stored value";
  auto *delegate = qobject_cast<QStyledItemDelegate *>(grid->itemDelegateForIndex(cell));
  ASSERT_NE(delegate, nullptr);
  EXPECT_EQ(delegate->displayText(cell.data(), QLocale()), LeftToRightText(folder));
  list.btnExitClick();
}
