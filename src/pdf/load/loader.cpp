#include "pdf/load/loader.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "pdf/load/sniff.hpp"

namespace tarnwick::pdf {

namespace {

constexpr std::array<std::string_view, 49> kStructTypes = {
    "Document", "Part",  "Art",     "Sect",    "Div",   "BlockQuote", "Caption", "TOC",
    "TOCI",     "Index", "NonStruct", "Private", "H",   "H1",         "H2",      "H3",
    "H4",       "H5",    "H6",      "P",       "L",     "LI",         "Lbl",     "LBody",
    "Table",    "TR",    "TH",      "TD",      "THead", "TBody",      "TFoot",   "Span",
    "Quote",    "Note",  "Reference", "BibEntry", "Code", "Link",     "Annot",   "Figure",
    "Formula",  "Form",  "Ruby",    "RB",      "RT",    "RP",         "Warichu", "WT",
    "WP"};

bool is_name_delimiter(char c) {
  return c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '>';
}

// The standard type name at `s`, if one ends at a delimiter or the end.
std::optional<std::string_view> struct_type_at(std::string_view bytes, std::size_t s) {
  std::string_view rest = bytes.substr(s);
  for (std::string_view name : kStructTypes) {
    if (rest.size() < name.size() || rest.substr(0, name.size()) != name) continue;
    if (rest.size() == name.size() || is_name_delimiter(rest[name.size()])) return name;
  }
  return std::nullopt;
}

// Start of the next "stream" keyword (followed by an end of line and not part
// of "endstream" or a longer word) at or after `from`; npos when none.
std::size_t next_stream_keyword(std::string_view bytes, std::size_t from) {
  while (true) {
    std::size_t at = bytes.find("stream", from);
    if (at == std::string_view::npos) return at;
    std::size_t after = at + 6;
    bool starts_token = at == 0 || is_ascii_space(static_cast<unsigned char>(bytes[at - 1])) ||
                        bytes[at - 1] == '>';
    bool ends_line = after < bytes.size() && (bytes[after] == '\n' || bytes[after] == '\r');
    if (starts_token && ends_line) return at;
    from = at + 1;
  }
}

}  // namespace

std::optional<std::string> repair_struct_type_names(std::string_view bytes) {
  if (bytes.size() < 15) return std::nullopt;
  std::optional<std::string> out;
  std::size_t last_end = 0;
  std::size_t pos = 0;
  std::size_t stream_at = next_stream_keyword(bytes, 0);
  // The next "/S " at or after `pos`; searched again only once `pos` passes
  // it, so that skipping many streams before one hit costs one search.
  std::size_t hit = 0;
  bool hit_known = false;
  while (pos + 4 <= bytes.size()) {
    if (!hit_known || hit < pos) {
      hit = bytes.find("/S ", pos);
      hit_known = true;
    }
    if (hit == std::string_view::npos) break;
    if (stream_at != std::string_view::npos && stream_at < hit) {
      // Stream data is binary or compressed: a rewrite there would corrupt it.
      std::size_t end = bytes.find("endstream", stream_at + 6);
      if (end == std::string_view::npos) break;
      pos = end + 9;
      stream_at = next_stream_keyword(bytes, pos);
      continue;
    }
    std::size_t s = hit + 3;
    if (s < bytes.size() && bytes[s] == '/') {
      pos = s;
      continue;
    }
    auto name = s < bytes.size() ? struct_type_at(bytes, s) : std::nullopt;
    if (!name) {
      pos = s;
      continue;
    }
    std::size_t e = s + name->size();
    if (!out) {
      out.emplace();
      out->reserve(bytes.size() + 64);
    }
    out->append(bytes.substr(last_end, s - last_end));
    out->push_back('/');
    out->append(*name);
    last_end = e;
    pos = e;
  }
  if (!out) return std::nullopt;
  out->append(bytes.substr(last_end));
  return out;
}

std::optional<std::string> repair_eof_marker(std::string_view bytes) {
  std::string_view tail = bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 1024));
  if (tail.size() >= 5 && tail.find("%%EOF") != std::string_view::npos) return std::nullopt;
  std::size_t end = bytes.size();
  while (end > 0 && is_ascii_space(static_cast<unsigned char>(bytes[end - 1]))) --end;
  if (end == 0) return std::nullopt;
  std::string_view left = bytes.substr(0, end);
  if (left.size() < 4 || left.substr(left.size() - 4) != "%%EO") return std::nullopt;
  std::string out;
  out.reserve(end + 2);
  out.append(left);
  out.append("F\n");
  return out;
}

