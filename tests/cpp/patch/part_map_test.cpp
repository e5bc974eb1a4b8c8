#include "patch/part_map.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tarnwick::patch {
namespace {

// Loads running at once hold no more than the budget between them: a load
// whose share does not fit waits until an earlier one gives its share back.
TEST(LoadBudget, ConcurrentLoadsShareTheCapacity) {
  LoadBudget budget(100);
  std::atomic<bool> second_loaded{false};
  std::thread second;
  {
    BudgetLease first(&budget);
    first.take(60);
    second = std::thread([&] {
      BudgetLease lease(&budget);
      lease.take(60);
      second_loaded = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second_loaded);
  }
  second.join();
  EXPECT_TRUE(second_loaded);
  BudgetLease none(nullptr);
  none.take(1u << 30);  // no budget, no wait
}

}  // namespace
}  // namespace tarnwick::patch
