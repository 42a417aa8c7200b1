#include "imaging/PageWorkspace.h"

#include <mutex>
#include <vector>

namespace {
std::mutex g_poolMutex;
std::vector<std::unique_ptr<TPageWorkspace>> g_idle;
} // namespace

TWorkspaceLease::TWorkspaceLease() {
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
