#include "PackageFixtures.h"

#include "catalogue/NotaryValidation.h"
#include "core/Keys.h"
#include "core/QuillonError.h"
#include "packages/PackageReading.h"
#include "packages/TPackageBuilder.h"
#include "packages/TPackageEditor.h"
#include "packages/TPackageVerifier.h"
#include "support/RecordingSteps.h"

#include "catalogue/SqlStatement.h"
#include "catalogue/TBookJournal.h"
#include "catalogue/TdmNotary.h"
#include "support/TestCatalogue.h"
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {
// Lists and scans the folder in one go, returning the log lines. The message that Scan returns
// goes to stop: it is empty unless the whole run had to be given up, whereas a single bad package
// shows up only as a log line.
QStringList Scan(TPackageEditor &editor, QString *stop = nullptr) {
  QStringList log;
  TRunFeedback feedback;
  feedback.log = [&log](const QString &l) { log << l; };
  const QString message = editor.Scan(editor.ListPackages(), feedback);
  if (stop)
    *stop = message;
  return log;
}

// Gives an empty array when the file cannot be opened, so comparing a vanished package with its
// earlier bytes fails instead of crashing.
QByteArray Bytes(const QString &file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Files(const QString &folder) {
  return QDir(folder).entryList({"*.zip"}, QDir::Files, QDir::Name);
}

// Changes the archive's own record of an entry: change gets the central directory
// record (field offsets as in the zip format) to alter in place.
void PatchCentralRecord(const QString &zipFile, const QString &entry,
                        const std::function<void(QByteArray &, qsizetype)> &change) {
  // The ASSERT macros return from the current function, which must therefore be void. A failure
  // here ends only this helper, so the file stays unpatched while the calling test goes on.
  QFile file(zipFile);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  const QByteArray name = entry.toLatin1();
  bool found = false;
  // Walks from signature to signature. Packed data could hold the same four bytes by chance, and
  // the name comparison below passes over such a hit.
  for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0;
       at = bytes.indexOf("PK\x01\x02", at + 4)) {
    // The name length is a little-endian 16-bit value at offset 28, and the name itself starts at
    // offset 46. For 001230046N001.jpg the bytes are 17 and 0, giving 17.
    const int length = uchar(bytes[at + 28]) | uchar(bytes[at + 29]) << 8;
    if (bytes.mid(at + 46, length) == name) {
      change(bytes, at);
      found = true;
    }
  }
  ASSERT_TRUE(found) << entry.toStdString();
  // Reading left the position at the end of the file. Without the seek, the changed bytes would be
  // appended as a second archive behind the first.
  file.seek(0);
  file.write(bytes);
}

// Gives every record of entry the name to, of the same length.
void RenameEntryBytes(const QString &zipFile, const QString &entry, const QString &to) {
  QFile file(zipFile);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  // An equal length keeps every offset and length field in the archive valid, so only the name
  // changes.
  ASSERT_EQ(entry.size(), to.size());
  // More than two hits would mean that the name also occurs elsewhere, for instance inside another
  // entry's name, and the replacement would damage that too.
  ASSERT_EQ(bytes.count(entry.toLatin1()), 2) << "local header and central directory";
  bytes.replace(entry.toLatin1(), to.toLatin1());
  file.seek(0);
  file.write(bytes);
}
} // namespace

