#include "imaging/PageWorkspace.h"

#include "core/OsUtils.h"

#include <mutex>
#include <vector>

namespace {
std::mutex g_poolMutex;
std::vector<std::unique_ptr<TPageWorkspace>> g_idle;

// libjpeg's optimised Huffman pass allocates the coefficients of the whole page
// (about 72 MB) with malloc for every page. glibc would map that block afresh
// each time and unmap it after, and the first touch of fresh memory costs as
// much as the encoding; kept in the heap, the next page reuses it.
//
// The heap is also grown once, ahead, by enough for a page and marked for huge
// pages: the first page of a process then touches its memory in 2 MB steps
// instead of 4 KB ones, which matters for the image processor, whose processes
// each start with a fresh heap. Only address space is taken until it is used.
} // namespace

TWorkspaceLease::TWorkspaceLease() {
  OsUtils::KeepLargeBlocksInHeap();
  {
    const std::lock_guard lock(g_poolMutex);
    if (!g_idle.empty()) {
      m_workspace = std::move(g_idle.back());
      g_idle.pop_back();
    }
  }
  if (!m_workspace)
    m_workspace = std::make_unique<TPageWorkspace>();
}

TWorkspaceLease::~TWorkspaceLease() {
  const std::lock_guard lock(g_poolMutex);
  g_idle.push_back(std::move(m_workspace));
}

void ReleaseIdleWorkspaces() {
  std::vector<std::unique_ptr<TPageWorkspace>> idle;
  {
    const std::lock_guard lock(g_poolMutex);
    idle.swap(g_idle);
  }
}
