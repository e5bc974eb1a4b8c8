// Judges pages from their scans and classifies the document as text-based,
// scanned, image-based or mixed, with a confidence and the pages that need
// OCR. Ratios and confidences are 32-bit floats computed step by step.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/ir.hpp"
#include "pdf/load/page_scan.hpp"
#include "pdf/load/page_selection.hpp"

namespace tarnwick::pdf {

using core::PdfClassification;

// Counters over the scanned pages (unsigned 32-bit, wrapping).
struct ScanCounters {
  std::uint32_t scanned = 0;     // N
  std::uint32_t text = 0;        // T
  std::uint32_t ocr = 0;         // O
  std::uint32_t images = 0;      // I
  std::uint32_t vector = 0;      // V
  std::uint32_t text_ops = 0;    // S
};

bool is_image_heavy(const PageScan& s);
// `min_text_ops` is T0; pages with images need at least max(T0, 10).
bool is_text_page(const PageScan& s, std::uint32_t min_text_ops);
bool is_ocr_page(const PageScan& s);

struct Classification {
  PdfClassification classification = PdfClassification::Scanned;
  float confidence = 0.0f;
};

Classification classify_counters(const ScanCounters& c, float text_page_ratio);

struct ClassifyResult {
  Classification verdict;
  std::vector<std::uint32_t> pages_needing_ocr;  // ascending, each once
};

// Scans the selection (stopping early under Quick), classifies, and builds
// the OCR list, scanning further pages where the list needs them.
ClassifyResult classify_document(PageScanner& scanner, std::uint32_t page_count,
                                 const PageSelection& selection, std::uint32_t min_text_ops,
                                 float text_page_ratio);

}  // namespace tarnwick::pdf
