// Patch requests: the records a patch call is asked to carry out, decoded from
// the caller's JSON text before any package is read.
//
// Decoding accepts each record as an object (keys in any order, unknown keys
// skipped but syntax-checked, a repeated key refused) or as an array of its
// fields in declaration order (trailing fields may be left out when they have
// defaults). Errors carry the reader's fixed message and the line (from 1) and
// column (bytes read on that line) where decoding stopped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace tarnwick::patch {

enum class ReplaceMode { First, All };
enum class MatchPolicy { Exact, CaseInsensitive, WholeWord, WholeWordCaseInsensitive };

enum class DocxScope {
  Body, Headers, Footers, Comments, Footnotes, Endnotes, MetadataCoreTitle, MetadataCore,
  MetadataApp, MetadataCustom, MetadataAll, AllText
};
enum class PptxScope {
  SlideTitles, SlideBody, Notes, Comments, CommentAuthors, MetadataCoreTitle, MetadataCore,
  MetadataApp, MetadataCustom, MetadataAll, AllText
};
enum class XlsxScope {
  SheetNames, Headers, CellText, SharedStrings, InlineStrings, Comments, CommentAuthors,
  MetadataCoreTitle, MetadataCore, MetadataApp, MetadataCustom, MetadataAll, AllText
};

struct TextReplace {
  std::string from;
  std::string to;
  ReplaceMode mode = ReplaceMode::All;
  MatchPolicy match_policy = MatchPolicy::Exact;
  bool preserve_formatting = false;
};

struct ScopedDocxReplace {
  DocxScope scope = DocxScope::Body;
  TextReplace replace;
};
struct ScopedPptxReplace {
  PptxScope scope = PptxScope::SlideTitles;
  TextReplace replace;
};
struct ScopedXlsxReplace {
  XlsxScope scope = XlsxScope::SheetNames;
  TextReplace replace;
};

struct XlsxSheetRename {
  std::string from;
  std::string to;
  bool update_references = true;
};

struct DocxPatch {
  std::optional<std::string> set_core_title;
  std::optional<TextReplace> replace_body_title;
  std::vector<ScopedDocxReplace> scoped_replacements;
};

struct PptxPatch {
  std::optional<std::string> set_core_title;
  std::vector<ScopedPptxReplace> scoped_replacements;
};

struct XlsxPatch {
  std::optional<std::string> set_core_title;
  std::vector<XlsxSheetRename> rename_sheets;
  std::vector<ScopedXlsxReplace> scoped_replacements;
};

struct OoxmlTextEdit {
  std::string part;
  std::string from;
  std::string to;
};

struct OoxmlPatchRequest {
  std::vector<OoxmlTextEdit> edits;
  std::optional<std::string> core_title;
};

// A request that did not decode: the reader's message and where it stopped.
struct JsonError {
  std::string message;
  std::size_t line = 1;
  std::size_t column = 0;
  // "{message} at line {line} column {column}"
  std::string display() const;
};

// Each decodes the whole text as one request; only space, tab, line feed and
// carriage return may surround it. Nothing of the text is borrowed by the result.
Result<DocxPatch, JsonError> parse_docx_patch(std::string_view text);
Result<PptxPatch, JsonError> parse_pptx_patch(std::string_view text);
Result<XlsxPatch, JsonError> parse_xlsx_patch(std::string_view text);
Result<OoxmlPatchRequest, JsonError> parse_ooxml_patch_request(std::string_view text);

}  // namespace tarnwick::patch
