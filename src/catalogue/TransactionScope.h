#pragma once

class TdmNotary;

// A catalogue transaction that cannot be left open: begun when made, rolled
// back when it goes out of scope without Commit, whatever way the scope is left.
class TTransactionScope {
public:
  // Begins the transaction; throws QuillonError when the engine refuses.
  explicit TTransactionScope(TdmNotary &dm);
  ~TTransactionScope();
  TTransactionScope(const TTransactionScope &) = delete;
  TTransactionScope &operator=(const TTransactionScope &) = delete;

  // Throws QuillonError; the transaction is then rolled back by the destructor.
  void Commit();
  bool Committed() const { return m_committed; }

private:
  TdmNotary &m_dm;
  bool m_committed = false;
};