// build -> verify -> edit with the same code -> verify -> edit with a new code -> verify
TEST(Editor, RoundTripKeepsPackagesReadable) {
  // Follows two packages through three saves, the first two under the old code and the last under
  // a new one, checking after each change of interest that the verifier still reads them.
  QTemporaryDir root;
  const QString office = root.filePath("archive");
  const QString out = root.filePath("out");
  QDir().mkpath(out);
  TFixtureBook plain;
  TFixtureBook dup;
  // The second book carries a duplicate mark, so its stem has eleven characters, 001230046ZM,
  // against ten for the plain one. Both lengths must survive the renaming.
  dup.book_no = "0046";
  dup.book_type = "Z";
  dup.book_duplicated = "M";
  WriteBookFolder(office, plain);
  WriteBookFolder(office, dup);
  const TExportResult built =
      TPackageBuilder(office, out, TKeys::Defaults())
          .Run({{true, {"00123", "0045", "N", ""}}, {true, {"00123", "0046", "Z", "M"}}}, {}, {});
  ASSERT_EQ(built.exportCount, 2);
  TVerifyResult v = TPackageVerifier("00123", TKeys::Defaults()).VerifyFolder(out);
  // Sets the starting point: the builder's output passes, so a failure further down comes from the
  // editing.
  ASSERT_EQ(v.failedCount(), 0);
  ASSERT_EQ(v.rows.size(), 2);

  TPackageEditor editor(out, TKeys::Defaults());
  QStringList log = Scan(editor);
  ASSERT_TRUE(editor.canSave());
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0], QStringLiteral(
                        "فایل 001230045N با موفقیت پردازش شد  شماره دفترخانه: 00123 شماره ملی سر "
                        "دفتر: 0012345679 نام و نام خانوادگی سر دفتر: علی رضایی"));
  // The two leading spaces are deliberate. A Save that trimmed its input would fail the comparison
  // with the verified row below.
  const QString name = QStringLiteral("  دفترخانه نو");
  const QString person = QStringLiteral("مریم احمدی");
  EXPECT_EQ(editor.Save("00123", name, person), 2);
  // With an unchanged code the file names stay the same, so each package has replaced itself.
  EXPECT_EQ(Files(out), (QStringList{"001230045N.zip", "001230046ZM.zip"}));
  // Twice: one edit_info.txt, holding the last data.
  Scan(editor);
  EXPECT_EQ(editor.Save("00123", name, person), 2);
  // The order counts here: three page images, the document, then the edit data at the end. A
  // second edit_info.txt would make the list six long.
  QStringList names = UnzipNames(out + "/001230045N.zip", PasswordOf(plain));
  EXPECT_EQ(names, (QStringList{"001230045N000.jpg", "001230045N001.jpg", "001230045N002.jpg",
                                "001230045N.bookinfo", "edit_info.txt"}));
  v = TPackageVerifier("00123", TKeys::Defaults()).VerifyFolder(out);
  ASSERT_EQ(v.rows.size(), 2);
  EXPECT_EQ(v.rows[0].key.code, "00123");
  EXPECT_EQ(v.rows[0].notary_name, name) << "taken exactly as typed";
  EXPECT_EQ(v.rows[1].person_name, person);

  // The rows still describe the folder as it was before the last save, so they are read anew
  // before the code changes.
  Scan(editor);
  ASSERT_TRUE(editor.canSave());
  EXPECT_EQ(editor.Save("00777", name, person), 2);
  EXPECT_EQ(Files(out), (QStringList{"007770045N.zip", "007770046ZM.zip"}));
  // A package's password depends on its stem, so the renamed file has to open with the password of
  // 007770046ZM. Had the entries been copied over as they were, they would still need the old one.
  names = UnzipNames(out + "/007770046ZM.zip", PasswordOfStem("007770046ZM"));
  EXPECT_EQ(names, (QStringList{"001230046Z000.jpg", "001230046Z001.jpg", "001230046Z002.jpg",
                                "007770046ZM.bookinfo", "edit_info.txt"}))
      << "page images keep the old code; the document takes the new stem";
  // The office test still uses the code written into the document.
  v = TPackageVerifier("00123", TKeys::Defaults()).VerifyFolder(out);
  EXPECT_EQ(v.failedCount(), 0);
  ASSERT_EQ(v.rows.size(), 2);
  // The row shows the new code even though the verifier was asked about 00123: the edit data
  // replaces what is reported, while the office check goes by the document.
  EXPECT_EQ(v.rows[0].key.code, "00777");
  EXPECT_EQ(v.rows[0].key.number, "0045");
  EXPECT_EQ(v.rows[1].key.duplicate, "M");
  // The other side of that rule: asked about 00777, the verifier refuses both packages, because
  // their documents still name 00123.
  EXPECT_EQ(TPackageVerifier("00777", TKeys::Defaults()).VerifyFolder(out).failedCount(), 2);
}

