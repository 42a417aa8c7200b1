/*
 * Binds a catalogue transaction to an object's lifetime; if Begin throws, no object exists and its
 * destructor does not run.
 */
#include "catalogue/TransactionScope.h"

#include "catalogue/TdmNotary.h"

TTransactionScope::TTransactionScope(TdmNotary &dm) : m_dm(dm) {
  m_dm.Begin();
}

TTransactionScope::~TTransactionScope() {
  if (!m_committed)
    m_dm.Rollback();
}

void TTransactionScope::Commit() {
  m_dm.Commit();
  m_committed = true;
}
