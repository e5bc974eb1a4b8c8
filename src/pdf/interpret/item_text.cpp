#include "pdf/interpret/item_text.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::text {

Matrix multiply_matrices(const Matrix& m1, const Matrix& m2) {
  Matrix r;
  r.a = m1.a * m2.a + m1.b * m2.c;
  r.b = m1.a * m2.b + m1.b * m2.d;
  r.c = m1.c * m2.a + m1.d * m2.c;
  r.d = m1.c * m2.b + m1.d * m2.d;
  r.e = (m1.e * m2.a + m1.f * m2.c) + m2.e;
  r.f = (m1.e * m2.b + m1.f * m2.d) + m2.f;
  return r;
}

namespace {

bool is_presentation_form(char32_t c) {
  return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE);
}

}  // namespace

namespace {

// A control character other than tab and the line ends: dropped from text.
bool is_dropped_control(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

}  // namespace

std::string clean_text(std::string_view text) {
  // Text of printable ASCII (most of it) is clean as it stands.
  bool plain = true;
  bool has_control = false;
  for (unsigned char c : text) {
    if (c >= 0x80) {
      plain = false;
    } else if (is_dropped_control(c)) {
      has_control = true;
      plain = false;
      break;
    }
  }
  if (plain) return std::string(text);

  std::string kept;  // the text once changed: controls dropped, forms normalized
  std::string_view step1 = text;
  if (has_control) {
    kept.reserve(text.size());
    for (unsigned char c : text) {
      if (!is_dropped_control(c)) kept.push_back(static_cast<char>(c));
    }
    step1 = kept;
  }

  // Presentation forms live at U+FB50..U+FEFE: three-byte sequences EF AD..EF BB.
  if (step1.size() > 1 &&
      step1.substr(0, step1.size() - 1).find('\xEF') != std::string_view::npos) {
    bool forms = false;
    for (std::size_t i = 0, len = 0; i < step1.size(); i += len) {
      if (is_presentation_form(utf8_at(step1, i, len))) {
        forms = true;
        break;
      }
    }
    if (forms) {
      kept = to_nfkc(step1);
      step1 = kept;
    }
  }

  std::string out;
  out.reserve(step1.size());
  for (std::size_t i = 0, len = 0; i < step1.size(); i += len) {
    // ASCII goes over as it is, a stretch at a time.
    std::size_t ascii = i;
    while (ascii < step1.size() && static_cast<unsigned char>(step1[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      out.append(step1, i, ascii - i);
      len = ascii - i;
      continue;
    }
    char32_t c = utf8_at(step1, i, len);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    switch (c) {
      case 0xFB00: out += "ff"; continue;
      case 0xFB01: out += "fi"; continue;
      case 0xFB02: out += "fl"; continue;
      case 0xFB03: out += "ffi"; continue;
      case 0xFB04: out += "ffl"; continue;
      case 0xFB05:
      case 0xFB06: out += "st"; continue;
      case 0x00AD:
        // A soft hyphen drawn at the end of a shown string is the hyphen of
        // a word broken at the line's end (word processors and typesetters
        // break words so): it is kept as a hyphen, so the paragraph joins
        // the word; anywhere else it is invisible.
        if (i + len == step1.size()) out.push_back('-');
        continue;
      case 0x200B:
      case 0x200C:
      case 0x200D:
      case 0x2060:
      case 0xFEFF: continue;
      default: break;
    }
    if (c >= 0x2000 && c <= 0x200A) {
      out.push_back(' ');
      continue;
    }
    out.append(step1, i, len);
  }
  return out;
}

std::string shown_text(std::string_view text) {
  return may_hold_right_to_left(text) ? clean_text(visual_to_logical(text)) : clean_text(text);
}

namespace {

// Where the last character of non-empty `s` begins.
std::size_t last_char_start(std::string_view s) {
  std::size_t start = s.size() - 1;
  while (start > 0 && s.size() - start < 4 &&
         (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
    --start;
  }
  return start;
}

}  // namespace

LineJoin line_join(std::string_view head, std::string_view next) {
  LineJoin join;
  if (head.empty()) return join;
  const std::size_t start = last_char_start(head);
  const std::string_view c = head.substr(start);
  if (c != "-" && c != "\xE2\x80\x90" && c != "\xC2\xAD") return join;
  if (start == 0) return join;
  std::size_t len = 0;
  const char32_t before = utf8_at(head, last_char_start(head.substr(0, start)), len);
  if (is_white_space(before)) return join;
  join.hyphen = c.size();
  join.breaks_word = !next.empty() && is_lowercase(before) && is_lowercase(utf8_at(next, 0, len));
  return join;
}

void join_wrapped_line(std::string& out, std::string_view next) {
  const LineJoin join = line_join(out, next);
  if (join.hyphen == 0) {
    if (!out.empty()) out += ' ';
  } else if (join.breaks_word) {
    out.resize(out.size() - join.hyphen);
  }
  out += next;
}

namespace {

// The style part of a font name, after its last hyphen ("" without one).
std::string_view style_suffix(std::string_view lower_name) {
  const std::size_t dash = lower_name.rfind('-');
  return dash == std::string_view::npos ? std::string_view{} : lower_name.substr(dash + 1);
}

}  // namespace

bool is_bold_font_name(std::string_view name) {
  std::string n = to_lower(name);
  static constexpr std::string_view kMarks[] = {"bold",      "-bd",       "_bd",       "black",
                                                "heavy",     "demibold",  "semibold",  "demi-bold",
                                                "semi-bold", "extrabold", "ultrabold", "-demi"};
  for (std::string_view m : kMarks) {
    if (n.find(m) != std::string::npos) return true;
  }
  // TeX's bold faces tell their weight in a short family name: cmbx10,
  // SFBX1000 (bold extended), cmssbx10.
  std::string_view family = n;
  if (family.size() > 7 && family[6] == '+') family.remove_prefix(7);
  for (std::string_view tex : {"cmbx", "cmssbx", "ecbx", "sfbx"}) {
    if (family.substr(0, tex.size()) == tex) return true;
  }
  // URW's fonts shorten their weight: NimbusRomNo9L-Medi, URWChanceryL-MediItal.
  const std::string_view style = style_suffix(n);
  if (style == "medi" || style == "mediital") return true;
  return n.find("medium") != std::string::npos && n.find("mediumitalic") == std::string::npos;
}

bool is_italic_font_name(std::string_view name) {
  std::string n = to_lower(name);
  static constexpr std::string_view kMarks[] = {"italic", "oblique",  "-it",   "_it",
                                                "slant",  "inclined", "kursiv"};
  for (std::string_view m : kMarks) {
    if (n.find(m) != std::string::npos) return true;
  }
  // URW's short style names: NimbusRomNo9L-ReguItal, NimbusMonL-BoldObli.
  const std::string_view style = style_suffix(n);
  return style.ends_with("ital") || style.ends_with("obli");
}

FontNameStyle font_name_style(std::string_view name) {
  // A page alternates between a few faces (body, bold, italic): the last
  // few names asked about are kept, the oldest making room.
  struct Known {
    std::string name;
    FontNameStyle style;
  };
  constexpr std::size_t kKept = 8;
  // A name longer than any real face's is not kept: the cache outlives the
  // document, so it holds only short names.
  constexpr std::size_t kLongestKept = 127;
  if (name.size() > kLongestKept) return FontNameStyle{is_bold_font_name(name), is_italic_font_name(name)};
  thread_local std::array<std::optional<Known>, kKept> known;
  thread_local std::size_t next = 0;
  for (const std::optional<Known>& k : known) {
    if (k && k->name == name) return k->style;
  }
  std::optional<Known>& slot = known[next];
  next = (next + 1) % kKept;
  slot.emplace(Known{std::string(name), FontNameStyle{is_bold_font_name(name), is_italic_font_name(name)}});
  return slot->style;
}

namespace {

// Calls `fn(code, width)` for each code of a shown string, its width in
// glyph-space units: one or two bytes per code, or as many as the code's
// first byte says where the font's CMap mixes lengths (a code cut off at the
// end is no glyph).
template <class Fn>
void for_each_code(std::string_view bytes, const fonts::FontWidths& widths, Fn&& fn) {
  auto width_of = [&](std::uint16_t code) -> float { return static_cast<float>(widths.width_of(code)); };
  if (widths.is_cid_font && widths.lead_widths.size() == 256) {
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t len = std::max<std::size_t>(widths.lead_widths[static_cast<unsigned char>(bytes[i])], 1);
      if (i + len > bytes.size()) break;
      std::uint32_t code = 0;
      for (std::size_t k = 0; k < len; ++k) code = (code << 8) | static_cast<unsigned char>(bytes[i + k]);
      i += len;
      fn(static_cast<std::uint16_t>(code), width_of(static_cast<std::uint16_t>(code)));
    }
  } else if (widths.is_cid_font) {
    std::size_t n = bytes.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
      auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                             static_cast<unsigned char>(bytes[2 * i + 1]));
      fn(code, width_of(code));
    }
  } else if (widths.byte_widths.size() == 256) {
    for (unsigned char c : bytes) fn(static_cast<std::uint16_t>(c), static_cast<float>(widths.byte_widths[c]));
  } else {
    for (unsigned char c : bytes) fn(static_cast<std::uint16_t>(c), width_of(c));
  }
}

}  // namespace

std::size_t code_count(std::string_view bytes, const fonts::FontWidths& widths) {
  // The codes as for_each_code steps through them, their widths not looked up.
  if (widths.is_cid_font && widths.lead_widths.size() == 256) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < bytes.size(); ++n) {
      const std::size_t len = std::max<std::size_t>(widths.lead_widths[static_cast<unsigned char>(bytes[i])], 1);
      if (i + len > bytes.size()) break;
      i += len;
    }
    return n;
  }
  return widths.is_cid_font ? bytes.size() / 2 : bytes.size();
}

