// A package during a patch call: every entry's name and bytes, the counters
// the edits add to, and the moves between package bytes and the map.
//
// Loading is bounded: an entry that inflates beyond its declared size is
// refused, and the input plus its declared uncompressed sizes may not exceed
// kMaxPatchPackageBytes, checked before anything is inflated. Edits read a
// part as text only up to kMaxPatchPartTextBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/result.hpp"

namespace tarnwick::patch {

using core::PatchError;

inline constexpr std::uint64_t kMaxPatchPackageBytes = 1073741824;  // 1 GiB
inline constexpr std::uint64_t kMaxPatchPartTextBytes = 67108864;   // 64 MiB

// Entry name -> bytes, ordered by the bytes of the names.
using PartMap = std::map<std::string, std::string, std::less<>>;

struct PatchReport {
  std::uint64_t parts_scanned = 0;
  std::uint64_t parts_modified = 0;
  std::uint64_t replacements_applied = 0;
};

struct PatchOutcome {
  std::string content;
  PatchReport report;
};

// The bytes that the loads running at once in one batch may hold together.
// A load waits until its share fits, so concurrent documents never hold more
// than the capacity between them; one load alone is bounded as usual.
class LoadBudget {
 public:
  explicit LoadBudget(std::uint64_t capacity) : available_(capacity) {}
  void acquire(std::uint64_t bytes);
  void release(std::uint64_t bytes);

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::uint64_t available_;
};

// A share of a LoadBudget held for the life of one patch call.
class BudgetLease {
 public:
  explicit BudgetLease(LoadBudget* budget) : budget_(budget) {}
  BudgetLease(const BudgetLease&) = delete;
  BudgetLease& operator=(const BudgetLease&) = delete;
  ~BudgetLease() {
    if (budget_ && bytes_) budget_->release(bytes_);
  }
  void take(std::uint64_t bytes) {
    if (!budget_) return;
    budget_->acquire(bytes);
    bytes_ = bytes;
  }

 private:
  LoadBudget* budget_;
  std::uint64_t bytes_ = 0;
};

// Reads every entry by index; of repeated names the last wins. Zip for an
// unreadable archive or entry or one over the size budget, Io for data that
// fails to inflate or its CRC. With a lease, the load's bytes are taken from
// its budget before anything is inflated.
Result<PartMap, PatchError> load_parts(std::span<const std::byte> content,
                                       BudgetLease* lease = nullptr);

std::vector<std::string> list_part_names(const PartMap& parts);

// Writes every entry in map order with the system's ZIP entry settings.
Result<std::string, PatchError> save_parts(const PartMap& parts);

// The text of a part for an edit: its bytes with invalid UTF-8 replaced by
// U+FFFD. Io when the part is larger than kMaxPatchPartTextBytes.
Result<std::string, PatchError> part_text(std::string_view name, const std::string& bytes);

}  // namespace tarnwick::patch
