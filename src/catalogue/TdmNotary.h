#pragma once

#include "catalogue/NotaryRow.h"

#include <QString>
#include <QVector>
#include <memory>

struct sqlite3;
class SqlStatement;

// The catalogue: one encrypted SQLCipher file, its connection and every
// operation on it. Changing operations return false on any error; reading
// operations throw QuillonError.
class TdmNotary {
public:
  enum class Access {
    Shared,   // the desktop application: other copies may work beside it
    Exclusive // headless tools: refuse while anybody else has the catalogue
  };

  TdmNotary();
  ~TdmNotary();
  TdmNotary(const TdmNotary &) = delete;
  TdmNotary &operator=(const TdmNotary &) = delete;

  // Opens fileName, creating the catalogue when the file does not exist.
  // On failure returns false and leaves the engine's text in lastError().
  bool OpenDatabase(const QString &fileName, Access access = Access::Shared);
  void CloseDatabase();
  bool IsOpen() const { return m_db != nullptr; }
  const QString &lastError() const { return m_lastError; }
  const QString &fileName() const { return m_fileName; }

  // Offices.
  bool CreateNotary(const QString &code, const QString &nin, const QString &person,
                    const QString &save_path, int cnt, const QString &notaryName);
  bool UpdateNotary(const QString &code, const QString &nin, const QString &person,
                    const QString &save_path, int cnt, const QString &notaryName);
  bool RemoveNotary(const QString &code);
  int NotaryCountWithoutName();
  // The office list, in the engine's natural order.
  QVector<TNotaryRow> ListNotaries();
  // The number of books recorded for an office.
  int BookCount(const QString &notaryCode);

  // Runs fn inside one transaction: committed when fn returns, rolled back when it throws.
  template <typename Fn> void InTransaction(Fn &&fn) {
    Begin();
    try {
      fn();
    } catch (...) {
      Rollback();
      throw;
    }
    Commit();
  }

  sqlite3 *handle() const { return m_db; }

private:
  void CreateSchema();
  bool NotaryExists(const QString &code);
  void Begin();
  void Commit();
  void Rollback();

  sqlite3 *m_db = nullptr;
  int m_lockFd = -1;
  QString m_fileName;
  QString m_lastError;
};

// Packs the office name behind the folder, separated by "$$$", when it has one.
QString PackNotaryPath(const QString &folder, const QString &notaryName);
