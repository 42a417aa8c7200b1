#include "packages/TPackageEditor.h"

#include "catalogue/TBookJournal.h"
#include "catalogue/TdmNotary.h"
#include "catalogue/TransactionScope.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

bool TPackageEditor::SaveAndRecord(const TEditRow &row, const QString &newCode,
                                   const QString &newName, const QString &newPerson,
                                   const QString &editInfo, const TRunFeedback &feedback) const {
  if (!m_dm)
    return SavePackage(row, newCode, editInfo, feedback);
  const TBookKey newKey{newCode, row.key.number, row.key.type, row.key.duplicate};
  const QString newFile = QFileInfo(row.zfn).dir().filePath(newKey.Stem() + QStringLiteral(".zip"));
  // The event is written first, so that one that cannot be written leaves the package
  // untouched; it is committed only once the package is rewritten.
  TTransactionScope transaction(*m_dm);
  TBookJournal(*m_dm).OfficeDataRewritten(
      row.key, row.zfn, newFile,
      {{"code", row.key.code}, {"person", row.person_name}, {"nin", row.nin}},
      {{"code", newCode}, {"name", newName}, {"person", newPerson}});
  if (!SavePackage(row, newCode, editInfo, feedback))
    return false;
  transaction.Commit();
  return true;
}
