// Builds a code-to-value table (CIDs of a CMap, glyph widths of a W array)
// from single and range entries where later entries win, painting each of
// the 65,536 codes at most once (entries are applied last to first, painted
// codes skipped). Overlapping hostile ranges thus cost time linear in the
// entries plus the code space.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/fonts/code_map.hpp"

namespace tarnwick::pdf::fonts {

// The codes 0..65,535 not yet painted. `first_from(c)` is the smallest
// unpainted code >= c (65,536 when none), in near-constant time (a union-find
// with path compression); `paint(c)` marks code c. Painting entries last to
// first through it writes every code once, however the entries overlap.
class UnpaintedCodes {
 public:
  UnpaintedCodes() : next_(65537) {
    for (std::uint32_t c = 0; c <= 65536; ++c) next_[c] = c;
  }
  std::uint32_t first_from(std::uint32_t c) {
    std::uint32_t root = c;
    while (next_[root] != root) root = next_[root];
    while (next_[c] != root) {
      std::uint32_t up = next_[c];
      next_[c] = root;
      c = up;
    }
    return root;
  }
  void paint(std::uint32_t c) { next_[c] = c + 1; }

 private:
  std::vector<std::uint32_t> next_;
};

class CidPainter {
 public:
  // Codes lo..hi get cid, cid+1, ..., staying at 65,535 once there.
  void add_range(std::uint16_t lo, std::uint16_t hi, std::uint16_t cid) {
    if (lo <= hi) ops_.push_back({lo, hi, cid, true});
  }
  // Codes lo..hi all get `value`.
  void add_constant_range(std::uint16_t lo, std::uint16_t hi, std::uint16_t value) {
    if (lo <= hi) ops_.push_back({lo, hi, value, false});
  }
  void add_single(std::uint16_t code, std::uint16_t cid) {
    ops_.push_back({code, code, cid, true});
  }
  bool empty() const { return ops_.empty(); }

  // Writes the result over `cids` (entries here win over what it holds).
  void paint_into(CidTable& cids) const;

 private:
  struct Op {
    std::uint16_t lo, hi, cid;
    bool counting;  // cid, cid+1, ... rather than one value throughout
  };
  std::vector<Op> ops_;
};

}  // namespace tarnwick::pdf::fonts
