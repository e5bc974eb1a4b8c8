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
