#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class TZipArchive;
struct TBookKey;

// What a package of one book holds, and nothing else: the page images its document's
// page rows name, its one document (".bookinfo") and, once the editor has changed its
// office data, one "edit_info.txt". Each of them once, under a plain ASCII name of a few
// characters without a folder, as a plain file (no link, no folder) and encrypted. The
// verifier, the deep check and the editor judge every package's entries by this rule, so
// that a package one of them refuses passes none of them.

// The longest entry name a package holds; the builder's are 20 characters at most.
constexpr int kMaxEntryNameLength = 64;

// An entry the rule refuses, with the verdict code it gives the package.
struct TEntryFault {
  int code = 0;
  QString entry;
  QString fault; // in words, following the entry's name
};

// The faults the archive's directory shows, before any entry is read, in the order of the
// entries: a name the builder never writes (a folder part, "..", a blank or another
// control character, a letter outside ASCII, longer than kMaxEntryNameLength), a name
// given twice in any letter case, an entry stored without encryption (Code 16), a link
// or a folder, a second document, and an entry that is neither a page image, the
// document nor the office data.
std::optional<TEntryFault> FirstDirectoryFault(const TZipArchive &zip);

// The files the page rows of a document name, in any letter case.
class TRowFiles {
public:
  void Add(const TBookKey &book, const QString &row, const QString &rowDuplicate);
  bool Names(const QString &entry) const { return m_files.contains(entry.toCaseFolded()); }

private:
  QSet<QString> m_files;
};

// The first page image no row names (Code 15).
std::optional<TEntryFault> FirstImageWithoutRow(const QStringList &names, const TRowFiles &rows);

// An entry's name as a log line shows it: escaped where it holds what a line cannot
// show, and shortened, with its length, when it is long.
QString ShownEntryName(const QString &entry);
// "فایل <shown entry> <fault>", the name isolated left to right.
QString EntryFaultText(const TEntryFault &fault);
