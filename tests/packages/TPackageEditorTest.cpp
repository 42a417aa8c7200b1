#include "PackageFixtures.h"

#include "core/Keys.h"
#include "packages/PackageReading.h"
#include "packages/TPackageBuilder.h"
#include "packages/TPackageEditor.h"
#include "packages/TPackageVerifier.h"
#include "support/RecordingSteps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QStringList Scan(TPackageEditor &editor, QString *stop = nullptr) {
  QStringList log;
  TRunFeedback feedback;
  feedback.log = [&log](const QString &l) { log << l; };
  const QString message = editor.Scan(editor.ListPackages(), feedback);
  if (stop)
    *stop = message;
  return log;
}

QByteArray Bytes(const QString &file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Files(const QString &folder) {
  return QDir(folder).entryList({"*.zip"}, QDir::Files, QDir::Name);
}
} // namespace

// build -> verify -> edit with the same code -> verify -> edit with a new code -> verify
TEST(Editor, RoundTripKeepsPackagesReadable) {
  QTemporaryDir root;
  const QString office = root.filePath("archive");
  const QString out = root.filePath("out");
  QDir().mkpath(out);
  TFixtureBook plain;
  TFixtureBook dup;
  dup.book_no = "0046";
  dup.book_type = "Z";
  dup.book_duplicated = "M";
  WriteBookFolder(office, plain);
  WriteBookFolder(office, dup);
  const TExportResult built =
      TPackageBuilder(office, "00123", out, TKeys::Defaults())
          .Run({{true, "00123", "0045", "N", ""}, {true, "00123", "0046", "Z", "M"}}, {}, {});
  ASSERT_EQ(built.exportCount, 2);
  TVerifyResult v = TPackageVerifier("00123", TKeys::Defaults()).VerifyFolder(out);
  ASSERT_EQ(v.failedCount(), 0);
  ASSERT_EQ(v.rows.size(), 2);

  TPackageEditor editor(out, TKeys::Defaults());
  QStringList log = Scan(editor);
  ASSERT_TRUE(editor.canSave());
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0], QStringLiteral(
                        "فایل 001230045N با موفقیت پردازش شد  شماره دفترخانه: 00123 شماره ملی سر "
                        "دفتر: 0012345679 نام و نام خانوادگی سر دفتر: علی رضایی"));
  const QString name = QStringLiteral("  دفترخانه نو");
  const QString person = QStringLiteral("مریم احمدی");
  EXPECT_EQ(editor.Save("00123", name, person), 2);
  EXPECT_EQ(Files(out), (QStringList{"001230045N.zip", "001230046ZM.zip"}));
  // Twice: one edit_info.txt, holding the last data.
  Scan(editor);
  EXPECT_EQ(editor.Save("00123", name, person), 2);
  QStringList names = UnzipNames(out + "/001230045N.zip", PasswordOf(plain));
  EXPECT_EQ(names, (QStringList{"001230045N000.jpg", "001230045N001.jpg", "001230045N002.jpg",
                                "001230045N.bookinfo", "edit_info.txt"}));
  v = TPackageVerifier("00123", TKeys::Defaults()).VerifyFolder(out);
  ASSERT_EQ(v.rows.size(), 2);
  EXPECT_EQ(v.rows[0].notary_code, "00123");
  EXPECT_EQ(v.rows[0].notary_name, name) << "taken exactly as typed";
  EXPECT_EQ(v.rows[1].person_name, person);

  Scan(editor);
  ASSERT_TRUE(editor.canSave());
  EXPECT_EQ(editor.Save("00777", name, person), 2);
  EXPECT_EQ(Files(out), (QStringList{"007770045N.zip", "007770046ZM.zip"}));
  names = UnzipNames(out + "/007770046ZM.zip", PasswordOfStem("007770046ZM"));
  EXPECT_EQ(names, (QStringList{"001230046Z000.jpg", "001230046Z001.jpg", "001230046Z002.jpg",
                                "007770046ZM.bookinfo", "edit_info.txt"}))
      << "page images keep the old code; the document takes the new stem";
  // The office test still uses the code written into the document.
  v = TPackageVerifier("00123", TKeys::Defaults()).VerifyFolder(out);
  EXPECT_EQ(v.failedCount(), 0);
  ASSERT_EQ(v.rows.size(), 2);
  EXPECT_EQ(v.rows[0].notary_code, "00777");
  EXPECT_EQ(v.rows[0].book_no, "0045");
  EXPECT_EQ(v.rows[1].book_duplicated, "M");
  EXPECT_EQ(TPackageVerifier("00777", TKeys::Defaults()).VerifyFolder(out).failedCount(), 2);
}

