// The memory that the extraction of one document may fill. Pages are
// interpreted one by one, so pages that share one content stream, Form
// XObject or annotation list would multiply a small file into more items
// than memory holds: every text and link item, rectangle and segment of one
// extraction run draws on one budget, and once it is spent nothing more is
// added.
#pragma once

#include <algorithm>
#include <cstddef>

#include "pdf/interpret/page_text.hpp"

namespace tarnwick::pdf::text {

// Items, rectangles and segments of one run. The largest real documents seen
// hold about 40,000; this leaves room for books of many thousand pages.
inline constexpr std::size_t kMaxDocumentRecords = 2'000'000;
// Bytes of item text and font names of one run (real documents: under 1 MB).
inline constexpr std::size_t kMaxDocumentTextBytes = std::size_t{128} << 20;

struct ExtractionLimits {
  std::size_t records = kMaxDocumentRecords;
  std::size_t text_bytes = kMaxDocumentTextBytes;
};

class ExtractionBudget {
 public:
  explicit ExtractionBudget(ExtractionLimits limits = {}) : limits_(limits) {}

  // Takes one item; false, and spent from then on, when it does not fit.
  bool take(const TextItem& item) {
    std::size_t bytes = item.text.size() + item.font_name.size();
    if (spent_ || records_ >= limits_.records || bytes > limits_.text_bytes - text_bytes_) {
      spent_ = true;
      return false;
    }
    ++records_;
    text_bytes_ += bytes;
    return true;
  }

  // Takes up to `n` records without text; returns how many fit.
  std::size_t take_records(std::size_t n) {
    std::size_t granted = spent_ ? 0 : std::min(n, limits_.records - records_);
    if (granted < n) spent_ = true;
    records_ += granted;
    return granted;
  }

  bool spent() const { return spent_; }
  std::size_t records() const { return records_; }
  std::size_t text_bytes() const { return text_bytes_; }

 private:
  ExtractionLimits limits_;
  std::size_t records_ = 0;
  std::size_t text_bytes_ = 0;
  bool spent_ = false;
};

}  // namespace tarnwick::pdf::text
