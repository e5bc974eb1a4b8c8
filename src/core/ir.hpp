// The document IR: the one in-memory model between the readers (DOCX, PPTX,
// CSV, XLSX tables, PDF, Markdown) and the writers (IR JSON, Markdown,
// DoclingDocument, OOXML packages).
//
// A plain tree of records, lists, optionals and tagged unions with value
// semantics. It owns every string it holds (valid UTF-8, guaranteed by the
// builder), refers to nothing outside itself and is freed as a whole. Field
// order is declaration order, which every writer follows.
//
// Builders keep these invariants: only the content field of `kind` is filled
// (`pdf` is present exactly for kind Pdf); office-reader tables are
// rectangular with synthetic "ColN" headers; order is source order. Writers
// rely on none of the table invariants: a row is written with the cells it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarnwick::core {

// Which content field carries the document. CSV input is of kind Xlsx.
enum class IrKind : std::uint8_t { Xlsx = 0, Docx = 1, Pptx = 2, Pdf = 3 };

// A string-to-string map with unique keys. Ordered, so that every writer's
// output is the same from run to run.
using IrPropertyMap = std::map<std::string, std::string>;

// Document properties; a later insertion of a key replaces the earlier value.
struct IrProperties {
  IrPropertyMap core;    // core-properties part (or the builder's own keys)
  IrPropertyMap app;     // extended (application) properties part
  IrPropertyMap custom;  // custom properties, by property name
};

// A link, as an inline or as a sheet hyperlink. An empty display is valid:
// writers then show the target.
struct IrHyperlink {
  std::string display;
  std::string target;                 // after relationship resolution, if any
  std::optional<std::string> rel_id;  // absent when not from a relationship
};

// An IrHyperlink kept out of line, so that an inline, almost always plain
// text, costs no more than its string. Copies are deep, like the link's own;
// a moved-from box is empty and may only be assigned to or destroyed.
class IrHyperlinkBox {
 public:
  // Implicit, so that a link is used wherever an inline is expected.
  IrHyperlinkBox(IrHyperlink link) : link_(std::make_unique<IrHyperlink>(std::move(link))) {}
  IrHyperlinkBox(const IrHyperlinkBox& other)
      : link_(other.link_ ? std::make_unique<IrHyperlink>(*other.link_) : nullptr) {}
  IrHyperlinkBox(IrHyperlinkBox&&) noexcept = default;
  IrHyperlinkBox& operator=(const IrHyperlinkBox& other) {
    if (this != &other) link_ = other.link_ ? std::make_unique<IrHyperlink>(*other.link_) : nullptr;
    return *this;
  }
  IrHyperlinkBox& operator=(IrHyperlinkBox&&) noexcept = default;
  ~IrHyperlinkBox() = default;

  IrHyperlink& operator*() { return *link_; }
  const IrHyperlink& operator*() const { return *link_; }
  IrHyperlink* operator->() { return link_.get(); }
  const IrHyperlink* operator->() const { return link_.get(); }

 private:
  std::unique_ptr<IrHyperlink> link_;
};

// Inline content: index 0 is `Text` (a literal string, no markup inside),
// index 1 is `Link`.
using IrInline = std::variant<std::string, IrHyperlinkBox>;

// One paragraph; an empty list is a valid empty paragraph.
struct IrParagraph {
  std::vector<IrInline> inlines;
};

// One table cell: zero or more paragraphs.
struct IrCell {
  std::vector<IrParagraph> content;
};

struct IrTable {
  std::optional<std::string> caption;
  std::vector<std::string> headers;
  std::vector<std::vector<IrCell>> rows;  // top to bottom, cells left to right
  bool synthetic_headers = false;         // headers came from default_column_names
};

// A thematic break; carries no data.
struct IrSeparator {
  friend bool operator==(const IrSeparator&, const IrSeparator&) = default;
};

// Block content: index 0 `Paragraph`, 1 `Table`, 2 `Separator`.
using IrBlock = std::variant<IrParagraph, IrTable, IrSeparator>;

struct IrComment {
  std::string id;
  std::string author;
  std::string text;
};

struct IrFormula {
  std::string cell_ref;  // A1-style: column letters then 1-based row
  std::string formula;   // with or without a leading "=" (the builder's choice)
};

struct IrSheet {
  std::string name;
  std::vector<IrTable> tables;
  std::vector<IrFormula> formulas;
  std::vector<IrHyperlink> hyperlinks;
};

struct IrSlide {
  std::uint64_t number = 0;  // 1-based position in the presentation's slide list
  std::optional<std::string> title;
  std::vector<IrBlock> blocks;  // the title paragraph stays among them
  // Absent when the reader produced no notes; an empty list is different
  // (it writes "[]" in the IR JSON).
  std::optional<std::vector<IrParagraph>> notes;
  std::vector<IrComment> comments;
};

// A named part of a word-processing document: "body", "header1", "footnotes", ...
struct IrSection {
  std::string name;
  std::vector<IrBlock> blocks;
  std::vector<IrComment> comments;
};

enum class PdfClassification : std::uint8_t {
  TextBased = 0,
  Scanned = 1,
  ImageBased = 2,
  Mixed = 3,
};

struct PdfDiagnostics {
  PdfClassification classification = PdfClassification::TextBased;
  float confidence = 0.0f;  // written as null when not finite
  std::uint64_t page_count = 0;
  std::vector<std::uint64_t> pages_needing_ocr;  // 1-based page numbers
  bool has_encoding_issues = false;
};

struct IrPdfPage {
  std::uint64_t number = 0;
  std::string markdown;
};

struct IrPdf {
  std::vector<IrPdfPage> pages;
  PdfDiagnostics diagnostics;
};

struct DocumentIr {
  IrKind kind = IrKind::Docx;
  std::optional<IrProperties> properties;
  std::vector<IrSheet> sheets;      // kind Xlsx
  std::vector<IrSlide> slides;      // kind Pptx
  std::vector<IrSection> sections;  // kind Docx
  std::optional<IrPdf> pdf;         // kind Pdf
};

// Header names for a table without a header row: "Col1", "Col2", ... `count`
// of them; 0 gives an empty list.
std::vector<std::string> default_column_names(std::size_t count);

// The variant names used in JSON: "Xlsx", "Docx", "Pptx", "Pdf".
const char* ir_kind_name(IrKind kind);
// "TextBased", "Scanned", "ImageBased", "Mixed".
const char* pdf_classification_name(PdfClassification c);

// The outline of any CSV input when only an outline is asked for: kind Xlsx,
// one empty sheet "Sheet1", no properties. Looks at no input; cannot fail.
DocumentIr csv_placeholder_document();

}  // namespace tarnwick::core
