// The per-call thread pool of the batch functions: an ordered parallel map.
//
// Every batch call builds its own pool of exactly the thread count it asks
// for, hands out the items to the threads one at a time (a thread that
// finishes early takes the next item), keeps the results in input order and
// the first error it records, and stops handing out items once an error is
// recorded. The pool is gone when the call returns; nothing is shared
// between calls. An exception thrown by a task (a broken invariant, memory
// exhausted) is carried to the calling thread and rethrown there. A caller may
// pass an Interruption to be asked, while the run goes on, whether to stop.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <atomic>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/free_memory.hpp"
#include "core/result.hpp"

namespace tarnwick::core {

// The most threads one pool starts.
inline constexpr std::size_t kMaxPoolThreads = 65535;

// The number of online processors, or 0 when the system cannot tell.
std::size_t online_processors();

// What a `workers` argument of 0 means: the Markdown batch takes it as "one
// thread per processor", the patch batches as "one by one on the caller".
enum class ZeroWorkers : std::uint8_t { ProcessorCount, Sequential };

// The threads a batch of `items` documents runs on. `workers` absent means
// the processor count (1 when the system reports none); 0 follows `zero`.
// The result is never above kMaxPoolThreads nor above `items`, since extra
// threads would find no work; below 2 the batch runs on the calling thread.
std::size_t batch_thread_count(std::optional<std::uint64_t> workers, ZeroWorkers zero,
                               std::size_t items);

// A pool thread could not be started; `message` is the system's text.
struct ThreadStartError {
  std::string message;
};

// How a run learns that its caller wants it stopped (Ctrl-C in the
// interpreter). `poll` is called on the calling thread only: every `slice`
// while a pool works, and between the items of a sequential run once `slice`
// has passed since its last call. When it returns true no further item
// starts, the items already running finish, and the run ends Interrupted.
struct Interruption {
  std::function<bool()> poll;
  std::chrono::milliseconds slice{100};
};

// The run was stopped through its Interruption.
struct Interrupted {};

template <class E>
using BatchError = std::variant<E, ThreadStartError, Interrupted>;

namespace detail {
// Starts `threads` threads running `body` once each and joins them. All are
// started before any runs `body`; when one cannot be started, none runs it.
// While they run, `tick` (when not empty) is called on the calling thread
// every `slice`.
Result<void, ThreadStartError> run_on_threads(std::size_t threads,
                                              const std::function<void()>& body,
                                              const std::function<void()>& tick = {},
                                              std::chrono::milliseconds slice = {});
}  // namespace detail

// Runs `task(i)` (returning Result<T, E>) for every i below `count` and
// returns the values in index order. With `threads` below 2 or fewer than two
// items the tasks run in order on the calling thread and the first error ends
// the run. Otherwise they run on a pool of `threads` threads; the first error
// recorded is returned, and items not yet started are skipped. `task` must be
// safe to call from several threads at once for different i. With an
// `interruption` (borrowed for the call) the run may end Interrupted; it
// wins over an error recorded meanwhile, not over a task's exception.
template <class T, class E, class Task>
Result<std::vector<T>, BatchError<E>> run_ordered(std::size_t threads, std::size_t count,
                                                 Task&& task,
                                                 const Interruption* interruption = nullptr) {
  using Clock = std::chrono::steady_clock;
  std::vector<T> out;
  if (threads < 2 || count < 2) {
    out.reserve(count);
    Clock::time_point polled = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
      if (interruption != nullptr && i > 0 && Clock::now() - polled >= interruption->slice) {
        if (interruption->poll()) {
          return unexpected(BatchError<E>(std::in_place_index<2>, Interrupted{}));
        }
        polled = Clock::now();
      }
      auto r = task(i);
      if (!r) return unexpected(BatchError<E>(std::in_place_index<0>, std::move(r).error()));
      out.push_back(std::move(*r));
    }
    return out;
  }
  std::vector<std::optional<T>> slots(count);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex error_mutex;
  std::optional<E> error;
  std::exception_ptr fault;
  auto body = [&] {
    // Each pool thread counts as a running conversion: no thread hands
    // memory back while the others work (they would wait for it).
    const RunningConversion running;
    while (!stop.load(std::memory_order_acquire)) {
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      try {
        auto r = task(i);
        if (r) {
          slots[i].emplace(std::move(*r));
          continue;
        }
        std::lock_guard<std::mutex> lock(error_mutex);
        if (!error && !fault) error.emplace(std::move(r).error());
      } catch (...) {
        std::lock_guard<std::mutex> lock(error_mutex);
        if (!fault) fault = std::current_exception();
      }
      stop.store(true, std::memory_order_release);
    }
  };
  // Read and written by the calling thread only.
  bool interrupted = false;
  std::function<void()> tick;
  if (interruption != nullptr) {
    tick = [&] {
      if (interrupted || !interruption->poll()) return;
      interrupted = true;
      stop.store(true, std::memory_order_release);
    };
  }
  auto started = detail::run_on_threads(threads, body, tick,
                                        interruption != nullptr ? interruption->slice
                                                                : std::chrono::milliseconds{});
  if (!started) {
    return unexpected(BatchError<E>(std::in_place_index<1>, std::move(started).error()));
  }
  if (fault) std::rethrow_exception(fault);
  if (interrupted) return unexpected(BatchError<E>(std::in_place_index<2>, Interrupted{}));
  if (error) return unexpected(BatchError<E>(std::in_place_index<0>, std::move(*error)));
  out.reserve(count);
  for (auto& slot : slots) out.push_back(std::move(*slot));
  return out;
}

}  // namespace tarnwick::core