TEST(Editor, TheNewPackageIsOnTheDiskBeforeTheOldOneGoes) {
  QTemporaryDir dir;
  TFixtureBook book;
  WritePackage(dir.path(), book);
  const QString oldFile = dir.filePath("001230045N.zip");
  const QByteArray old = Bytes(oldFile);
  TRecordingSteps steps(dir.path());
  QStringList oldThere;
  steps.onStep = [&](const QString &note) {
    if (QFile::exists(oldFile))
      oldThere << note;
  };
  TPackageEditor editor(dir.path(), TKeys::Defaults());
  editor.UseDurableSteps(steps);
  Scan(editor);
  ASSERT_TRUE(editor.canSave());
  ASSERT_EQ(editor.Save("00777", QStringLiteral("دفترخانه نو"), QStringLiteral("مریم احمدی")), 1);
  ASSERT_EQ(steps.notes.size(), 4);
  EXPECT_TRUE(steps.notes[0].startsWith("sync .007770045N.zip.")) << steps.notes[0].toStdString();
  EXPECT_TRUE(steps.notes[1].endsWith(".part -> 007770045N.zip"));
  EXPECT_EQ(steps.notes[2], "sync-folder .");
  EXPECT_EQ(oldThere, steps.notes.mid(0, 3)) << "the old package stays until then";
  EXPECT_EQ(steps.notes[3], "sync-folder .") << "and its removal reaches the disk too";
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"007770045N.zip"});

  // Under the same code the package is rewritten beside itself and replaces itself
  // only once on the disk.
  Scan(editor);
  steps.notes.clear();
  steps.onStep = {};
  ASSERT_EQ(editor.Save("00777", QStringLiteral("دفترخانه دو"), QStringLiteral("مریم احمدی")), 1);
  ASSERT_EQ(steps.notes.size(), 3);
  EXPECT_TRUE(steps.notes[0].startsWith("sync .007770045N.zip."));
  EXPECT_TRUE(steps.notes[1].endsWith(".part -> 007770045N.zip"));
  EXPECT_EQ(steps.notes[2], "sync-folder .");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"007770045N.zip"});
  EXPECT_NE(Bytes(dir.filePath("007770045N.zip")), old);
}

TEST(Editor, WhatKilledEditsLeftInTheFolderIsRemovedBySaving) {
  QTemporaryDir dir;
  WritePackage(dir.path(), TFixtureBook());
  const QStringList left = {"001230045N.zip.q1W2e3", ".007770045N.zip.c0ffee.part",
                            ".007770045N.zip.c0ffee.part.r4T5y6"};
  for (const QString &name : left)
    ASSERT_TRUE(QFile(dir.filePath(name)).open(QIODevice::WriteOnly));
  TPackageEditor editor(dir.path(), TKeys::Defaults());
  Scan(editor);
  ASSERT_EQ(editor.Save("00123", QStringLiteral("دفترخانه نو"), QStringLiteral("مریم احمدی")), 1);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"001230045N.zip"});
}

