#pragma once

#include <functional>
#include <vector>

// The changes an operation has made on disk so far, each with the step that
// takes it back. Unless disarmed once the operation has succeeded, the steps
// run from the last to the first when the list goes out of scope, so that an
// early return or an exception leaves the disk as it was found.
class TDiskUndoList {
public:
  TDiskUndoList() = default;
  ~TDiskUndoList() {
    if (!m_disarmed)
      Undo();
  }
  TDiskUndoList(const TDiskUndoList &) = delete;
  TDiskUndoList &operator=(const TDiskUndoList &) = delete;

  void Add(std::function<void()> undo) { m_steps.push_back(std::move(undo)); }
  // The operation succeeded: its changes stay.
  void Disarm() {
    m_disarmed = true;
    m_steps.clear();
  }
  // Takes every change back now; the list is empty afterwards.
  void Undo() noexcept {
    while (!m_steps.empty()) {
      auto step = std::move(m_steps.back());
      m_steps.pop_back();
      try {
        step();
      } catch (...) {
        // A step that fails must not keep the earlier changes from being undone.
      }
    }
  }

private:
  std::vector<std::function<void()>> m_steps;
  bool m_disarmed = false;
};