// Checks the order of the disk steps, so that an interruption at any point leaves at least one
// whole package in the folder.
TEST(Editor, TheNewPackageIsOnTheDiskBeforeTheOldOneGoes) {
  QTemporaryDir dir;
  TFixtureBook book;
  WritePackage(dir.path(), book);
  const QString oldFile = dir.filePath("001230045N.zip");
  const QByteArray old = Bytes(oldFile);
  TRecordingSteps steps(dir.path());
  QStringList oldThere;
  // At every recorded step, notes whether the old package still exists. Comparing this list with
  // all the notes shows between which two steps it was removed.
  steps.onStep = [&](const QString &note) {
    if (QFile::exists(oldFile))
      oldThere << note;
  };
  TPackageEditor editor(dir.path(), TKeys::Defaults());
  editor.UseDurableSteps(steps);
  Scan(editor);
  ASSERT_TRUE(editor.canSave());
  ASSERT_EQ(editor.Save("00777", QStringLiteral("دفترخانه نو"), QStringLiteral("مریم احمدی")), 1);
  // The four steps are the sync of the hidden part file, its renaming to the final name, the sync
  // of the folder, and a second folder sync after the old file is deleted.
  ASSERT_EQ(steps.notes.size(), 4);
  EXPECT_TRUE(steps.notes[0].startsWith("sync .007770045N.zip.")) << steps.notes[0].toStdString();
  EXPECT_TRUE(steps.notes[1].endsWith(".part -> 007770045N.zip"));
  EXPECT_EQ(steps.notes[2], "sync-folder .");
  EXPECT_EQ(oldThere, steps.notes.mid(0, 3)) << "the old package stays until then";
  EXPECT_EQ(steps.notes[3], "sync-folder .") << "and its removal reaches the disk too";
  // Hidden files are included because the part file's name starts with a dot and would otherwise
  // escape the check.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"007770045N.zip"});

  // Under the same code the package is rewritten beside itself and replaces itself
  // only once on the disk.
  Scan(editor);
  steps.notes.clear();
  // The callback watches the 00123 file, which is gone by now, so it has nothing more to tell.
  steps.onStep = {};
  ASSERT_EQ(editor.Save("00777", QStringLiteral("دفترخانه دو"), QStringLiteral("مریم احمدی")), 1);
  // One step fewer than before: renaming the part file onto the old name also removes the old
  // content, so there is no separate deletion to sync.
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
  const QStringList left = {".007770045N.zip.c0ffee.part", ".007770045N.zip.c0ffee.part.r4T5y6"};
  // The user's own files beside the package stay, though they have the zip library's form.
  const QStringList users = {"001230045N.zip.backup", "001230045N.zip.md5sum",
                             "001230045N.zip.q1W2e3", "001230045N.zip.sha256"};
  for (const QString &name : left + users)
    ASSERT_TRUE(QFile(dir.filePath(name)).open(QIODevice::WriteOnly));
  TPackageEditor editor(dir.path(), TKeys::Defaults());
  Scan(editor);
  ASSERT_EQ(editor.Save("00123", QStringLiteral("دفترخانه نو"), QStringLiteral("مریم احمدی")), 1);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            QStringList{"001230045N.zip"} + users);
}