TEST(Editor, ScanLogsFailingPackagesAndKeepsTheOthers) {
  QTemporaryDir dir;
  TFixtureBook good;
  WritePackage(dir.path(), good);
  TFixtureBook foreignBook;
  foreignBook.book_no = "0046";
  foreignBook.bookCodeOverride = "00124";
  WritePackage(dir.path(), foreignBook);
  TFixtureBook missingImage;
  missingImage.book_no = "0047";
  TEntries e = PackageEntries(missingImage);
  e.removeFirst();
  WriteZip(dir.filePath("001230047N.zip"), PasswordOf(missingImage), e);
  // A book number that would lead the rewritten package out of the folder.
  TFixtureBook unsafe;
  unsafe.book_no = "/../x";
  unsafe.pages.clear();
  unsafe.missed = 0;
  WriteZip(dir.filePath("001230048N.zip"), PasswordOfStem("001230048N"),
           {{"001230048N.bookinfo", DocumentBytes(unsafe)}});

  TPackageEditor editor(dir.path(), TKeys::Defaults());
  const QStringList log = Scan(editor);
  ASSERT_EQ(log.size(), 4);
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("فایل 001230045N با موفقیت پردازش شد ")));
  EXPECT_EQ(log[1], QStringLiteral("فایل 001230046N معتبر نیست  Code: 5"));
  EXPECT_EQ(log[2], QStringLiteral("فایل 001230047N معتبر نیست  Code: 6"));
  EXPECT_EQ(log[3], QStringLiteral("فایل 001230048N معتبر نیست "));
  EXPECT_TRUE(editor.canSave());
  ASSERT_EQ(editor.rows().size(), 1);
  EXPECT_EQ(editor.rows()[0].zfn, dir.filePath("001230045N.zip"));
}

TEST(Editor, ScanStopsOnDifferentHeadsAndOnErrors) {
  QTemporaryDir dir;
  TFixtureBook a;
  TFixtureBook b;
  b.book_no = "0046";
  b.nin = "1234567891";
  WritePackage(dir.path(), a);
  WritePackage(dir.path(), b);
  TPackageEditor editor(dir.path(), TKeys::Defaults());
  QString stop;
  Scan(editor, &stop);
  EXPECT_EQ(stop,
            QStringLiteral(
                " شماره ملی سردفتر مندرج در فایل ها یکسان نیست و امکان ادامه کار وجود ندارد!"));
  EXPECT_FALSE(editor.canSave());

  QFile::remove(dir.filePath("001230046N.zip"));
  TFixtureBook c;
  c.book_no = "0047";
  WriteZip(dir.filePath("001230047N.zip"), "WRONG", PackageEntries(c));
  Scan(editor, &stop);
  EXPECT_TRUE(stop.startsWith(
      QStringLiteral("در بررسی فایل ها خطای زیر به وجود آمده و امکان ادامه وجود ندارد:\n")));
  EXPECT_TRUE(stop.endsWith(QStringLiteral("\nFile Name: 001230047N")));
  EXPECT_FALSE(editor.canSave());
}

TEST(Editor, SaveRefusals) {
  const QString refusal = QStringLiteral("لطفا! اطلاعات لازم را به صورت کامل وارد کنید!");
  struct Row {
    QString code, name, person;
    bool refused;
  };
  for (const Row &r :
       {Row{"", "n", "p", true}, Row{"00000", "n", "p", true}, Row{"0 123", "n", "p", true},
        Row{"00123", "  ", "p", true}, Row{"00123", "n", " ", true},
        Row{"00123", QString(51, 'n'), "p", true}, Row{"00123", " n", "p", false}})
    EXPECT_EQ(TPackageEditor::SaveRefusal(r.code, r.name, r.person),
              r.refused ? refusal : QString())
        << r.code.toStdString() << "|" << r.name.toStdString();
  // A longer code, cut to five digits, would name another office.
  EXPECT_EQ(TPackageEditor::SaveRefusal("9900555", "n", "p"),
            QStringLiteral("کد دفترخانه نمی تواند بیش از پنج رقم باشد!"));
}

