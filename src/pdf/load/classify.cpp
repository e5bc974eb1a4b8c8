#include "pdf/load/classify.hpp"

#include <algorithm>
#include <unordered_map>

namespace tarnwick::pdf {

bool is_image_heavy(const PageScan& s) {
  return s.image_count >= 11 && std::uint64_t{s.image_count} > 3 * std::uint64_t{s.text_ops};
}

bool is_text_page(const PageScan& s, std::uint32_t min_text_ops) {
  std::uint32_t t1 = std::max<std::uint32_t>(min_text_ops, 10);
  std::uint32_t threshold = (s.has_images || s.image_count != 0) ? t1 : min_text_ops;
  return !is_image_heavy(s) && s.text_ops >= threshold && !s.vector_text &&
         s.distinct_bytes >= 5 && !s.type3_only;
}

bool is_ocr_page(const PageScan& s) {
  return s.distinct_alnum < 10 && s.image_count < 2 && s.large_images &&
         s.text_ops < (s.has_unicode_font ? 10u : 50u);
}

Classification classify_counters(const ScanCounters& c, float ratio) {
  float r = 0.0f, q = 0.0f;
  if (c.scanned > 0) {
    float n = static_cast<float>(c.scanned);
    r = static_cast<float>(c.text) / n;
    q = static_cast<float>(c.ocr) / n;
  }
  const std::uint32_t T = c.text, O = c.ocr, I = c.images, V = c.vector, S = c.text_ops;
  if (O > 0 && T > 0) {
    // In this order, each step rounded to 32 bits.
    float a = 1.0f - q;
    float b = a * 0.3f;
    float conf = b + 0.5f;
    return {PdfClassification::Mixed, conf};
  }
  if (r >= ratio) return {PdfClassification::TextBased, r};
  if (T == 0) {
    if (I == 0 && V == 0) {
      if (S > 0) return {PdfClassification::TextBased, std::max(r, 0.5f)};
      return {PdfClassification::Scanned, 0.9f};
    }
    if (S == 0 && V == 0) return {PdfClassification::Scanned, 0.95f};
    return {PdfClassification::ImageBased, 0.8f};
  }
  if (I == 0 && V == 0) {
    if (S > 0) return {PdfClassification::TextBased, std::max(r, 0.5f)};
    return {PdfClassification::Scanned, 0.9f};
  }
  return {PdfClassification::Mixed, 0.7f};
}

ClassifyResult classify_document(PageScanner& scanner, std::uint32_t n,
                                 const PageSelection& selection, std::uint32_t t0, float ratio) {
  std::map<std::uint32_t, PageScan> scans;
  ScanCounters c;
  for (std::uint32_t p : selection.pages) {
    if (p == 0 || p > n) continue;
    PageScan s = scanner.scan_page(p);
    c.scanned += 1;
    if (is_text_page(s, t0)) c.text += 1;
    if (is_ocr_page(s)) c.ocr += 1;
    if (s.has_images) c.images += 1;
    if (s.vector_text) c.vector += 1;
    c.text_ops += s.text_ops;
    scans.emplace(p, s);
    if (selection.quick && (s.has_images || s.large_images) &&
        (s.text_ops < t0 || is_image_heavy(s) || s.distinct_bytes < 5)) {
      break;
    }
  }

  ClassifyResult out;
  out.verdict = classify_counters(c, ratio);
  std::vector<std::uint32_t>& list = out.pages_needing_ocr;
  auto flagged = [](const PageScan& s) { return s.undecodable_fonts_only || s.type3_only; };
  // Late scans are only kept for the font-flag test of the last step.
  std::unordered_map<std::uint32_t, bool> late_flags;

  switch (out.verdict.classification) {
    case PdfClassification::Scanned:
    case PdfClassification::ImageBased:
      for (std::uint32_t p = 1; p <= n; ++p) list.push_back(p);
      break;
    case PdfClassification::TextBased: break;
    case PdfClassification::Mixed:
      for (std::uint32_t p = 1; p <= n; ++p) {
        PageScan s;
        if (auto it = scans.find(p); it != scans.end()) {
          s = it->second;
        } else {
          // Past the sample only the tests below read the scan. Once the page
          // shows T0 text operators and 30 distinct letters and digits, none
          // of them can hold (an OCR page has fewer than 10, vector text
          // fewer than 30), so the rest of its content is left unread where
          // its fonts cannot raise the font flags either.
          const bool may_flag = scanner.fonts_may_flag(p);
          ScanGoal goal;
          goal.text_ops = t0;
          goal.alnum = 30;
          s = scanner.scan_page(p, may_flag ? nullptr : &goal);
          late_flags.emplace(p, may_flag && flagged(s));
        }
        if (is_ocr_page(s) || s.vector_text || (s.text_ops < t0 && s.has_images)) {
          list.push_back(p);
        }
      }
      break;
  }
  for (auto& [p, s] : scans) {
    if (flagged(s)) list.push_back(p);
  }
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  if (list.size() < n) {
    std::vector<std::uint32_t> extra;
    for (std::uint32_t p = 1; p <= n; ++p) {
      if (scans.count(p) || std::binary_search(list.begin(), list.end(), p)) continue;
      bool f;
      if (auto it = late_flags.find(p); it != late_flags.end()) {
        f = it->second;
      } else {
        // Only the font flags are read here: a page whose fonts cannot raise
        // them needs no content scan.
        f = scanner.fonts_may_flag(p) && flagged(scanner.scan_page(p));
      }
      if (f) extra.push_back(p);
    }
    list.insert(list.end(), extra.begin(), extra.end());
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return out;
}

}  // namespace tarnwick::pdf
