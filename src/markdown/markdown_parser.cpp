/*
 * Builds the document model from Markdown text. The kind and reading options come from a marker
 * comment on the first line or, failing that, from the first heading that names a kind. The body
 * is then cut into chunks at its headings, and each chunk goes to the reader for a sheet, section,
 * slide or page, which walks its lines and hands tables, formulas, comments and inline text to the
 * line readers. Document properties are gathered last, in a separate pass over the whole body.
 * Lines and headings that fit nothing are mostly dropped, so the one error is an unknown kind.
 */
#include "markdown/markdown_parser.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "markdown/dialect_patterns.hpp"
#include "markdown/line_readers.hpp"
#include "markdown/line_text.hpp"

namespace tarnwick::markdown {

namespace {

using core::IrBlock;
using core::IrKind;
using Lines = std::span<const std::string_view>;

// The defaults are what a document without a marker comment gets, apart from kind and body. body
// is a view, so the Markdown text must outlive this object.
struct Settings {
  IrKind kind = IrKind::Docx;
  bool human = false;
  bool first_row_as_header = true;
  std::string_view body;
};

// A plain ASCII decimal number that fits in 64 bits.
std::optional<std::uint64_t> parse_u64(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : digits) {
    // The heading patterns accept any Unicode decimal digit, so a matched number can still be
    // refused here.
    if (c < '0' || c > '9') return std::nullopt;
    auto d = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before it can happen. With v = 1844674407370955161, the digit 5 gives a
    // limit equal to v and passes as the largest 64-bit value, while 6 lowers the limit by one and
    // is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<IrKind> kind_from_name(std::string_view v) {
  if (v == "xlsx") return IrKind::Xlsx;
  if (v == "docx") return IrKind::Docx;
  if (v == "pptx") return IrKind::Pptx;
  if (v == "pdf") return IrKind::Pdf;
  return std::nullopt;
}

std::optional<Settings> settings_from_frontmatter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t nl = text.find('\n');
  std::string_view first = text.substr(0, nl);
  // The "\r" goes only when a "\n" followed it, the same rule as LineCursor has.
  if (nl != std::string_view::npos && !first.empty() && first.back() == '\r') first.remove_suffix(1);
  std::optional<std::string_view> group = match_frontmatter(first);
  if (!group) return std::nullopt;

  std::map<std::string_view, std::string_view> pairs;
  std::string_view rest = *group;
  while (true) {
    rest = rest.substr(space_run(rest));
    if (rest.empty()) break;
    std::size_t i = 0;
    while (i < rest.size()) {
      std::size_t len = 0;
      if (is_space(decode_utf8(rest, i, len))) break;
      i += len;
    }
    std::string_view token = rest.substr(0, i);
    rest = rest.substr(i);
    // The cut is at the first "=", so a value may itself contain "=". A token without one is
    // skipped, and a repeated key keeps its last value.
    std::size_t eq = token.find('=');
    if (eq == std::string_view::npos) continue;
    pairs[token.substr(0, eq)] = token.substr(eq + 1);
  }

  auto kind_it = pairs.find("kind");
  // A marker without a known kind gives no settings at all, so its other options are lost too and
  // the caller turns to the headings.
  if (kind_it == pairs.end()) return std::nullopt;
  std::optional<IrKind> kind = kind_from_name(kind_it->second);
  if (!kind) return std::nullopt;
  Settings s;
  s.kind = *kind;
  auto profile = pairs.find("profile");
  s.human = profile != pairs.end() && profile->second == "human";
  auto frh = pairs.find("first_row_as_header");
  // A missing key means true; a value other than exactly "true" means false.
  s.first_row_as_header = frh == pairs.end() || frh->second == "true";