// A package that opens but fails its checks costs one log line and is left out of the rows; the
// scan goes on with the next one.
TEST(Editor, ScanLogsFailingPackagesAndKeepsTheOthers) {
  QTemporaryDir dir;
  TFixtureBook good;
  WritePackage(dir.path(), good);
  TFixtureBook foreignBook;
  foreignBook.book_no = "0046";
  // The document still names office 00123, and only the book inside it belongs to 00124. That
  // gives code 5 rather than the foreign office verdict.
  foreignBook.bookCodeOverride = "00124";
  WritePackage(dir.path(), foreignBook);
  TFixtureBook missingImage;
  missingImage.book_no = "0047";
  TEntries e = PackageEntries(missingImage);
  // Page images come first among the entries, so this takes out the first page while the document
  // still lists it, which gives code 6.
  e.removeFirst();
  WriteZip(dir.filePath("001230047N.zip"), PasswordOf(missingImage), e);
  // A book number that would lead the rewritten package out of the folder.
  TFixtureBook unsafe;
  unsafe.book_no = "/../x";
  // Without pages or missed pages, the page checks have nothing to object to, and the bad book
  // number is the only reason left for a refusal. Its log line carries no code.
  unsafe.pages.clear();
  unsafe.missed = 0;
  WriteZip(dir.filePath("001230048N.zip"), PasswordOfStem("001230048N"),
           {{"001230048N.bookinfo", DocumentBytes(unsafe)}});

  TPackageEditor editor(dir.path(), TKeys::Defaults());
  const QStringList log = Scan(editor);
  ASSERT_EQ(log.size(), 4);
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("فایل 001230045N با موفقیت پردازش شد ")));
  EXPECT_EQ(log[1], QStringLiteral("فایل 001230046N معتبر نیست  Code: 5 (دفتر متعلق به دفترخانه "
                                   "سطر اول فایل مشخصات نیست)"));
  EXPECT_EQ(log[2], InvalidPackageLine("001230047N", 6));
  EXPECT_EQ(log[3], QStringLiteral("فایل 001230048N معتبر نیست "));
  // One good package is enough to allow a save, which will then touch only the rows kept here.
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
  EXPECT_TRUE(stop.endsWith(QStringLiteral("\nنام فایل: 001230047N")));
  EXPECT_FALSE(editor.canSave());
}