void push_unique_candidate(std::vector<std::string>& list, std::optional<std::string> buffer,
                           std::string_view source) {
  if (!buffer || *buffer == source) return;
  if (std::find(list.begin(), list.end(), *buffer) != list.end()) return;
  list.push_back(std::move(*buffer));
}

std::vector<std::string> repair_candidates(std::string_view bytes) {
  std::vector<std::string> list;
  push_unique_candidate(list, repair_eof_marker(bytes), bytes);
  std::size_t k = bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (k < bytes.size() && is_ascii_space(static_cast<unsigned char>(bytes[k]))) ++k;
  if (k > 0 && bytes.size() - k >= 5 && bytes.substr(k, 5) == "%PDF-") {
    std::string trimmed(bytes.substr(k));
    auto repaired = repair_eof_marker(trimmed);
    push_unique_candidate(list, trimmed, bytes);
    push_unique_candidate(list, std::move(repaired), trimmed);
  }
  return list;
}

Result<PdfDocument, LoadFailure> load_pdf_with_retry(std::string_view bytes,
                                                     std::shared_ptr<const void> keep_alive) {
  // The library opens a document given no password with the empty one, so
  // the second attempt would parse the file again only to end as the first
  // did: the first attempt's result stands for both.
  return PdfDocument::load(bytes, std::move(keep_alive), nullptr);
}

namespace {

LoadedPdf finish_load(PdfDocument doc, bool plain) {
  LoadedPdf loaded{std::move(doc), {}, 0, plain};
  loaded.pages = walk_page_tree(loaded.document);
  loaded.page_count = static_cast<std::uint32_t>(loaded.pages.size());
  return loaded;
}

// The library keeps reading the bytes after the load: the document holds
// them, as its own copy unless `borrow`, in which case the caller's bytes
// outlive it. Repaired bytes are always the document's own.
Result<LoadedPdf, PdfError> load_document_from(std::string_view bytes, bool borrow) {
  std::shared_ptr<const std::string> owned;
  bool struct_repaired = false;
  if (bytes.find("/StructTreeRoot") != std::string_view::npos) {
    if (auto repaired = repair_struct_type_names(bytes)) {
      owned = std::make_shared<const std::string>(std::move(*repaired));
      struct_repaired = true;
    }
  }
  if (!owned && !borrow) owned = std::make_shared<const std::string>(bytes);
  if (owned) bytes = *owned;
  auto first = load_pdf_with_retry(bytes, owned);
  if (first) return finish_load(std::move(*first), !struct_repaired);

  for (std::string& candidate : repair_candidates(bytes)) {
    auto copy = std::make_shared<const std::string>(std::move(candidate));
    auto attempt = load_pdf_with_retry(*copy, copy);
    if (attempt) return finish_load(std::move(*attempt), false);
    if (is_encryption_error(attempt.error())) return unexpected(map_pdf_load_error(attempt.error()));
  }
  return unexpected(map_pdf_load_error(first.error()));
}

}  // namespace

Result<LoadedPdf, PdfError> load_document(std::string_view bytes) {
  return load_document_from(bytes, false);
}

Result<LoadedPdf, PdfError> load_document_borrowed(std::string_view bytes) {
  return load_document_from(bytes, true);
}

}  // namespace tarnwick::pdf