  // The search starts after the four bytes of "<!--" so that the opening dashes can't count as
  // part of the "-->". The match above ensures that one is found. Text after the marker on the
  // same line stays in the body.
  std::string_view body = text.substr(text.find("-->", 4) + 3);
  // At most two newlines go: the one ending the marker line and one blank line.
  for (int k = 0; k < 2 && !body.empty() && body.front() == '\n'; ++k) body.remove_prefix(1);
  s.body = body;
  return s;
}

std::optional<Settings> settings_from_headings(std::string_view text) {
  LineCursor cur(text);
  std::string_view line;
  std::size_t start = 0;
  std::size_t next = 0;
  // The first line with one of these prefixes decides the kind for the whole document. The body is
  // the full text, since there is no marker to cut off and text before the first heading may hold
  // properties.
  while (cur.next(line, start, next)) {
    std::optional<IrKind> kind;
    if (starts_with(line, "## Sheet:")) kind = IrKind::Xlsx;
    else if (starts_with(line, "## Section:")) kind = IrKind::Docx;
    else if (starts_with(line, "## Slide ")) kind = IrKind::Pptx;
    else if (starts_with(line, "## Page:")) kind = IrKind::Pdf;
    if (kind) {
      Settings s;
      s.kind = *kind;
      s.body = text;
      return s;
    }
  }
  return std::nullopt;
}

bool is_table_start(std::string_view line) {
  // A "### " line counts even with no pipe line after it and then becomes a table with just a
  // caption. Headings with a meaning of their own must therefore be tested before this.
  return (line.size() >= 4 && starts_with(line, "### ")) || (!line.empty() && line[0] == '|');
}

// One block line at lines[i]; gives the index of the next unread line.
std::size_t read_block_line(Lines lines, std::size_t i, bool first_row_as_header,
                            std::vector<IrBlock>& blocks) {
  std::string_view line = lines[i];
  // Each path returns an index greater than i, which the callers' loops rely on to end.
  if (line.empty()) return i + 1;
  if (line == "---") {
    blocks.emplace_back(core::IrSeparator{});
    return i + 1;
  }
  if (is_table_start(line)) {
    TableBlock t = parse_table_block(lines.subspan(i), first_row_as_header);
    blocks.emplace_back(std::move(t.table));
    return i + t.consumed;
  }
  blocks.emplace_back(core::IrParagraph{parse_inlines(line)});
  return i + 1;
}

core::IrSheet read_sheet(std::string_view name, std::string_view body, const Settings& s) {
  core::IrSheet sheet;
  sheet.name = std::string(name);
  std::vector<std::string_view> lines = split_lines(body);
  Lines all(lines);
  std::size_t i = 0;
  while (i < lines.size()) {
    std::string_view line = lines[i];
    if (line.empty()) {
      ++i;
    } else if (line == "### Formulas") {
      // This branch comes before the table test, which would take the heading for a caption. The
      // block runs to the first empty line, and lines in it that are not formulas are dropped.
      for (++i; i < lines.size() && !lines[i].empty(); ++i) {
        if (auto f = parse_formula_line(lines[i], s.human)) sheet.formulas.push_back(std::move(*f));
      }
    } else if (is_table_start(line)) {
      TableBlock t = parse_table_block(all.subspan(i), s.first_row_as_header);
      sheet.tables.push_back(std::move(t.table));
      i += t.consumed;
    } else {
      // Formula lines are also accepted outside a "### Formulas" block.
      if (auto f = parse_formula_line(line, s.human)) sheet.formulas.push_back(std::move(*f));
      ++i;
    }
  }
  return sheet;
}

core::IrSection read_section(std::string_view name, std::string_view body, const Settings& s) {
  core::IrSection section;
  section.name = std::string(name);
  std::vector<std::string_view> lines = split_lines(body);
  std::size_t i = 0;
  // The heading has to be caught here, before read_block_line could read it as a table caption. A
  // table can't run past it, since its rows must start with "|".
  while (i < lines.size() && lines[i] != "### Comments") {
    i = read_block_line(lines, i, s.first_row_as_header, section.blocks);
  }
  // i still points at the heading, which the loop skips. From here to the end of the section, only
  // comment lines are kept.
  for (; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i] == "### Comments") continue;
    if (auto c = parse_comment_line(lines[i])) section.comments.push_back(std::move(*c));
  }
  return section;
}

core::IrSlide read_slide(const SlideHeader& h, std::string_view body, const Settings& s) {
  core::IrSlide slide;
  // A number that does not fit in 64 bits, or has non-ASCII digits, becomes 0 and the slide is
  // kept.
  slide.number = parse_u64(h.number).value_or(0);
  if (h.title) slide.title = unescape_pipes(trim(*h.title));
  // Once a notes or comments heading is met, the slide does not go back to Blocks, though it can
  // switch between the other two.
  enum class Mode { Blocks, Notes, Comments } mode = Mode::Blocks;
  std::vector<std::string_view> lines = split_lines(body);
  std::size_t i = 0;
  while (i < lines.size()) {
    std::string_view line = lines[i];
    if (line == "### Notes") {
      // Creating the list at the heading keeps empty notes distinct from no notes and makes the
      // dereference in Notes mode valid.
      slide.notes.emplace();
      mode = Mode::Notes;
      ++i;
    } else if (line == "### Comments") {
      mode = Mode::Comments;
      ++i;
    } else if (mode == Mode::Blocks) {
      i = read_block_line(lines, i, s.first_row_as_header, slide.blocks);
    } else {
      ++i;
      if (line.empty() || (line.size() >= 4 && starts_with(line, "### "))) continue;
      if (mode == Mode::Notes) {
        slide.notes->push_back(core::IrParagraph{parse_inlines(line)});
      } else if (auto c = parse_comment_line(line)) {
        slide.comments.push_back(std::move(*c));
      }
    }
  }
  return slide;
}

