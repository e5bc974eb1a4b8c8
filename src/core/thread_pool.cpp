/*
 * Decides how many threads a batch gets, then runs one body on each of them behind a shared gate.
 * The workers wait until the start loop is over; the gate then opens for work, or for an immediate
 * return if a start failed. The mutex guards the gate flags and the finished count, and the
 * calling thread joins every started worker before it returns.
 */
#include "core/thread_pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace tarnwick::core {

std::size_t online_processors() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t batch_thread_count(std::optional<std::uint64_t> workers, ZeroWorkers zero,
                               std::size_t items) {
  std::uint64_t count;
  if (!workers) {
    count = std::max<std::size_t>(online_processors(), 1);
  } else if (*workers == 0) {
    count = zero == ZeroWorkers::Sequential ? 1 : std::max<std::size_t>(online_processors(), 1);
  } else {
    count = *workers;
  }
  // Both limits apply to explicit counts too: 8 workers for 3 items give 3, and no items give 0.
  count = std::min<std::uint64_t>(count, kMaxPoolThreads);
  count = std::min<std::uint64_t>(count, items);
  return static_cast<std::size_t>(count);
}

namespace detail {

Result<void, ThreadStartError> run_on_threads(std::size_t threads,
                                              const std::function<void()>& body,
                                              const std::function<void()>& tick,
                                              std::chrono::milliseconds slice) {
  // A gate holds every thread until the whole pool is up, so a failed start
  // leaves no work half done.
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  bool abort = false;
  std::size_t finished = 0;
  std::condition_variable finished_cv;
  std::vector<std::thread> pool;
  pool.reserve(threads);
  auto worker = [&] {
    {
      std::unique_lock<std::mutex> lock(mutex);
      cv.wait(lock, [&] { return open; });
      if (abort) return;
    }
    body();
    std::lock_guard<std::mutex> lock(mutex);
    ++finished;
    finished_cv.notify_one();
  };
  std::optional<ThreadStartError> failure;
  for (std::size_t i = 0; i < threads; ++i) {
    try {
      pool.emplace_back(worker);
    } catch (const std::system_error& e) {
      failure = ThreadStartError{e.code().message()};
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    // Set under the same lock as `open`, so a worker that gets through the gate sees the final
    // value of both.
    abort = failure.has_value();
  }
  cv.notify_all();
  if (tick && !failure) {
    // Waits in slices so that the caller can look at its own state between them.
    std::unique_lock<std::mutex> lock(mutex);
    while (finished < pool.size()) {
      if (finished_cv.wait_for(lock, slice, [&] { return finished == pool.size(); })) break;
      // Finishing workers need the mutex to count themselves, so it is not held during the
      // caller's callback.
      lock.unlock();
      tick();
      lock.lock();
    }
  }
  // Needed after a failed start as well: destroying a joinable std::thread terminates the process,
  // and the workers refer to locals of this function.
  for (auto& t : pool) t.join();
  if (failure) return unexpected(std::move(*failure));
  return {};
}

}  // namespace detail

}  // namespace tarnwick::core
