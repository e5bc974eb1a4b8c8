// Lists: which lines open a list item (by a marker, a bullet glyph, a dash
// or a tag), how the item's marker is written, and which lines below carry
// the open item on rather than starting a paragraph.
#include "pdf/markdown/block_rules.hpp"

#include <algorithm>

namespace tarnwick::pdf::markdown::blocks {

namespace {

// An item labelled by a letter or a roman numeral ("(a) ", "(iv) ",
// "a) "), by a number in brackets ("[12] ", "(12) "), or by "a. " before
// a capitalised text: its label is no Markdown list marker, so the item
// needs one. (A small letter and a full stop before a small word are as
// often an abbreviation's end; a capital and a full stop, a name's
// initial.)
bool lettered_label(std::string_view plain) {
  if (bracketed_number(plain) > 0 || bracketed_letters(plain) > 0) return true;
  const auto ascii_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // "a) " before any text: a bracket closes no word.
  if (plain.size() > 3 && ascii_letter(plain[0]) && plain[1] == ')' && plain[2] == ' ') {
    return !trim_start(plain.substr(2)).empty();
  }
  if (!(plain.size() > 3 && plain[0] >= 'a' && plain[0] <= 'z' && plain[1] == '.' &&
        plain[2] == ' ')) {
    return false;
  }
  const char32_t next = first_char(trim_start(plain.substr(2)));
  return is_upper(next) || is_ascii_digit(next);
}

// The marker of a list's first item: "1.", "1)", "a.", "a)", "A.", "A)",
// "(1)", "(a)" or "(A)", followed by white space.
bool first_item_marker(std::string_view plain) {
  plain = trim(plain);
  auto first = [](char c) { return c == '1' || c == 'a' || c == 'A'; };
  std::size_t end = 0;
  if (plain.size() >= 3 && plain[0] == '(' && first(plain[1]) && plain[2] == ')') {
    end = 3;
  } else if (plain.size() >= 2 && first(plain[0]) && (plain[1] == '.' || plain[1] == ')')) {
    end = 2;
  } else {
    return false;
  }
  return plain.size() > end && (plain[end] == ' ' || plain[end] == '\t');
}

// `formatted` with the label that opens `plain` (its first word) moved out
// of the emphasis that opens it: "**1. Scope.** Text" gives "1. **Scope.**
// Text", "**1.** Text" gives "1. Text". Unchanged when no emphasis opens it
// before the label.
std::string marker_before_emphasis(const std::string& formatted, std::string_view plain) {
  const std::string_view label = first_word(plain);
  std::string_view s = formatted;
  std::string_view marks;
  if (starts_with(s, "**")) {
    marks = "**";
  } else if (starts_with(s, "*")) {
    marks = "*";
  }
  if (marks.empty() || label.empty() || !starts_with(s.substr(marks.size()), label)) {
    return formatted;
  }
  std::string_view rest = s.substr(marks.size() + label.size());
  if (starts_with(rest, marks)) {
    return std::string(label) + " " + std::string(trim_start(rest.substr(marks.size())));
  }
  rest = trim_start(rest);
  if (rest.empty()) return formatted;
  return std::string(label) + " " + std::string(marks) + std::string(rest);
}

// A marker glyph that decodes to a letter, a private code or the
// replacement character: a symbol font's bullet read through a broken map,
// which says nothing as text. Any other glyph stays, as it may show a
// state (a ticked box).
bool misread_bullet(std::string_view glyph) {
  if (visible_char_count(glyph) != 1) return false;
  const char32_t g = first_char(glyph);
  return is_letter(g) || is_private_use(g) || g == 0xFFFD;
}

// A number's marker set close against the item's text ("10.They
// begged"): Markdown reads a list's marker only before a space.
std::string spaced_marker(const std::string& formatted) {
  std::size_t digits = 0;
  while (digits < formatted.size() && digits < 4 && is_ascii_digit(formatted[digits])) ++digits;
  if (digits == 0 || digits > 3 || digits + 1 >= formatted.size() ||
      (formatted[digits] != '.' && formatted[digits] != ')')) {
    return formatted;
  }
  if (!is_upper(first_char(std::string_view(formatted).substr(digits + 1)))) return formatted;
  return formatted.substr(0, digits + 1) + " " + formatted.substr(digits + 1);
}

}  // namespace

bool starts_with_bullet(std::string_view text) {
  return starts_with(text, "- ") || starts_with(text, "* ") || !leading_bullet(text).empty();
}

// The line just written opens a list item: the item's next lines are
// measured against it.
void BlockRules::open_list_item() {
  e.list_open = true;
  list_x = x;
  list_pitch = 0.0f;
  list_plain = plain;
  list_last = i;
  list_first = i;
  list_left = x;
  list_bulleted = !leading_bullet(plain).empty() || !dash_lead.empty() || dash_marker ||
                  marker_glyph;
}

// Lists: a tagged list item without its own marker.
bool BlockRules::write_tagged_list_item() {
  if (!(role && role->is(StructRole::Kind::LI) && !is_list_item(plain) && !e.list_open)) {
    return false;
  }
  e.close_paragraph();
  out += "- ";
  out += formatted;
  out += "\n";
  open_list_item();
  return true;
}

// Lists: a list item. A number or letter that opens a line of a paragraph
// whose line above wrapped into it (after no colon), set on the margin
// the paragraph's lines run on, is its text running on: a date, a
// figure, an initial, not a list marker. A marker hung out left of that
// margin, or set in from it, opens an item, and so does the marker of a
// list's first item.
bool BlockRules::write_list_item() {
  const TextLine& line = *cur;
  auto runs_on_paragraph = [&] {
    return e.paragraph_open && prev_text + 1 == i && !marker_glyph && !dash_marker &&
           !starts_with_bullet(plain) && !first_item_marker(plain) &&
           same_block(lines[prev_text], line, a.para_gap) &&
           std::fabs(left_edge(line) - lines.edge(i).margin) <= 2.0f &&
           !ends_with(prev_plain, ":") &&
           wraps_into(lines[prev_text], line, lines.edge(i).right, body);
  };
  if (!(options.detect_lists &&
        (is_list_item(plain) || marker_glyph || dash_marker || !dash_lead.empty()) &&
        !runs_on_paragraph() && !marker_runs_on_item())) {
    return false;
  }
  // A numbered sub-item ("2.1 Public Employee...") under a numbered item
  // of the page ("3. CLOSED SESSION"), past that item's paragraphs. A
  // section number among section numbers (a contents list) is none.
  const bool section = opens_with_section_number(plain);
  const bool sub_item = section && numbered_item_above && !is_toc_line(plain);
  if (!sub_item) {
    numbered_item_above = !section && is_list_item(plain) && is_ascii_digit(first_char(plain));
  }
  e.end_quote_and_paragraph();
  std::string item = formatted;
  // The bullet (or the dash hung before the item) gives way to the
  // Markdown marker; a check mark stays, as it may show a state.
  std::string_view bullet = leading_bullet(plain);
  if (dash_marker) {
    bullet = trim(line.items[0].text);
  } else if (!dash_lead.empty()) {
    bullet = dash_lead;
  } else if (marker_glyph && misread_bullet(trim(line.items[0].text))) {
    // A symbol font's bullet, whatever character it decodes to.
    bullet = trim(line.items[0].text);
  }
  if (!bullet.empty() && !is_check_mark(bullet)) {
    std::string_view s = formatted;
    std::string_view prefix;
    if (starts_with(s, "**") && starts_with(s.substr(2), bullet)) {
      prefix = "**";
    } else if (starts_with(s, "*") && starts_with(s.substr(1), bullet)) {
      prefix = "*";
    }
    if (starts_with(s.substr(prefix.size()), bullet)) {
      std::string_view rest = s.substr(prefix.size() + bullet.size());
      // The emphasis held the bullet alone: it goes with it.
      if (!prefix.empty() && starts_with(rest, prefix)) {
        rest = rest.substr(prefix.size());
        prefix = {};
      }
      item = "- " + std::string(prefix) + std::string(trim_start(rest));
    }
  }
  // A number or letter set in the bold (italic) of the item's lead-in
  // ("**1. Scope.** The rules...") goes before the emphasis, where Markdown
  // reads a list's marker.
  if (item == formatted && bullet.empty() && is_list_item(plain)) {
    item = marker_before_emphasis(formatted, plain);
  }
  // The glyph stays: it may be a checkbox whose state it shows. A letter
  // or a bracketed label keeps its place too, under a Markdown marker.
  if (item == formatted && (!is_list_item(plain) || is_check_mark(leading_bullet(plain)) ||
                            lettered_label(plain) || sub_item)) {
    item = "- " + formatted;
  } else if (item != formatted && (lettered_label(plain) || sub_item)) {
    item = "- " + item;
  } else if (item == formatted) {
    item = spaced_marker(formatted);
  }
  out += item;
  out += "\n";
  e.quote_open = false;
  open_list_item();
  return true;
}

// Lists: an item of a numbered run (an agenda's items, set in bold like
// headings), or one numbered by a dropped numeral, is an item before any
// heading test.
bool BlockRules::write_numbered_run_item() {
  if (!dropped_number && !(i >= page_first && i - page_first < page_numbered_run.size() &&
                           page_numbered_run[i - page_first])) {
    return false;
  }
  return write_list_item();
}

// Lists: a bullet set as a line of its own, in a size or on a baseline of
// its own beside its item's text, which the next line holds: nothing is
// written for it, and the next line opens an item.
bool BlockRules::skip_lone_bullet() {
  const TextLine& line = *cur;
  if (line.items.size() != 1 || i + 1 >= lines.size() || visible_char_count(plain) != 1) {
    return false;
  }
  // A bullet glyph, as it would lead an item's text.
  if (leading_bullet(plain + " x").empty()) return false;
  const TextLine& next = lines[i + 1];
  if (next.page != line.page || next.items.empty()) return false;
  const auto& mark = line.items[0];
  const auto& text = next.items[0];
  const float reach = std::max(mark.font_size, text.font_size);
  const float gap = text.x - (mark.x + std::max(mark.width, 0.0f));
  if (!(std::fabs(line.y - next.y) < reach && gap >= 0.0f && gap <= 3.0f * reach)) return false;
  bullet_above = true;
  return true;
}

// Lists: inside an open item, a number in brackets or a letter that opens
// a line the item's wrapped line above ran into, on that line's margin,
// carries the item's sentence on ("such that (1) r starts at v"): no item
// of its own.
bool BlockRules::marker_runs_on_item() const {
  const TextLine& line = *cur;
  const char32_t c = first_char(plain);
  return e.list_open && list_last + 1 == i && list_last != list_first && !line.items.empty() &&
         !marker_glyph && !dash_marker && is_list_item(plain) &&
         (c == '(' || c == '[' || (is_letter(c) && plain.size() > 1 && plain[1] == ')')) &&
         !ends_with_any(list_plain, ".:;!?") &&
         std::fabs(left_edge(line) - left_edge(lines[list_last])) <= 2.0f &&
         same_block(lines[list_last], line, a.para_gap) &&
         wraps_into(lines[list_last], line, lines.edge(i).right, body);
}

// Lists: the next line of an open list item; below a paragraph gap the
// text is a paragraph of its own, not the item's next line. So is a line
// set clearly lower than the item's own lines follow each other. An item
// set as a paragraph, its first line indented, runs on at the margin
// left of its marker: a line there by up to twice the body size that
// carries on a phrase the item's line left open (ending with a comma or
// a joining word), or that the item's line, ending no sentence, wrapped
// into at the block's edge, continues it too, and so do the lines after
// it at that margin; a line indented again opens the next paragraph.
bool BlockRules::continue_list_item() {
  const TextLine& line = *cur;
  const bool ran_left = list_left < list_x - 5.0f;
  auto runs_on_left = [&] {
    return ran_left ? std::fabs(x - list_left) < 5.0f
                    : x < list_x - 5.0f && list_x - 2.0f * body <= x &&
                          (ends_mid_phrase(list_plain) ||
                           (list_last + 1 == i && !ends_with_any(list_plain, ".:;!?") &&
                            same_block(lines[list_last], line, a.para_gap) &&
                            wraps_into(lines[list_last], line, lines.edge(i).right, body)));
  };
  note = opens_with_note_mark(line);
  // A bulleted item's text hangs right of its bullet, and so do its
  // wrapped lines: a line back at the bullet, after the item's line ended
  // its sentence or stopped short of the block's edge (an item of a few
  // words), opens a paragraph of its own.
  const bool back_at_bullet =
      list_bulleted && !ran_left && std::fabs(x - list_x) < 2.0f && !is_lower(first_char(plain)) &&
      (ends_closed(list_plain) ||
       !(list_last + 1 == i && wraps_into(lines[list_last], line, lines.edge(i).right, body)));
  // An item left open at the foot of a column goes on at the head of the
  // next, its lines there set as far right of where they stood.
  const bool next_column = e.list_open && list_last + 1 == i && !line.items.empty() &&
                           runs_on_into_next_column(lines[list_last], list_plain,
                                                    lines.edge(list_last), line, plain,
                                                    a.para_gap, body);
  // An item that is a bold title alone ("2. PUBLIC COMMENT"), stopping
  // short of the block's edge, heads the plain paragraph under it, set in
  // another size, rather than running on into it.
  const bool under_lead_in =
      list_last + 1 == i && !all_bold && line_all_bold(lines[list_last]) &&
      size_key(line_size(lines[list_last], body)) != size_key(size) &&
      !wraps_into(lines[list_last], line, lines.edge(i).right, body);
  if (under_lead_in) return false;
  const float shift = next_column ? x - left_edge(lines[list_last]) : 0.0f;
  list_x += shift;
  list_left += shift;
  if (!(e.list_open && !line.items.empty() && !note && !back_at_bullet &&
        ((!ran_left && list_x - kLayout.list_indent_slack <= x) || runs_on_left()) &&
        x <= list_x + kLayout.list_reach && dy < kLayout.list_gap_sizes * body && dy <= line_gap() &&
        !(list_pitch > 0.0f && dy > kLayout.list_pitch_ratio * list_pitch) &&
        (!is_list_item(plain) || marker_runs_on_item()) && plain.find("....") == std::string::npos &&
        ellipsis_runs(plain) <= 1)) {
    list_x -= shift;
    list_left -= shift;
    return false;
  }
  list_pitch = next_column ? 0.0f : dy;
  list_plain = plain;
  list_last = i;
  if (x < list_x - 5.0f) list_left = x;
  if (!out.empty() && out.back() == '\n') {
    out.pop_back();
    join_running_line(out, formatted);
  } else {
    out += formatted;
  }
  out += "\n";
  return true;
}

}  // namespace tarnwick::pdf::markdown::blocks
