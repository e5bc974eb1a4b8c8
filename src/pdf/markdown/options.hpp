// The switches of the PDF-to-Markdown conversion and the blocks (tables,
// image placeholders) that are placed among the text of a page. Plain values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::pdf::markdown {

struct MarkdownOptions {
  std::optional<float> base_font_size;  // replaces the measured body size
  bool detect_headings = true;
  bool detect_lists = true;
  bool detect_code = true;
  bool remove_page_numbers = true;
  bool link_urls = true;
  bool join_spaced_hyphens = true;
  bool bold = true;
  bool italic = true;
  bool image_placeholders = true;
  bool collect_links = true;  // link items are held aside; nothing reads them
  bool page_markers = true;
  bool strip_headers_footers = true;
  bool detect_centered = true;
  bool detect_block_quotes = true;
};

// A finished Markdown block and the top of what it shows (PDF units, larger
// is higher); written before the first line of its page that lies below it,
// or, beside text of another column, where its own column's text reaches it.
// The x range [left, right] is known when right > left.
struct PlacedBlock {
  float y = 0.0f;
  std::string markdown;
  float left = 0.0f;
  float right = 0.0f;
};

// Page -> blocks in insertion order.
using BlocksByPage = std::map<std::uint32_t, std::vector<PlacedBlock>>;

}  // namespace tarnwick::pdf::markdown
