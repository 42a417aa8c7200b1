#include "core/MemoryGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Waits until done is set or a generous while has passed.
bool Eventually(const std::atomic<bool> &done) {
  for (int i = 0; i < 500 && !done; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done;
}
} // namespace

TEST(MemoryGate, ALargeNeedWaitsUntilTheOthersLeaveRoom) {
  TMemoryGate gate(100);
  TMemoryGate::TTicket first(gate);
  TMemoryGate::TTicket second(gate);
  first.Enter(60);
  second.Enter(40); // fits beside it

  std::atomic<bool> entered{false};
  std::thread third([&] {
    TMemoryGate::TTicket ticket(gate);
    ticket.Enter(30);
    entered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(entered) << "30 more do not fit beside 100";
  second.Leave();
  EXPECT_TRUE(Eventually(entered));
  third.join();
  first.Leave();
}

TEST(MemoryGate, OneNeedingMoreThanAllGoesInAlone) {
  TMemoryGate gate(100);
  TMemoryGate::TTicket small(gate);
  small.Enter(10);
  std::atomic<bool> entered{false};
  std::thread large([&] {
    TMemoryGate::TTicket ticket(gate);
    ticket.Enter(500);
    entered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(entered);
  small.Leave();
  EXPECT_TRUE(Eventually(entered));
  large.join();
  // And it left what it held: the whole room is free again.
  TMemoryGate::TTicket again(gate);
  again.Enter(100);
}