TEST(Editor, SaveRefusals) {
  const QString refusal = QStringLiteral("لطفا! اطلاعات لازم را به صورت کامل وارد کنید!");
  struct Row {
    QString code, name, person;
    bool refused;
  };
  for (const Row &r : {Row{"", "n", "pari", true}, Row{"00000", "n", "pari", true},
                       Row{"0 123", "n", "pari", true}, Row{"00123", "  ", "pari", true},
                       Row{"00123", "n", " ", true}, Row{"00123", " n", "pari", false}})
    EXPECT_EQ(TPackageEditor::SaveRefusal(r.code, r.name, r.person),
              r.refused ? refusal : QString())
        << r.code.toStdString() << "|" << r.name.toStdString();
  // The head's name follows the office form's rule: four letters at least, blanks aside.
  const QString shortName = QStringLiteral("نام و نام خانوادگی  سردفتر را وارد کنید!");
  for (const char *person : {"p", "abc", " abc  "})
    EXPECT_EQ(TPackageEditor::SaveRefusal("00123", "n", QString::fromUtf8(person)), shortName)
        << person;
  EXPECT_EQ(TPackageEditor::SaveRefusal("00123", "n", QStringLiteral(" رضوی ")), QString());
  TNotaryEntry office{"00123", "n", "0012345679", QStringLiteral("abc"), "/a", "1"};
  EXPECT_EQ(ValidateNotaryEntry(office, NotaryCheck::Form), shortName) << "the form's rule";
  // A longer code, cut to five digits, would name another office.
  EXPECT_EQ(TPackageEditor::SaveRefusal("9900555", "n", "pari"),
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
  EXPECT_EQ(editor.Save("00777", "n", "pari", feedback), 1);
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
  EXPECT_EQ(v.verdicts[0].line, QStringLiteral("فایل 001230045N.copy معتبر نیست  Code: 1 (نام "
                                               "فایل 10 یا 11 حرفی نیست)"));
  EXPECT_TRUE(v.verdicts[1].ok());
  EXPECT_TRUE(v.verdicts[2].ok()) << v.verdicts[2].line.toStdString();
  ASSERT_EQ(v.rows.size(), 2) << "each book once";
  EXPECT_EQ(v.rows[1].key.number, "0046");

  TPackageEditor editor(dir.path(), TKeys::Defaults());
  const QStringList log = Scan(editor);
  ASSERT_EQ(log.size(), 3);
  EXPECT_EQ(log[0], InvalidPackageLine("001230045N.copy", 1));
  ASSERT_EQ(editor.rows().size(), 2);
  EXPECT_EQ(editor.rows()[1].zfn, dir.filePath("001230046N.ZIP"));
  EXPECT_EQ(editor.Save("00123", "n", "pari"), 2);
  EXPECT_EQ(editor.failed(), 0);
  EXPECT_EQ(UnzipNames(dir.filePath("001230046N.ZIP"), PasswordOf(b)).last(), "edit_info.txt");
}

TEST(Editor, NamesRefuseTheDocumentsSeparatorsAndOverlongText) {
  struct Row {
    QString name, person, message;
  };
  for (const Row &r : {
           Row{"a,b", "pari", QStringLiteral("نویسه «,» در نام دفترخانه مجاز نیست!")},
           Row{"n", "ab$cd", QStringLiteral("نویسه «$» در نام و نام خانوادگی سردفتر مجاز نیست!")},
           Row{"a\tb", "pari", QStringLiteral("نویسه Tab در نام دفترخانه مجاز نیست!")},
           Row{"n", "a\r\nb",
               QStringLiteral("نویسه خط جدید در نام و نام خانوادگی سردفتر مجاز نیست!")},
           Row{QStringLiteral("دفتر\u200cخانه، یک"), "pari", QString()},
           // Longer than the catalogue and the documents keep: refused with its length.
           Row{QString(51, 'n'), "pari",
               QStringLiteral(
                   "نام دفترخانه حداکثر 50 نویسه می تواند باشد؛ 51 نویسه وارد شده است!")},
           Row{"n", QString(60, QChar(0x645)),
               QStringLiteral("نام و نام خانوادگی سردفتر حداکثر 50 نویسه می تواند باشد؛ 60 نویسه "
                              "وارد شده است!")},
           Row{QString(50, 'n'), QString(50, 'p'), QString()},
       })
    EXPECT_EQ(TPackageEditor::SaveRefusal("00123", r.name, r.person), r.message)
        << r.name.toStdString();
}

// A cancel is seen between packages: a stopped scan leaves nothing to save, a stopped
// save leaves the packages it did not reach as they were.
TEST(Editor, CancelStopsBeforeTheNextPackage) {
  QTemporaryDir dir;
  TFixtureBook a;
  TFixtureBook b;
  b.book_no = "0046";
  WritePackage(dir.path(), a);
  WritePackage(dir.path(), b);
  TPackageEditor editor(dir.path(), TKeys::Defaults());
  int asked = 0;
  TRunFeedback stopAtSecond;
  stopAtSecond.cancelled = [&asked] { return ++asked > 1; };

  EXPECT_EQ(editor.Scan(editor.ListPackages(), stopAtSecond), QString());
  EXPECT_EQ(editor.rows().size(), 1);
  EXPECT_FALSE(editor.canSave());

  Scan(editor);
  ASSERT_TRUE(editor.canSave());
  asked = 0;
  int done = -1;
  EXPECT_EQ(editor.Save("00777", "n", "pari", stopAtSecond, &done), 1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(editor.failed(), 0);
  EXPECT_EQ(Files(dir.path()), (QStringList{"001230046N.zip", "007770045N.zip"}));
}

// Nothing damaged or foreign is passed on under the new office data: every entry is read
// to its end and every name checked before a package is rewritten. A package with a
// fault keeps its file, with a line naming the entry and the fault, and counts as failed.
TEST(Editor, PackagesWithAFaultyEntryAreNotEdited) {
  QTemporaryDir dir;
  const auto book = [](const char *number) {
    TFixtureBook b;
    b.book_no = QLatin1String(number);
    return b;
  };
  WritePackage(dir.path(), book("0045"));
  // A CRC that is not the one of the data.
  PatchCentralRecord(WritePackage(dir.path(), book("0046")), "001230046N001.jpg",
                     [](QByteArray &bytes, qsizetype at) { bytes[at + 16] ^= 0x01; });
  // A declared size one byte above the data.
  PatchCentralRecord(WritePackage(dir.path(), book("0047")), "001230047N001.jpg",
                     [](QByteArray &bytes, qsizetype at) { bytes[at + 24] += 1; });
  // Two entries of one name: the document's page and a foreign one.
  TEntries twice = PackageEntries(book("0048"));
  twice.append({"001230048N009.jpg", SmallJpeg(99)});
  WriteZip(dir.filePath("001230048N.zip"), PasswordOf(book("0048")), twice);
  RenameEntryBytes(dir.filePath("001230048N.zip"), "001230048N009.jpg", "001230048N001.jpg");
  // A name that would lead out of the folder where the package is unpacked.
  TEntries traversal = PackageEntries(book("0049"));
  traversal.append({"../001230049N001.jpg", SmallJpeg(98)});
  WriteZip(dir.filePath("001230049N.zip"), PasswordOf(book("0049")), traversal);
  // An image that no row of the document names.
  TEntries stray = PackageEntries(book("0050"));
  stray.append({"001230050N009.jpg", SmallJpeg(97)});
  WriteZip(dir.filePath("001230050N.zip"), PasswordOf(book("0050")), stray);

  std::map<QString, QByteArray> before;
  for (const QString &file : Files(dir.path()))
    before[file] = Bytes(dir.filePath(file));
  TPackageEditor editor(dir.path(), TKeys::Defaults());
  const QStringList scanned = Scan(editor);
  ASSERT_TRUE(editor.canSave()) << scanned.join('\n').toStdString();
  ASSERT_EQ(editor.rows().size(), 6) << "the scan reads the document only";

  const QString damaged = QStringLiteral("آسیب دیده است: ");
  const QStringList expected = {
      EntryFaultLine("001230046N.zip", "001230046N001.jpg", damaged),
      EntryFaultLine("001230047N.zip", "001230047N001.jpg", damaged),
      EntryFaultLine("001230048N.zip", "001230048N001.jpg",
                     QStringLiteral("بیش از یک بار در فایل ارسال آمده است")),
      EntryFaultLine("001230049N.zip", "../001230049N001.jpg",
                     QStringLiteral("نامی دارد که در فایل ارسال نوشته نمی شود")),
      EntryFaultLine("001230050N.zip", "001230050N009.jpg",
                     QStringLiteral("ردیفی در سند مشخصات دفتر ندارد")),
  };
  for (const QString &code : {QStringLiteral("00777"), QStringLiteral("00123")}) {
    QStringList log;
    TRunFeedback feedback;
    feedback.log = [&log](const QString &l) { log << l; };
    EXPECT_EQ(editor.Save(code, "n", "pari", feedback), 1) << code.toStdString();
    EXPECT_EQ(editor.failed(), 5);
    ASSERT_EQ(log.size(), expected.size()) << log.join('\n').toStdString();
    for (int i = 0; i < log.size(); ++i)
      EXPECT_TRUE(log[i].startsWith(expected[i])) << log[i].toStdString();
    for (const auto &[file, bytes] : before) {
      if (file != QStringLiteral("001230045N.zip")) {
        EXPECT_EQ(Bytes(dir.filePath(file)), bytes) << file.toStdString();
      }
    }
    Scan(editor);
  }
  EXPECT_EQ(Files(dir.path()).first(), QStringLiteral("001230045N.zip"))
      << "the sound package went to 00777 and back";
}

// Two editors of one folder would leave a book under two office codes: the second is
// refused before it writes anything, and a lock nobody holds any more blocks nobody.
TEST(Editor, ASecondEditorOfTheFolderIsRefusedBeforeItWritesAnything) {
  QTemporaryDir root;
  TFixtureBook plain;
  const QString zipFile = WritePackage(root.path(), plain);
  TPackageEditor first(root.path(), TKeys::Defaults());
  QString stop;
  Scan(first, &stop);
  ASSERT_TRUE(stop.isEmpty()) << stop.toStdString();
  const QByteArray before = Bytes(zipFile);
  const QStringList lockOnly = QDir(root.path()).entryList(QDir::Files | QDir::Hidden);

  TPackageEditor second(root.path(), TKeys::Defaults());
  EXPECT_TRUE(Scan(second, &stop).isEmpty()) << "not a package is read";
  EXPECT_TRUE(
      stop.startsWith(QStringLiteral("فایلهای این فولدر در حال ویرایش با برنامه دیگری است")))
      << stop.toStdString();
  EXPECT_FALSE(second.canSave());
  EXPECT_THROW(second.Save("00777", "n", "pari"), QuillonError);
  EXPECT_EQ(Bytes(zipFile), before);
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), lockOnly);

  EXPECT_EQ(first.Save("00777", "n", "pari"), 1);
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"007770045N.zip"})
      << "the lock file goes when the save ends";

  // What an editor that was killed leaves: the file without a holder.
  QFile left(root.filePath(".quillon-edit.lock"));
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  left.close();
  TPackageEditor third(root.path(), TKeys::Defaults());
  EXPECT_TRUE(third.HoldFolder().isEmpty());
  Scan(second, &stop);
  EXPECT_FALSE(stop.isEmpty()) << "held again by the third";
}

