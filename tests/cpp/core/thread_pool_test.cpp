/*
 * Tests how a batch chooses its number of threads and how run_ordered spreads items over them. A
 * run gives either all results in input order or one error, which is the task's own or an
 * interruption, while an exception from a task is thrown on to the caller. Tasks may run on
 * several threads at once, so what they share is atomic or under a mutex, except where a single
 * thread does the work.
 */
#include "core/thread_pool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace tarnwick::core {
namespace {

using R = Result<std::string, std::string>;

TEST(ThreadPool, ThreadCountRules) {
  // Expected values follow the processor count of the machine running the test. The lower bound of
  // 1 covers a reported count of 0.
  const std::size_t cpus = std::max<std::size_t>(online_processors(), 1);
  struct Case {
    std::optional<std::uint64_t> workers;
    ZeroWorkers zero;
    std::size_t items;
    std::size_t expected;
  };
  // An absent worker count means one thread per processor in both modes; only an explicit 0
  // depends on the mode. The result is then capped by the item count and by kMaxPoolThreads, so no
  // items means no threads.
  const Case cases[] = {
      {std::nullopt, ZeroWorkers::ProcessorCount, 1000, std::min<std::size_t>(cpus, 1000)},
      {0, ZeroWorkers::ProcessorCount, 1000, std::min<std::size_t>(cpus, 1000)},
      {0, ZeroWorkers::Sequential, 1000, 1},
      {std::nullopt, ZeroWorkers::Sequential, 1000, std::min<std::size_t>(cpus, 1000)},
      {1, ZeroWorkers::ProcessorCount, 1000, 1},
      {8, ZeroWorkers::Sequential, 1000, 8},
      {65535, ZeroWorkers::ProcessorCount, 2, 2},  // never more threads than documents
      {UINT64_MAX, ZeroWorkers::ProcessorCount, 100000, kMaxPoolThreads},
      {8, ZeroWorkers::ProcessorCount, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(batch_thread_count(c.workers, c.zero, c.items), c.expected)
        << (c.workers ? std::to_string(*c.workers) : "none") << " items " << c.items;
  }
}

TEST(ThreadPool, ResultsInInputOrderWhateverFinishesFirst) {
  for (std::size_t threads : {1, 2, 8}) {
    auto r = run_ordered<std::string, std::string>(threads, 200, [](std::size_t i) -> R {
      // Early items take longest, so later ones finish first.
      if (i < 4) std::this_thread::yield();
      return std::to_string(i);
    });
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 200u);
    for (std::size_t i = 0; i < 200; ++i) EXPECT_EQ((*r)[i], std::to_string(i));
  }
}

TEST(ThreadPool, RunsOnExactlyTheRequestedThreads) {
  // Every task waits until four tasks run at once: only four threads get there.
  constexpr std::size_t kThreads = 4;
  // Guards arrived and ids, which all four tasks change.
  std::mutex m;
  std::condition_variable cv;
  std::size_t arrived = 0;
  std::set<std::thread::id> ids;
  auto r = run_ordered<int, std::string>(kThreads, kThreads, [&](std::size_t) -> Result<int, std::string> {
    std::unique_lock<std::mutex> lock(m);
    ids.insert(std::this_thread::get_id());
    ++arrived;
    cv.notify_all();
    // A waiting task holds its thread, so no thread can take a second one before all four have
    // arrived. With too few threads the timeout turns a hang into an error.
    if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return arrived >= kThreads; })) {
      return unexpected(std::string("not all threads ran"));
    }
    return 1;
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(ids.size(), kThreads);
  // The caller only waits; it runs none of the tasks itself.
  EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
}

TEST(ThreadPool, SequentialStopsAtFirstError) {
  // Needs no lock, because with one thread the items run one after another.
  std::vector<std::size_t> ran;
  auto r = run_ordered<int, std::string>(1, 5, [&](std::size_t i) -> Result<int, std::string> {
    ran.push_back(i);
    if (i >= 1) return unexpected("bad " + std::to_string(i));
    return 0;
  });
  ASSERT_FALSE(r);
  // The error is a variant: index 0 holds the task's own error, and Interrupted is the other
  // outcome tested below.
  EXPECT_EQ(std::get<0>(r.error()), "bad 1");
  EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1}));
}

TEST(ThreadPool, ParallelErrorFailsWholeRunAndStopsEarly) {
  std::atomic<std::size_t> ran{0};
  auto r = run_ordered<int, std::string>(4, 100000, [&](std::size_t i) -> Result<int, std::string> {
    ++ran;
    if (i == 10) return unexpected(std::string("broken"));
    return 0;
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(std::get<0>(r.error()), "broken");
  // Other threads may still finish items after number 10 fails, so the exact count varies from run
  // to run.
  EXPECT_LT(ran.load(), 100000u);
}

TEST(ThreadPool, TaskExceptionReachesCaller) {
  // The lambda also keeps the comma of the template arguments out of EXPECT_THROW, where the
  // preprocessor would split on it.
  auto run = [] {
    return run_ordered<int, std::string>(3, 10, [](std::size_t i) -> Result<int, std::string> {
      if (i == 5) throw std::runtime_error("invariant");
      return 0;
    });
  };
  EXPECT_THROW((void)run(), std::runtime_error);
}

TEST(ThreadPool, InterruptionStopsFurtherItemsOnBothPaths) {
  for (std::size_t threads : {1, 4}) {
    std::atomic<std::size_t> ran{0};
    // Plain variables are enough here only while every poll happens on the calling thread, which
    // polled_elsewhere verifies.
    std::size_t polls = 0;
    const auto caller = std::this_thread::get_id();
    bool polled_elsewhere = false;
    // The third poll asks to stop; every item takes a millisecond, so many are left.
    const Interruption interruption{[&] {
                                      polled_elsewhere |= std::this_thread::get_id() != caller;
                                      return ++polls == 3;
                                    },
                                    std::chrono::milliseconds(5)};
    auto r = run_ordered<int, std::string>(
        threads, 100000,
        [&](std::size_t) -> Result<int, std::string> {
          ++ran;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return 0;
        },
        &interruption);
    ASSERT_FALSE(r) << threads;
    EXPECT_TRUE(std::holds_alternative<Interrupted>(r.error())) << threads;
    // Once a poll has asked to stop, there must be no fourth.
    EXPECT_EQ(polls, 3u) << threads;
    EXPECT_FALSE(polled_elsewhere) << threads;
    // At a millisecond each, 10000 items take at least 2.5 seconds on four threads, which leaves
    // slow machines ample time for three polls.
    EXPECT_LT(ran.load(), 10000u) << threads;
  }
}

TEST(ThreadPool, InterruptionThatNeverFiresChangesNothing) {
  std::size_t polls = 0;
  const Interruption interruption{[&] {
                                    ++polls;
                                    return false;
                                  },
                                  std::chrono::milliseconds(1)};
  for (std::size_t threads : {1, 3}) {
    auto r = run_ordered<std::string, std::string>(
        threads, 300,
        [](std::size_t i) -> R {
          std::this_thread::sleep_for(std::chrono::microseconds(100));
          return std::to_string(i);
        },
        &interruption);
    ASSERT_TRUE(r);
    for (std::size_t i = 0; i < 300; ++i) EXPECT_EQ((*r)[i], std::to_string(i));
  }
  // Shows that polling did take place, so the unchanged results above mean something.
  EXPECT_GT(polls, 0u);
}

}  // namespace
}  // namespace tarnwick::core
