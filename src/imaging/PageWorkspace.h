#pragma once

#include "imaging/ByteBuffer.h"

#include <memory>

// The large buffers of one page at a time. Pages of one process reuse them
// instead of mapping fresh memory for every page.
struct TPageWorkspace {
  TByteBuffer file; // the source file's bytes
  TByteBuffer page; // the decoded page, turned when it was portrait
  TByteBuffer band; // rows waiting for the quarter turn
  TByteBuffer jpeg; // the encoded result
};

// Lends an idle workspace of the process, or a new one, for one page; it goes
// back to the pool afterwards. Concurrent pages get separate workspaces.
class TWorkspaceLease {
public:
  TWorkspaceLease();
  ~TWorkspaceLease();
  TWorkspaceLease(const TWorkspaceLease &) = delete;
  TWorkspaceLease &operator=(const TWorkspaceLease &) = delete;
  TPageWorkspace *operator->() const { return m_workspace.get(); }
  TPageWorkspace &operator*() const { return *m_workspace; }

private:
  std::unique_ptr<TPageWorkspace> m_workspace;
};

// Frees the idle workspaces, for a process that is done with pages for a while.
void ReleaseIdleWorkspaces();