namespace {
class TFullDisk : public OsUtils::TDurableSteps {
public:
  bool SyncFile(const QString &, QString *error) const override {
    *error = QStringLiteral("No space left on device");
    return false;
  }
};
} // namespace

// A disk that cannot take a rewritten package is refused before the scan reports any
// package as processed; one that fills up meanwhile names the package and the reason.
TEST(Editor, AFullDiskIsRefusedBeforeTheScanOrNamedWhenItFillsMeanwhile) {
  QTemporaryDir root;
  TFixtureBook plain;
  const QString zipFile = WritePackage(root.path(), plain);
  const QByteArray before = Bytes(zipFile);
  {
    TPackageEditor editor(root.path(), TKeys::Defaults());
    editor.UseFreeSpace([](const QString &) { return qint64(4096); });
    QString stop;
    EXPECT_TRUE(Scan(editor, &stop).isEmpty()) << "no package is reported as processed";
    EXPECT_TRUE(stop.startsWith(QStringLiteral("فضای خالی دیسک برای ویرایش فایلهای این فولدر "
                                               "کافی نیست")))
        << stop.toStdString();
    EXPECT_FALSE(editor.canSave());
  }
  TPackageEditor editor(root.path(), TKeys::Defaults());
  const TFullDisk full;
  editor.UseDurableSteps(full);
  QString stop;
  Scan(editor, &stop);
  ASSERT_TRUE(stop.isEmpty()) << stop.toStdString();
  int done = -1;
  try {
    editor.Save("00123", "n", "pari", {}, &done);
    ADD_FAILURE() << "a package that cannot be put in place is a failure";
  } catch (const QuillonError &e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("فایل 001230045N.zip ویرایش نشد: ")))
        << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("No space left on device")));
  }
  EXPECT_EQ(done, 0);
  EXPECT_EQ(Bytes(zipFile), before);
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"001230045N.zip"});
}

