// Looks at one page without interpreting it: operator counts and distinct
// shown bytes from the content streams and forms, the images the page draws
// and their area, and three tests on the fonts the content selects. Never
// fails: whatever cannot be read is left out of the counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "pdf/load/content_scan.hpp"
#include "pdf/load/loader.hpp"

namespace tarnwick::pdf {

struct PageScan {
  std::uint64_t image_area = 0;
  std::uint32_t text_ops = 0;
  std::uint32_t image_count = 0;
  std::uint32_t distinct_bytes = 0;
  std::uint32_t distinct_alnum = 0;
  std::uint32_t path_ops = 0;
  std::uint32_t font_selects = 0;
  bool has_images = false;
  bool large_images = false;
  bool vector_text = false;
  bool undecodable_fonts_only = false;
  bool type3_only = false;
  bool has_unicode_font = false;
};

// What the scan keeps of one font object.
struct FontInfo {
  Object font_dict;
  std::optional<std::string> subtype;
  std::optional<std::string> encoding;
  bool has_to_unicode = false;
};

// Scans pages of one loaded document. Font tests on a font object and on an
// embedded program are answered once per scanner, whatever the number of
// pages that use them. Borrows `pdf` for its whole life.
class PageScanner {
 public:
  explicit PageScanner(const LoadedPdf& pdf) : pdf_(pdf) {}

  // The scan of the page with this 1-based number; zeros for a page outside
  // the page tree. With a goal, the page's content is read only until its
  // totals reach it: past that point the scan holds what was read so far,
  // its font tests and form counts left out.
  PageScan scan_page(std::uint32_t page_number, const ScanGoal* goal = nullptr);

  // Whether the page's fonts could make its scan say undecodable_fonts_only
  // or type3_only: false when no font the page or its forms can reach is a
  // Type3 font or an Identity-encoded Type0 font without a ToUnicode map.
  // Reads resources only, not content, so a long document's pages outside
  // the sample are not decoded for the OCR list.
  bool fonts_may_flag(std::uint32_t page_number);

  // Whether a Type0 font (by its dictionary) has a Unicode source: /W CIDs
  // that look like code points, or an embedded program with a Unicode cmap.
  bool type0_font_has_unicode(const Object& font_dict, std::optional<ObjectKey> font_key);
  bool embedded_font_has_cmap(ObjectKey program);

  // Scans of content streams by object, and the decoded bytes of the
  // filtered ones left kept for the extraction.
  struct ContentScans {
    struct Entry {
      ScannedContent scan;
      bool whole = false;  // a scan that stopped at its goal is not
      bool kept = false;   // the decoded bytes left kept
    };
    std::unordered_map<ObjectKey, Entry, ObjectKeyHash> by_stream;
    std::size_t kept_bytes = 0;
  };

 private:
  const LoadedPdf& pdf_;
  std::unordered_map<ObjectKey, bool, ObjectKeyHash> type0_cache_;
  std::unordered_map<ObjectKey, bool, ObjectKeyHash> program_cache_;
  // fonts_may_flag's answer for one font object.
  std::unordered_map<ObjectKey, bool, ObjectKeyHash> font_flag_cache_;
  // Scans of content streams by object: pages and forms that share one
  // stream cost one scan, not one per page.
  ContentScans content_cache_;
};

}  // namespace tarnwick::pdf
