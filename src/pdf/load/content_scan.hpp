// The raw byte scanner of page content: counts text-showing, path and
// font-selecting operators and collects the distinct byte values of shown
// strings and the names that Tf selects, without tokenizing the content.
// One forward pass: look-backs are answered from state kept on the way, so
// hostile content costs linear time.
#pragma once

#include <bitset>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace tarnwick::pdf {

struct ContentCounts {
  std::uint32_t text_ops = 0;
  std::uint32_t image_count = 0;
  std::uint32_t path_ops = 0;
  std::uint32_t font_selects = 0;

  // Unsigned 32-bit counters wrap.
  void add(const ContentCounts& o) {
    text_ops += o.text_ops;
    image_count += o.image_count;
    path_ops += o.path_ops;
    font_selects += o.font_selects;
  }
  friend bool operator==(const ContentCounts&, const ContentCounts&) = default;
};

using ByteSet = std::bitset<256>;
using FontNameSet = std::set<std::string>;

// Names longer than this are not valid PDF names and are not recorded.
inline constexpr std::size_t kMaxFontNameBytes = 127;

// Scans `data`; adds shown-string bytes to `bytes` and Tf names to `names`.
// `image_count` is always 0 here.
ContentCounts scan_content_bytes(std::string_view data, ByteSet& bytes, FontNameSet& names);

// What one scan of a content stream found; kept so that a stream shared by
// many pages or forms is scanned once.
struct ScannedContent {
  ContentCounts counts;
  ByteSet bytes;
  FontNameSet names;
};

// Totals of a page past which its scan has nothing more to tell: once the
// page shows this many text operators and this many distinct ASCII letters
// and digits, the rest of its content is not read.
struct ScanGoal {
  std::uint32_t text_ops = 0;
  std::uint32_t alnum = 0;
  // What the page's streams read before this one found.
  std::uint32_t page_text_ops = 0;
  ByteSet page_bytes;
};

// Scans `data` as scan_content_bytes does into `out`, stopping after the text
// operator at which the page's totals reach `goal`; whether it stopped there
// (then `out` holds what the content read so far found).
bool scan_content_until(std::string_view data, const ScanGoal& goal, ScannedContent& out);

}  // namespace tarnwick::pdf
