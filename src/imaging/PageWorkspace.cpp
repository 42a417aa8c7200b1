#include "imaging/PageWorkspace.h"

#include "core/OsUtils.h"

// libjpeg's optimised Huffman pass allocates the coefficients of the whole page
// (about 72 MB) with malloc for every page. glibc would map that block afresh
// each time and unmap it after, and the first touch of fresh memory costs as
// much as the encoding; kept in the heap, the next page reuses it.
//
// The heap is also grown once, ahead, by enough for a page and marked for huge
// pages: the first page of a process then touches its memory in 2 MB steps
// instead of 4 KB ones, which matters for the image processor, whose processes
// each start with a fresh heap. Only address space is taken until it is used.
std::unique_ptr<TPageWorkspace> TWorkspacePool::Take() {
  OsUtils::KeepLargeBlocksInHeap();
  {
    const std::lock_guard lock(m_mutex);
    if (!m_idle.empty()) {
      std::unique_ptr<TPageWorkspace> workspace = std::move(m_idle.back());
      m_idle.pop_back();
      return workspace;
    }
  }
  return std::make_unique<TPageWorkspace>();
}

void TWorkspacePool::Give(std::unique_ptr<TPageWorkspace> workspace) {
  const std::lock_guard lock(m_mutex);
  m_idle.push_back(std::move(workspace));
}

TWorkspaceLease::TWorkspaceLease(TWorkspacePool &pool) : m_pool(pool), m_workspace(pool.Take()) {}

TWorkspaceLease::~TWorkspaceLease() {
  m_pool.Give(std::move(m_workspace));
}
