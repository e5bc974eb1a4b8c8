/*
 * Builds one-byte code maps from the encoding a font program carries itself. For Type 1, the clear
 * text is cut into tokens and a four-token window slides over them until it holds a complete
 * entry; for CFF, code and name pairs arrive ready made. Both paths look up each name's text with
 * glyph_name_text, skip names that have none, and return nothing rather than an empty map.
 */
#include "pdf/fonts/type1_encoding.hpp"

#include <cstdint>
#include <utility>

#include "pdf/fonts/face.hpp"
#include "pdf/fonts/glyph_names.hpp"

namespace tarnwick::pdf::fonts {

namespace {

bool is_ps_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

bool is_ps_delimiter(char c) {
  return c == '/' || c == '{' || c == '}' || c == '[' || c == ']' || c == '(' || c == ')' ||
         c == '<' || c == '>' || c == '%';
}

// PostScript tokens of the clear text: a name keeps its slash, a delimiter
// stands alone, a comment runs to the end of its line.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  std::optional<std::string_view> next() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (is_ps_space(c)) {
        ++pos_;
      } else if (c == '%') {
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
    if (pos_ >= text_.size()) return std::nullopt;
    std::size_t start = pos_++;
    // A slash is let through to start a name; in "/fi/fl" the second slash ends the first token
    // and opens the next.
    if (text_[start] != '/' && is_ps_delimiter(text_[start])) return text_.substr(start, 1);
    while (pos_ < text_.size() && !is_ps_space(text_[pos_]) && !is_ps_delimiter(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Plain decimal only: "12" gives 12, while "256", "0012" and "8#14" give nothing. The length limit
// keeps the sum below 1000.
std::optional<std::uint8_t> byte_code(std::string_view token) {
  if (token.empty() || token.size() > 3) return std::nullopt;
  unsigned v = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(v);
}

}  // namespace

std::optional<CodeMap> read_type1_encoding(std::string_view program) {
  // Without "eexec", find returns npos and substr keeps the whole program.
  std::string_view clear = program.substr(0, program.find("eexec"));
  std::size_t at = clear.find("/Encoding");
  if (at == std::string_view::npos) return std::nullopt;
  Tokens tokens(clear.substr(at + 9));
  auto first = tokens.next();
  if (!first || *first == "StandardEncoding") return std::nullopt;
  CodeMap map;
  map.code_width = 1;
  // "dup <code> /<name> put", repeated, until the array is defined.
  std::string_view window[4];
  while (auto t = tokens.next()) {
    if (*t == "def" || *t == "readonly") break;
    // Moving one token at a time passes over other code: at the put of "1 index exch /.notdef put"
    // the window starts with index, not dup, so nothing is stored.
    window[0] = window[1];
    window[1] = window[2];
    window[2] = window[3];
    window[3] = *t;
    if (window[0] != "dup" || window[3] != "put" || window[2].size() < 2 || window[2][0] != '/') {
      continue;
    }
    auto code = byte_code(window[1]);
    if (!code) continue;
    if (auto text = glyph_name_text(window[2].substr(1))) {
      // A code defined twice keeps the last name that has a text.
      map.singles.insert_or_assign(*code, std::move(*text));
    }
  }
  if (map.singles.empty()) return std::nullopt;
  return map;
}

std::optional<CodeMap> read_cff_encoding(std::string_view program) {
  CodeMap map;
  map.code_width = 1;
  for (auto& [code, name] : cff_encoding_glyph_names(program)) {
    if (auto text = glyph_name_text(name)) map.singles.insert_or_assign(code, std::move(*text));
  }
  if (map.singles.empty()) return std::nullopt;
  return map;
}

}  // namespace tarnwick::pdf::fonts