float string_width(std::string_view bytes, const fonts::FontWidths& widths, float font_size,
                   float char_spacing, float word_spacing) {
  float sum = 0.0f;
  std::size_t n = 0;
  std::size_t spaces = 0;
  for_each_code(bytes, widths, [&](std::uint16_t code, float w) {
    sum += w;
    ++n;
    spaces += code == 32;
  });
  if (n == 0) return 0.0f;
  float scaled = sum * widths.scale;
  float sized = font_size * scaled;
  float spaced = char_spacing * static_cast<float>(n);
  float r = spaced + sized;
  return r + word_spacing * static_cast<float>(spaces);
}

void glyph_steps(std::string_view bytes, const fonts::FontWidths& widths, float font_size,
                 float char_spacing, float word_spacing, std::vector<GlyphStep>& out) {
  out.clear();
  for_each_code(bytes, widths, [&](std::uint16_t code, float w) {
    float spacing = code == 32 ? char_spacing + word_spacing : char_spacing;
    out.push_back(GlyphStep{font_size * (w * widths.scale) + spacing, spacing});
  });
}

bool ends_with_two_capitals(std::string_view text) {
  if (text.size() < 2) return false;
  auto cap = [](char c) { return c >= 'A' && c <= 'Z'; };
  return cap(text[text.size() - 1]) && cap(text[text.size() - 2]);
}

}  // namespace tarnwick::pdf::text
