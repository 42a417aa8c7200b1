#include "imaging/PageWorkspace.h"

#include <mutex>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
std::mutex g_poolMutex;
std::vector<std::unique_ptr<TPageWorkspace>> g_idle;

// libjpeg's optimised Huffman pass allocates the coefficients of the whole page
// (about 72 MB) with malloc for every page. glibc would map that block afresh
// each time and unmap it after, and the first touch of fresh memory costs as
// much as the encoding; kept in the heap, the next page reuses it.
void KeepLargeBlocksInTheHeap() {
#ifdef __GLIBC__
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
  });
#endif
}
} // namespace

TWorkspaceLease::TWorkspaceLease() {
  KeepLargeBlocksInTheHeap();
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
