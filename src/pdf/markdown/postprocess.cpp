#include "pdf/markdown/postprocess.hpp"

#include <algorithm>
#include <vector>

#include "pdf/markdown/chars.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::markdown {

namespace {

// The letters a spaced hyphen may stand between: ASCII letters and the
// accented letters of Western European languages.
bool is_hyphen_letter(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  static constexpr std::u32string_view kAccented =
      U"áàâãéèêíïóôõöúçñÁÀÂÃÉÈÊÍÏÓÔÕÖÚÇÑ";
  return kAccented.find(c) != std::u32string_view::npos;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    std::string_view line = text.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = lf + 1;
  }
  return lines;
}

bool is_rule_line(std::string_view line) { return trim(line) == "---"; }
bool is_blank_line(std::string_view line) { return trim(line).empty(); }

// A row of a pipe table. Its cells are document text: the running-text
// repairs leave them as they are.
bool is_table_row(std::string_view line) { return starts_with(trim_start(line), "|"); }

// `repair` applied to every line that is not a table row; the repairs work
// within one line, so a line at a time gives the same result.
template <typename Repair>
std::string outside_table_rows(std::string_view text, Repair repair) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    std::string_view line = text.substr(pos, end - pos);
    if (is_table_row(line)) {
      out.append(line);
    } else {
      out += repair(line);
    }
    pos = end;
  }
  return out;
}

// Characters that end a web address outright. A "|" never stands in an
// address; in a table row it is the bar between two cells.
bool url_stop(char32_t c) {
  return is_space_char(c) || c == '<' || c == '>' || c == ')' || c == ']' || c == '|';
}

// The end of the address whose scheme starts at `start`, or npos.
std::size_t match_url(std::string_view text, std::size_t start) {
  std::size_t body;
  if (text.compare(start, 7, "http://") == 0) {
    body = start + 7;
  } else if (text.compare(start, 8, "https://") == 0) {
    body = start + 8;
  } else {
    return std::string_view::npos;
  }
  // Greedy run of address characters, then back off to the last one that
  // may end an address (not ".", "," or ";"), keeping at least two.
  std::size_t end = std::string_view::npos;
  std::size_t count = 0;
  std::size_t i = body;
  while (i < text.size()) {
    std::size_t len = 0;
    char32_t c = text::utf8_at(text, i, len);
    if (url_stop(c)) break;
    // An escaped bar inside a table cell ends the address before its backslash.
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '|') break;
    ++count;
    if (count >= 2 && c != '.' && c != ',' && c != ';') end = i + len;
    i += len;
  }
  return end;
}

}  // namespace

namespace {

std::string replace_dot_leaders_in(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // The text up to the next dot is copied whole.
    const std::size_t dot = std::min(text.find('.', i), text.size());
    out.append(text.substr(i, dot - i));
    i = dot;
    if (i == text.size()) break;
    std::size_t j = i;
    while (j < text.size() && text[j] == '.') ++j;
    if (j - i >= 4) {
      out += " ... ";
    } else {
      out.append(text.substr(i, j - i));
    }
    i = j;
  }
  return out;
}

std::string join_spaced_hyphens_in(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Characters in turn; the text between two joins is copied whole. Only a
  // character right before " - " can join: the ASCII characters before the
  // next one are stepped over without decoding.
  std::size_t i = 0, from = 0;
  std::size_t dash = text.find(" - ");
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      if (dash != std::string_view::npos && dash < i + 1) dash = text.find(" - ", i + 1);
      const std::size_t stop = dash == std::string_view::npos ? text.size() : dash - 1;
      if (i < stop) {
        while (i < stop && static_cast<unsigned char>(text[i]) < 0x80) ++i;
        continue;
      }
    }
    std::size_t len = 0;
    const char32_t c = text::utf8_at(text, i, len);
    const std::size_t after = i + len;
    if (after + 3 < text.size() && text[after] == ' ' && text[after + 1] == '-' &&
        text[after + 2] == ' ' && is_hyphen_letter(c)) {
      std::size_t len2 = 0;
      const char32_t d = text::utf8_at(text, after + 3, len2);
      if (is_hyphen_letter(d)) {
        out.append(text.substr(from, after - from));
        out.push_back('-');
        out.append(text.substr(after + 3, len2));
        i = after + 3 + len2;
        from = i;
        continue;
      }
    }
    i = after;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

std::string replace_dot_leaders(std::string_view text) {
  return outside_table_rows(text, replace_dot_leaders_in);
}

std::string join_spaced_hyphens(std::string_view text) {
  return outside_table_rows(text, join_spaced_hyphens_in);
}