// (heading line, trimmed body) pairs of `text`: every line that `is_heading`
// accepts starts a chunk running to the next such line; text before the first
// is dropped.
std::vector<std::pair<std::string_view, std::string_view>> chunks_at(
    std::string_view text, bool (*is_heading)(std::string_view)) {
  std::vector<std::pair<std::string_view, std::string_view>> chunks;
  LineCursor cur(text);
  std::string_view line;
  std::size_t start = 0;
  std::size_t next = 0;
  std::optional<std::string_view> heading;
  std::size_t body_start = 0;
  auto close_chunk = [&](std::size_t end) {
    // heading is empty until the first heading line, which is how the text before it gets dropped.
    if (heading) chunks.emplace_back(*heading, trim(text.substr(body_start, end - body_start)));
  };
  while (cur.next(line, start, next)) {
    if (!is_heading(line)) continue;
    // The open chunk must be closed before heading and body_start are overwritten. In "x\n##
    // A\nb\n## C\n" the second heading starts at 9 and the open body at 7, giving ("## A", "b");
    // the call after the loop adds ("## C", "").
    close_chunk(start);
    heading = line;
    body_start = next;
  }
  close_chunk(text.size());
  return chunks;
}

core::IrPdf read_pdf_pages(std::string_view body) {
  core::IrPdf pdf;
  // Only page headers split the text here, so other "## " lines remain part of the page they stand
  // in.
  for (const auto& [heading, text] : chunks_at(body, match_page_header)) {
    // 9 is the length of "## Page: ", which the pattern guarantees. A page whose number can't be
    // read is dropped.
    if (std::optional<std::uint64_t> number = parse_u64(heading.substr(9))) {
      pdf.pages.push_back({*number, std::string(text)});
    }
  }
  return pdf;
}

std::optional<core::IrProperties> read_properties(Lines lines, bool human) {
  std::map<std::string, std::string> map;
  if (human) {
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != "### Document Properties") ++i;
    // Steps past the heading. If it was not found, i is already at the end and the loop does not
    // run.
    for (++i; i < lines.size(); ++i) {
      std::string_view line = lines[i];
      if (starts_with(line, "## ") || line == "---") break;
      if (!starts_with(line, "- ")) continue;
      // The first ": " after the "- " ends the key, so "- title: A: B" gives the key "title" and
      // the value "A: B".
      std::size_t sep = line.find(": ", 2);
      if (sep == std::string_view::npos) continue;
      map[std::string(line.substr(2, sep - 2))] = unescape_pipes(line.substr(sep + 2));
    }
  } else {
    for (std::string_view line : lines) {
      // In the compact form, properties count only before the first "## " heading.
      if (starts_with(line, "## ")) break;
      if (line.size() < 12 || !starts_with(line, "properties: ")) continue;
      std::string_view rest = line.substr(12);
      std::size_t start = 0;
      while (true) {
        // Pairs are separated by "; ", so "a=1; b=2" gives two entries. A value can't contain that
        // separator, but a ";" without a space after it is kept.
        std::size_t sep = rest.find("; ", start);
        std::string_view piece =
            rest.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
        std::size_t eq = piece.find('=');
        if (eq != std::string_view::npos) {
          map[std::string(piece.substr(0, eq))] = unescape_pipes(piece.substr(eq + 1));
        }
        if (sep == std::string_view::npos) break;
        start = sep + 2;
      }
      // A line that gave no pair does not end the search; a later one may still supply the
      // properties.
      if (!map.empty()) break;
    }
  }
  if (map.empty()) return std::nullopt;
  core::IrProperties props;
  props.core = std::move(map);
  return props;
}

}  // namespace

std::string format_markdown_parse_error(const MarkdownParseError&) {
  return "cannot determine document kind from markdown content";
}

std::vector<std::pair<std::string_view, std::string_view>> split_heading_chunks(
    std::string_view text) {
  return chunks_at(text, [](std::string_view line) {
    return line.size() >= 3 && starts_with(line, "## ");
  });
}

Result<core::DocumentIr, MarkdownParseError> parse_markdown_document(std::string_view markdown) {
  std::optional<Settings> settings = settings_from_frontmatter(markdown);
  if (!settings) settings = settings_from_headings(markdown);
  if (!settings) return unexpected(MarkdownParseError{});
  const Settings& s = *settings;

  core::DocumentIr ir;
  ir.kind = s.kind;
  // Pages are split by the full page header pattern, while the other kinds are split at every "##
  // " line and each heading is then checked against its kind.
  if (s.kind == IrKind::Pdf) {
    ir.pdf = read_pdf_pages(s.body);
  } else {
    for (const auto& [heading, body] : split_heading_chunks(s.body)) {
      if (s.kind == IrKind::Xlsx) {
        if (starts_with(heading, "## Sheet: ")) {
          // 10 and, below, 12 are the lengths of the prefixes just tested, so the cut leaves the
          // name.
          ir.sheets.push_back(read_sheet(trim(heading.substr(10)), body, s));
        }
      } else if (s.kind == IrKind::Docx) {
        if (starts_with(heading, "## Section: ")) {
          ir.sections.push_back(read_section(trim(heading.substr(12)), body, s));
        }
      } else if (std::optional<SlideHeader> h = match_slide_header(heading)) {
        ir.slides.push_back(read_slide(*h, body, s));
      }
    }
  }
  // Reads the whole body again because the chunks leave out the text before the first heading,
  // where compact properties stand.
  std::vector<std::string_view> body_lines = split_lines(s.body);
  ir.properties = read_properties(body_lines, s.human);
  return ir;
}

}  // namespace tarnwick::markdown
