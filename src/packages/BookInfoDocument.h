#pragma once

#include <QString>
#include <QStringList>

class TdmNotary;
struct TBookKey;
struct TPageKey;

// The book information document of a recorded book: the scrambled office
// line, then the BOOK, PAGE and MISSED sections, each opened by "&&&", with
// one encrypted JSON object per catalogue row. Throws QuillonError when the
// office is not in the catalogue or the catalogue fails.
QStringList GetBookInfoAsJSON(TdmNotary &dm, const TBookKey &book);

// Writes the lines, each ended by CR LF, through a temporary file that then
// replaces fileName, so that a failure never leaves half a document. Throws
// QuillonError.
void SaveBookInfoDocument(const QStringList &lines, const QString &fileName);

// The document of the book written into its archive folder under the book
// stem + ".bookinfo"; returns the file's path. Throws QuillonError.
QString WriteBookInfoDocument(TdmNotary &dm, const QString &bookFolder, const TBookKey &book);

// The lines of a book's document with the PAGE line of one row written anew from
// the catalogue; every other line stays as it is, so that a replaced page's row
// reaches the document and nothing else that changed since recording does.
// Throws QuillonError when the document holds no line for the row, or the
// catalogue none.
QStringList ReplaceBookInfoPage(TdmNotary &dm, const QStringList &lines, const TPageKey &page);