bool is_page_number_line(std::string_view line) {
  std::string_view t = trim(line);
  if (t.empty()) return false;
  if (t.size() < 5 && all_ascii_digits(t)) return true;
  if (lower_starts_with(t, "page")) {
    std::string low = lower(t);
    std::string_view rest = trim(std::string_view(low).substr(4));
    if (rest.empty() || rest == "of" || starts_with(rest, "of ") ||
        (rest[0] >= '0' && rest[0] <= '9')) {
      return true;
    }
    bool all = true;
    for (std::string_view w : split_words(rest)) {
      if (w != "of" && !all_ascii_digits(w)) all = false;
    }
    if (all) return true;
  }
  std::size_t of = t.find(" of ");
  if (of != std::string_view::npos) {
    std::string_view before = trim(t.substr(0, of));
    std::string_view after = trim(t.substr(of + 4));
    if (all_ascii_digits(before) && all_ascii_digits(after)) return true;
  }
  if (t.size() > 2 && t.front() == '-' && t.back() == '-') {
    if (all_ascii_digits(trim(t.substr(1, t.size() - 2)))) return true;
  }
  return false;
}

std::string remove_page_number_lines(std::string_view text) {
  std::vector<std::string_view> lines = split_lines(text);
  std::string out;
  out.reserve(text.size());
  bool first = true;
  const std::size_t n = lines.size();
  for (std::size_t i = 0; i < n; ++i) {
    bool drop = false;
    if (is_page_number_line(lines[i])) {
      bool next_rule = i + 1 < n && is_rule_line(lines[i + 1]);
      bool rule_after_blank = i + 2 < n && is_blank_line(lines[i + 1]) && is_rule_line(lines[i + 2]);
      bool above = i == 0 || is_blank_line(lines[i - 1]) || is_rule_line(lines[i - 1]);
      bool below = i + 1 == n || is_blank_line(lines[i + 1]);
      drop = next_rule || rule_after_blank || (above && below);
    }
    if (drop) continue;
    if (!first) out.push_back('\n');
    out.append(lines[i]);
    first = false;
  }
  return out;
}

std::string link_bare_urls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t open = 0;   // "[" before the scan position
  std::size_t close = 0;  // "]" before the scan position
  std::size_t i = 0;
  while (i < text.size()) {
    char ch = text[i];
    if (ch == 'h') {
      std::size_t end = match_url(text, i);
      if (end != std::string_view::npos) {
        std::string_view url = text.substr(i, end - i);
        bool target = i >= 2 && text.compare(i - 2, 2, "](") == 0;
        if (target || open > close) {
          out.append(url);
        } else {
          out.push_back('[');
          out.append(url);
          out += "](";
          out.append(url);
          out.push_back(')');
        }
        for (char u : url) {
          open += u == '[';
          close += u == ']';
        }
        i = end;
        continue;
      }
    }
    // Up to the next "http" nothing starts a URL: copied whole, its
    // brackets counted ("h" alone is too common in prose to stop at).
    const std::size_t next = std::min(text.find("http", i + 1), text.size());
    const std::string_view plain = text.substr(i, next - i);
    open += static_cast<std::size_t>(std::count(plain.begin(), plain.end(), '['));
    close += static_cast<std::size_t>(std::count(plain.begin(), plain.end(), ']'));
    out.append(plain);
    i = next;
  }
  return out;
}

std::string collapse_space_runs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    std::size_t lf = text.find('\n', pos);
    std::string_view piece = text.substr(pos, lf == std::string_view::npos ? text.npos : lf - pos);
    std::string_view rest = trim_start(piece);
    out.append(piece.substr(0, piece.size() - rest.size()));
    // Runs of spaces become one; the text between them is copied whole.
    for (std::size_t k = 0; k < rest.size();) {
      const std::size_t two = rest.find("  ", k);
      if (two == std::string_view::npos) {
        out.append(rest.substr(k));
        break;
      }
      out.append(rest.substr(k, two + 1 - k));
      k = two + 1;
      while (k < rest.size() && rest[k] == ' ') ++k;
    }
    if (lf == std::string_view::npos) break;
    out.push_back('\n');
    pos = lf + 1;
  }
  return out;
}

std::string collapse_blank_line_runs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') {
      if (++run <= 2) out.push_back('\n');
      ++i;
      continue;
    }
    // A line's text is copied whole.
    run = 0;
    const std::size_t lf = std::min(text.find('\n', i), text.size());
    out.append(text.substr(i, lf - i));
    i = lf;
  }
  return out;
}

std::string postprocess_markdown(std::string text, const MarkdownOptions& options) {
  text = replace_dot_leaders(text);
  if (options.join_spaced_hyphens) text = join_spaced_hyphens(text);
  if (options.remove_page_numbers) text = remove_page_number_lines(text);
  if (options.link_urls) text = link_bare_urls(text);
  text = collapse_space_runs(text);
  text = collapse_blank_line_runs(text);
  // Trimmed in place: the text may be megabytes.
  const std::string_view kept = trim(text);
  const std::size_t start = static_cast<std::size_t>(kept.data() - text.data());
  text.erase(start + kept.size());
  text.erase(0, start);
  text.push_back('\n');
  return text;
}

}  // namespace tarnwick::pdf::markdown
