#include "UiTestSupport.h"

#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/Office.h"
#include "support/Controls.h"
#include "support/TestCatalogue.h"
#include "ui/FileChooser.h"
#include "ui/NotaryListModel.h"
#include "ui/PathText.h"
#include "ui/TfrmExportQC.h"
#include "ui/TfrmNotaryInfo.h"
#include "ui/TfrmNotaryList.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGlyphRun>
#include <QImage>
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