TEST(Editor, EveryRewrittenPackageIsToldAndNoneWithoutItsEvent) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("packages");
  QDir().mkpath(folder);
  TFixtureBook book;
  WritePackage(folder, book);
  const QString package = folder + "/001230045N.zip";
  TdmNotary dm{TKeys::Defaults()};
  ASSERT_TRUE(OpenTestCatalogue(dm, dir));
  SqlStatement(dm.handle(), "create trigger refuse before insert on BOOKLET_EVENT begin "
                            "select raise(abort, 'journal refused'); end")
      .exec();
  TPackageEditor editor(folder, TKeys::Defaults());
  editor.UseCatalogue(&dm);
  Scan(editor);
  ASSERT_TRUE(editor.canSave());
  const QByteArray before = Bytes(package);
  try {
    editor.Save("00777", "n", "pari");
    ADD_FAILURE() << "saved without its event";
  } catch (const QuillonError &e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("journal refused")))
        << e.message().toStdString();
  }
  EXPECT_EQ(Files(folder), QStringList{"001230045N.zip"});
  EXPECT_EQ(Bytes(package), before);

  SqlStatement(dm.handle(), "drop trigger refuse").exec();
  EXPECT_EQ(editor.Save("00777", "n", "pari"), 1);
  const TBookKey key{"00123", "0045", "N", ""};
  const QVector<TBookEvent> history = TBookJournal(dm).History("00123", &key);
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0].kind, TEventKind::OfficeDataRewritten);
  const QJsonObject details = history[0].Details();
  EXPECT_TRUE(details.value("old_file").toString().endsWith("001230045N.zip"));
  EXPECT_TRUE(details.value("new_file").toString().endsWith("007770045N.zip"));
  EXPECT_EQ(details.value("old_office").toObject().value("code").toString(), "00123");
  EXPECT_EQ(details.value("new_office").toObject().value("code").toString(), "00777");
  EXPECT_EQ(details.value("new_office").toObject().value("name").toString(), "n");
}
