#include "packages/ExportFileCheck.h"

#include "catalogue/TFixityAudit.h"

#include <QFileInfo>

namespace {
bool EntersPackage(const QString &file) {
  return file.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive) ||
         file.endsWith(QStringLiteral(".bookinfo"), Qt::CaseInsensitive);
}
} // namespace

TPackageBuilder::CheckFiles FixityFileCheck(TdmNotary &dm, const QString &officeFolder) {
  return [&dm, officeFolder](const TExportBook &book, const QString &) {
    const TFixityAudit::TBookCheck check = TFixityAudit(dm).CheckBook(
        officeFolder, {book.code, book.book_no, book.book_type, book.book_duplicated});
    TPackageBuilder::TFileCheck result;
    result.checked = check.checked;
    for (const TAuditFinding &finding : check.findings) {
      if (!finding.IsFailure())
        continue;
      // A stray file that the package would not take harms nothing delivered.
      if (finding.kind == TFindingKind::ExtraFile && !EntersPackage(finding.file))
        continue;
      result.changed << QFileInfo(finding.file).fileName();
    }
    return result;
  };
}
