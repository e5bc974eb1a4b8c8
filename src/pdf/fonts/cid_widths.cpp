#include "pdf/fonts/cid_widths.hpp"

#include <cstdint>
#include <vector>

namespace tarnwick::pdf::fonts {

namespace {

// Counts of 16-bit values added as wrapping ranges; a difference array plus a
// count of whole cycles, so a range of any length costs O(1).
class CidCounter {
 public:
  CidCounter() : diff_(65537, 0) {}

  // Adds c, c+1, ..., c+len-1 (mod 65,536).
  void add_range(std::uint16_t c, std::uint64_t len) {
    total_ += len;
    cycles_ += len / 65536;
    std::uint64_t rest = len % 65536;
    if (rest == 0) return;
    std::uint64_t end = std::uint64_t{c} + rest;  // exclusive
    if (end <= 65536) {
      diff_[c] += 1;
      diff_[end] -= 1;
    } else {
      diff_[c] += 1;
      diff_[65536] -= 1;
      diff_[0] += 1;
      diff_[end - 65536] -= 1;
    }
  }

  std::uint64_t total() const { return total_; }

  // The value at 0-based index `k` of the sorted multiset.
  std::uint32_t nth(std::uint64_t k) const {
    std::int64_t run = 0;
    std::uint64_t seen = 0;
    for (std::uint32_t v = 0; v < 65536; ++v) {
      run += diff_[v];
      seen += static_cast<std::uint64_t>(run) + cycles_;
      if (seen > k) return v;
    }
    return 65535;
  }

 private:
  std::vector<std::int64_t> diff_;
  std::uint64_t cycles_ = 0;
  std::uint64_t total_ = 0;
};

// An element counts as an integer or array only when held directly.
std::optional<std::int64_t> direct_integer(const Object& o) {
  if (o.reference()) return std::nullopt;
  return o.integer();
}

bool is_direct_array(const Object& o) { return !o.reference() && o.is_array(); }

}  // namespace

bool w_cids_look_like_unicode(const Object& descendant) {
  Object w = descendant.get("W");
  if (w.reference() || !w.is_array()) return false;
  std::size_t n = w.size();
  if (n == 0) return false;
  CidCounter counter;
  std::size_t i = 0;
  while (i < n) {
    auto c_value = direct_integer(w.at(i));
    if (!c_value) {
      ++i;
      continue;
    }
    auto c = static_cast<std::uint16_t>(static_cast<std::uint64_t>(*c_value));
    if (i + 1 < n) {
      Object next = w.at(i + 1);
      if (is_direct_array(next)) {
        std::uint64_t len = next.size();
        counter.add_range(c, len <= 1 ? 1 : len);
        i += 2;
        continue;
      }
      if (i + 2 < n) {
        if (auto last_value = direct_integer(next)) {
          auto last = static_cast<std::uint16_t>(static_cast<std::uint64_t>(*last_value));
          counter.add_range(c, last < c ? 1 : std::uint64_t{last} - c + 1);
        } else {
          counter.add_range(c, 1);
        }
        i += 3;
        continue;
      }
    }
    counter.add_range(c, 1);
    ++i;
  }
  if (counter.total() == 0) return false;
  return counter.nth(counter.total() / 2) > 64;
}

std::optional<ObjectKey> font_file_of(std::optional<ObjectKey> font_file2,
                                      const Object& descriptor) {
  if (font_file2) return font_file2;
  return descriptor.get("FontFile3").reference();
}

}  // namespace tarnwick::pdf::fonts
