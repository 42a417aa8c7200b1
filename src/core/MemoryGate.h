#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

// Memory shared by the threads of one run: a thread enters with what it is about
// to spend and waits until the others have left it room. One that needs more
// than all of it is let in alone, so that nothing waits for ever; refusing what
// may not be spent at all is the caller's part.
class TMemoryGate {
public:
  explicit TMemoryGate(size_t limit) : m_limit(limit) {}
  TMemoryGate(const TMemoryGate &) = delete;
  TMemoryGate &operator=(const TMemoryGate &) = delete;

  // Holds its bytes from Enter until Leave or its end.
  class TTicket {
  public:
    explicit TTicket(TMemoryGate &gate) : m_gate(gate) {}
    ~TTicket() { Leave(); }
    TTicket(const TTicket &) = delete;
    TTicket &operator=(const TTicket &) = delete;

    void Enter(size_t bytes) {
      Leave();
      std::unique_lock<std::mutex> lock(m_gate.m_mutex);
      m_gate.m_room.wait(
          lock, [&] { return m_gate.m_used == 0 || m_gate.m_used + bytes <= m_gate.m_limit; });
      m_gate.m_used += bytes;
      m_bytes = bytes;
    }
    void Leave() {
      if (m_bytes == 0)
        return;
      {
        const std::lock_guard<std::mutex> lock(m_gate.m_mutex);
        m_gate.m_used -= m_bytes;
        m_bytes = 0;
      }
      m_gate.m_room.notify_all();
    }

  private:
    TMemoryGate &m_gate;
    size_t m_bytes = 0;
  };

private:
  const size_t m_limit;
  std::mutex m_mutex;
  std::condition_variable m_room;
  size_t m_used = 0;
};