// The new name of a package may be taken: by another package of the same run
// or by a file of the folder that is no package of this office. Nothing is
// written over; the package keeps its old file and counts as failed.
TEST(Editor, SaveNeverReplacesAnExistingFile) {
  QTemporaryDir dir;
  TFixtureBook a;
  TFixtureBook b; // the same book number and head, another office code
  b.code = "00124";
  TFixtureBook c;
  c.book_no = "0046";
  c.book_type = "Z";
  for (const TFixtureBook &book : {a, b, c})
    WritePackage(dir.path(), book);
  QFile foreign(dir.filePath("007770046Z.ZIP"));
  ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
  foreign.write("another office's file");
  foreign.close();
  const QByteArray bBytes = Bytes(dir.filePath("001240045N.zip"));
  const QByteArray cBytes = Bytes(dir.filePath("001230046Z.zip"));

  TPackageEditor editor(dir.path(), TKeys::Defaults());
  Scan(editor);
  ASSERT_TRUE(editor.canSave());
  ASSERT_EQ(editor.rows().size(), 3);
  QStringList log;
  TRunFeedback feedback;
  feedback.log = [&log](const QString &l) { log << l; };
  EXPECT_EQ(editor.Save("00777", "n", "p", feedback), 1);
  EXPECT_EQ(editor.failed(), 2);
  EXPECT_EQ(log, (QStringList{NameTakenLine("001230046Z.zip", "007770046Z.ZIP"),
                              NameTakenLine("001240045N.zip", "007770045N.zip")}));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{"001230046Z.zip", "001240045N.zip", "007770045N.zip", "007770046Z.ZIP"}))
      << "no part file is left behind";
  EXPECT_EQ(Bytes(dir.filePath("001240045N.zip")), bBytes);
  EXPECT_EQ(Bytes(dir.filePath("001230046Z.zip")), cBytes);
  EXPECT_EQ(Bytes(dir.filePath("007770046Z.ZIP")), QByteArray("another office's file"));
  EXPECT_EQ(UnzipNames(dir.filePath("007770045N.zip"), PasswordOfStem("007770045N")).last(),
            "edit_info.txt");
}

// A package is a stem followed by ".zip" in any letter case, opened under its
// own name; a copy with a second extension is not another copy of the book.
TEST(Editor, PackageNamesInAnyCaseAndNoOtherNames) {
  QTemporaryDir dir;
  TFixtureBook a;
  TFixtureBook b;
  b.book_no = "0046";
  const QString aFile = WritePackage(dir.path(), a);
  ASSERT_TRUE(QFile::copy(aFile, dir.filePath("001230045N.copy.zip")));
  ASSERT_TRUE(QFile::copy(aFile, dir.filePath("001230045N.")));
  ASSERT_TRUE(QFile::rename(WritePackage(dir.path(), b), dir.filePath("001230046N.ZIP")));

  EXPECT_EQ(ListPackageFiles(dir.path()),
            (QStringList{"001230045N.copy.zip", "001230045N.zip", "001230046N.ZIP"}));

  TVerifyResult v = TPackageVerifier("00123", TKeys::Defaults()).VerifyFolder(dir.path());
  ASSERT_EQ(v.verdicts.size(), 3);
  EXPECT_EQ(v.verdicts[0].line, QStringLiteral("فایل 001230045N.copy معتبر نیست  Code: 1"));
  EXPECT_TRUE(v.verdicts[1].ok());
  EXPECT_TRUE(v.verdicts[2].ok()) << v.verdicts[2].line.toStdString();
  ASSERT_EQ(v.rows.size(), 2) << "each book once";
  EXPECT_EQ(v.rows[1].book_no, "0046");

  TPackageEditor editor(dir.path(), TKeys::Defaults());
  const QStringList log = Scan(editor);
  ASSERT_EQ(log.size(), 3);
  EXPECT_EQ(log[0], QStringLiteral("فایل 001230045N.copy معتبر نیست  Code: 1"));
  ASSERT_EQ(editor.rows().size(), 2);
  EXPECT_EQ(editor.rows()[1].zfn, dir.filePath("001230046N.ZIP"));
  EXPECT_EQ(editor.Save("00123", "n", "p"), 2);
  EXPECT_EQ(editor.failed(), 0);
  EXPECT_EQ(UnzipNames(dir.filePath("001230046N.ZIP"), PasswordOf(b)).last(), "edit_info.txt");
}

TEST(Editor, NamesRefuseTheDocumentsSeparators) {
  struct Row {
    QString name, person, message;
  };
  for (const Row &r : {
           Row{"a,b", "p", QStringLiteral("نویسه «,» در نام دفترخانه مجاز نیست!")},
           Row{"n", "a$b", QStringLiteral("نویسه «$» در نام و نام خانوادگی سردفتر مجاز نیست!")},
           Row{"a\tb", "p", QStringLiteral("نویسه Tab در نام دفترخانه مجاز نیست!")},
           Row{"n", "a\r\nb",
               QStringLiteral("نویسه خط جدید در نام و نام خانوادگی سردفتر مجاز نیست!")},
           Row{QStringLiteral("دفتر\u200cخانه، یک"), "p", QString()},
       })
    EXPECT_EQ(TPackageEditor::SaveRefusal("00123", r.name, r.person), r.message)
        << r.name.toStdString();
}
