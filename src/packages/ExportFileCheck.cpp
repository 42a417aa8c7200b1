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
    const TFixityAudit::TBookCheck check = TFixityAudit(dm).CheckBook(officeFolder, book.key);
    TPackageBuilder::TFileCheck result;
    result.checked = check.checked;
    for (const TAuditFinding &finding : check.findings) {
      const QString name = QFileInfo(finding.file).fileName();
      switch (finding.kind) {
      case TFindingKind::ChangedFile: result.changed << name; break;
      case TFindingKind::MissingPage:
      case TFindingKind::MissingDocument:
      case TFindingKind::MissingFolder: result.missing << name; break;
      case TFindingKind::UnreadableFile:
      case TFindingKind::UnreadableFolder: result.unreadable << name; break;
      case TFindingKind::ExtraFile:
        // A stray file that the package would not take harms nothing delivered.
        if (EntersPackage(finding.file))
          result.stray << name;
        break;
      case TFindingKind::NoChecksum:
      case TFindingKind::ChecksumStored:
      case TFindingKind::UnownedFolder:
      case TFindingKind::HistoryChanged: break;
      }
    }
    return result;
  };
}
