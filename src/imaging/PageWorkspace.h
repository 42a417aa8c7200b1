#pragma once

#include "imaging/ByteBuffer.h"

#include <memory>
#include <mutex>
#include <vector>

// The large buffers of one page at a time. Pages of one process reuse them
// instead of mapping fresh memory for every page.
struct TPageWorkspace {
  TByteBuffer file; // the source file's bytes
  TByteBuffer page; // the decoded page, turned when it was portrait
  TByteBuffer band; // rows waiting for the quarter turn
  TByteBuffer jpeg; // the encoded result
};

// The idle workspaces of one engine, shared by the pages it processes, also
// concurrent ones.
class TWorkspacePool {
public:
  // An idle workspace, or a new one.
  std::unique_ptr<TPageWorkspace> Take();
  void Give(std::unique_ptr<TPageWorkspace> workspace);

private:
  std::mutex m_mutex;
  std::vector<std::unique_ptr<TPageWorkspace>> m_idle;
};

// Lends a workspace of pool for one page; it goes back to the pool afterwards.
// Concurrent pages get separate workspaces.
class TWorkspaceLease {
public:
  explicit TWorkspaceLease(TWorkspacePool &pool);
  ~TWorkspaceLease();
  TWorkspaceLease(const TWorkspaceLease &) = delete;
  TWorkspaceLease &operator=(const TWorkspaceLease &) = delete;
  TPageWorkspace *operator->() const { return m_workspace.get(); }
  TPageWorkspace &operator*() const { return *m_workspace; }

private:
  TWorkspacePool &m_pool;
  std::unique_ptr<TPageWorkspace> m_workspace;
};
