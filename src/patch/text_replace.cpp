/*
 * Finds a literal needle in UTF-8 text and writes a replacement over each accepted match, either
 * in plain text or directly in stored XML. Both replace functions build a LiteralMatcher, let
 * for_each hand them byte ranges from left to right, and copy the untouched gaps between ranges
 * into the output. The raw XML variant also asks a RegionCursor where each match stands, and from
 * that picks an escaping rule or skips the match uncounted. This relies on matches arriving in
 * order, since the cursor cannot go back. The escape and unescape functions convert between plain
 * text and XML character data.
 */
#include "patch/text_replace.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "patch/unicode_props.hpp"

namespace tarnwick::patch {

namespace {

// The gaps in these ranges are the control characters, the surrogates D800 to DFFF, and U+FFFE and
// U+FFFF. reference_at uses this to refuse a numeric reference such as "&#0;", which is no more
// legal in XML than the raw character.
bool is_xml_char(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Length in bytes of a character XML forbids starting at `i`, or 0.
std::size_t forbidden_char_at(std::string_view s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  // Below 0x20, XML 1.0 allows tab, line feed and carriage return. The others cannot be written
  // even as a reference, so callers drop them instead of escaping them.
  if (c < 0x20) return (c == '\t' || c == '\n' || c == '\r') ? 0 : 1;
  // U+FFFE is EF BF BE and U+FFFF is EF BF BF. Masking the last byte with 0xFE turns both into
  // 0xBE, so one comparison covers the pair.
  if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
      (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE) {
    return 3;  // U+FFFE, U+FFFF
  }
  return 0;
}

// A character reference or predefined entity starting at `i` ('&'): its decoded
// text and length, or nullopt.
struct Reference {
  std::uint32_t code_point;
  std::size_t length;
};
// Names outside the five predefined ones, such as "&nbsp;", give nullopt, because their meaning
// would depend on a DTD. Callers then treat the "&" as an ordinary character or refuse the text.
std::optional<Reference> reference_at(std::string_view s, std::size_t i) {
  static constexpr struct {
    std::string_view name;
    char ch;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string_view rest = s.substr(i);
  for (const auto& e : kEntities) {
    if (rest.substr(0, e.name.size()) == e.name) {
      return Reference{static_cast<std::uint32_t>(e.ch), e.name.size()};
    }
  }
  // The shortest numeric reference, "&#9;", has four bytes, so this test also makes the read of
  // rest[2] valid.
  if (rest.size() < 4 || rest[1] != '#') return std::nullopt;
  // XML accepts a lower-case "x" alone. With "&#X41;" the "X" is read as a decimal digit below and
  // refused.
  bool hex = rest[2] == 'x';
  std::size_t j = hex ? 3 : 2;
  std::uint32_t value = 0;
  std::size_t digits = 0;
  for (; j < rest.size() && rest[j] != ';'; ++j, ++digits) {
    char c = rest[j];
    std::uint32_t d;
    if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0');
    else if (hex && c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
    else return std::nullopt;
    value = value * (hex ? 16 : 10) + d;
    // Checking after each digit keeps value at or below 0x10FFFF before the next multiplication,
    // so even a very long run of digits cannot wrap the 32-bit value into a valid code point.
    if (value > 0x10FFFF) return std::nullopt;
  }
  // Refuses a reference with no ";", one with no digits, and one naming a character XML forbids.
  if (j >= rest.size() || digits == 0 || !is_xml_char(value)) return std::nullopt;
  // j stands on the ";", so the length is one more: for "&#65;" j is 4 and the length is 5.
  return Reference{value, j + 1};
}

Unexpected<PatchError> too_large() {
  return unexpected(PatchError(PatchError::Kind::Regex,
                               "Compiled regex exceeds size limit of " +
                                   std::to_string(kMatcherSizeLimit) + " bytes."));
}

}  // namespace

// ---- matcher ----------------------------------------------------------------

Result<LiteralMatcher, PatchError> LiteralMatcher::build(std::string_view needle,
                                                         MatchPolicy policy) {
  // An Exact matcher keeps the needle's bytes and has no size limit here. The other policies keep
  // code points, folded when caseless, plus the tables that for_each needs; exact_ tells for_each
  // which set is filled.
  LiteralMatcher m;
  m.exact_ = policy == MatchPolicy::Exact;
  if (m.exact_) {
    m.needle_ = std::string(needle);
    return m;
  }
  m.caseless_ = policy == MatchPolicy::CaseInsensitive ||
                policy == MatchPolicy::WholeWordCaseInsensitive;
  m.whole_word_ = policy == MatchPolicy::WholeWord ||
                  policy == MatchPolicy::WholeWordCaseInsensitive;
  // Tables: the needle's code points, the failure function and the ring of
  // match start offsets used while searching, 16 bytes per code point.
  std::size_t code_points = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which is the number of code
  // points in valid UTF-8. Taking the count first lets an oversized needle be refused before its
  // tables are allocated.
  for (char c : needle) code_points += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (code_points > kMatcherSizeLimit / 16) return too_large();
  m.folded_.reserve(code_points);
  for (std::size_t pos = 0; pos < needle.size();) {
    char32_t c = next_code_point(needle, pos);
    // simple_fold maps one code point to one, so folding leaves the needle's length in code points
    // unchanged. for_each must fold the text in the same way or equal letters would not compare
    // equal.
    m.folded_.push_back(m.caseless_ ? simple_fold(c) : c);
  }
  // Knuth-Morris-Pratt failure function over code points.
  m.failure_.assign(m.folded_.size(), 0);
  std::uint32_t k = 0;
  // failure_[i] is the length of the longest proper prefix of the needle that also ends at i. For
  // "abab" the values are 0, 0, 1, 2: after a full match the search resumes with "ab" already
  // matched and need not reread the text.
  for (std::size_t i = 1; i < m.folded_.size(); ++i) {
    while (k > 0 && m.folded_[i] != m.folded_[k]) k = m.failure_[k - 1];
    if (m.folded_[i] == m.folded_[k]) ++k;
    m.failure_[i] = k;
  }
  return m;
}

std::vector<Match> LiteralMatcher::find(std::string_view text, std::size_t limit) const {
  std::vector<Match> out;
  // The callback tests the size after pushing, so without this return a limit of 0 would still
  // yield one match.
  if (limit == 0) return out;
  for_each(text, [&](const Match& m) {
    out.push_back(m);
    return out.size() < limit;
  });
  return out;
}

// Reports each match as a half-open byte range and stops as soon as on_match returns false. An
// empty needle reports nothing under any policy.
void LiteralMatcher::for_each(std::string_view text,
                              const std::function<bool(const Match&)>& on_match) const {
  if (exact_) {
    // An empty needle would be found at pos without moving it on, and the loop would not end.
    if (needle_.empty()) return;
    std::size_t pos = 0;
    while (pos + needle_.size() <= text.size()) {
      const void* hit = memmem(text.data() + pos, text.size() - pos, needle_.data(), needle_.size());
      if (!hit) break;
      std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
      if (!on_match({at, at + needle_.size()})) return;
      // Resuming after the whole match keeps results from overlapping: "aa" in "aaaa" gives 0 to 2
      // and 2 to 4.
      pos = at + needle_.size();
    }
    return;
  }
  const std::size_t m = folded_.size();
  if (m == 0) return;
  // Every candidate has the same number of code points, so candidates come in
  // order of both start and end; a greedy filter gives leftmost-first,
  // non-overlapping matches. Overlapping candidates are still examined
  // because a word-boundary check may reject the earlier one.
  std::vector<std::size_t> starts(m);
  // q is how many needle code points match the text read so far. It is below m at the top of each
  // round, which keeps folded_[q] in range.
  std::size_t q = 0;
  std::size_t count = 0;
  std::size_t last_end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t at = pos;
    auto byte = static_cast<unsigned char>(text[pos]);
    char32_t c;
    if (byte < 0x80) {
      ++pos;
      // Folds ASCII letters in place, so that plain ASCII text needs neither decoding nor a fold
      // lookup.
      c = (caseless_ && byte >= 'A' && byte <= 'Z') ? byte + 32u : byte;
    } else {
      c = next_code_point(text, pos);
      if (caseless_) c = simple_fold(c);
    }
    // Code points vary in byte length, so a match's start cannot be computed from its end. The
    // ring holds the start offsets of the last m code points.
    starts[count % m] = at;
    ++count;
    while (q > 0 && folded_[q] != c) q = failure_[q - 1];
    if (folded_[q] == c) ++q;
    if (q < m) continue;
    // Falling back before the checks below matters: whichever of them rejects the candidate, q is
    // already below m again and a candidate overlapping this one can still be found.
    q = failure_[q - 1];
    // count already includes the current code point, so the candidate's first one has index count
    // - m. With m = 3 and count = 5 it covers code points 2, 3 and 4, and its start is in slot 2.
    std::size_t start = starts[(count - m) % m];
    if (start < last_end) continue;
    if (whole_word_) {
      std::size_t first_pos = start;
      bool first_word = is_word_char(next_code_point(text, first_pos));
      bool before_word = start > 0 && is_word_char(previous_code_point(text, start));
      // A boundary lies where a word character meets a non-word character or the end of the text,
      // so the two sides must differ. "cat" is rejected in "concat", where "n" precedes it. A
      // needle starting with "#" needs a word character before it: "#a" is accepted in "x#a" but
      // not in " #a".
      if (first_word == before_word) continue;
      bool last_word = is_word_char(previous_code_point(text, pos));
      // next_code_point moves the offset it is given, so it gets a copy; pos must remain the end
      // of the match and the place where the loop goes on.
      std::size_t after = pos;
      bool after_word = pos < text.size() && is_word_char(next_code_point(text, after));
      if (last_word == after_word) continue;
    }
    // Set for accepted matches alone, so a candidate that failed the boundary check does not block
    // a later one that overlaps it.
    last_end = pos;
    if (!on_match({start, pos})) return;
  }
}

// ---- replacement --------------------------------------------------------------

std::string expand_template(std::string_view to, std::string_view matched) {
  // "$$" gives "$", while "$0" and "${0}" give the matched text. An unbraced name takes as many
  // letters, digits and underscores as it can: "$0x" names "0x" and gives nothing, whereas "${0}x"
  // gives the match followed by "x".
  std::string out;
  out.reserve(to.size() + matched.size());
  for (std::size_t i = 0; i < to.size();) {
    char c = to[i];
    if (c != '$') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < to.size() && to[i + 1] == '$') {
      out.push_back('$');
      i += 2;
      continue;
    }
    std::string_view name;
    std::size_t next = i + 1;
    if (next < to.size() && to[next] == '{') {
      std::size_t close = to.find('}', next + 1);
      if (close == std::string_view::npos) {
        // With no closing brace the "$" is literal. Moving on by one byte lets the "{" and what
        // follows be copied as ordinary text.
        out.push_back('$');
        ++i;
        continue;
      }
      name = to.substr(next + 1, close - next - 1);
      next = close + 1;
    } else {
      std::size_t j = next;
      while (j < to.size() && ((to[j] >= 'a' && to[j] <= 'z') || (to[j] >= 'A' && to[j] <= 'Z') ||
                               (to[j] >= '0' && to[j] <= '9') || to[j] == '_')) {
        ++j;
      }
      if (j == next) {
        out.push_back('$');
        ++i;
        continue;
      }
      name = to.substr(next, j - next);
      next = j;
    }
    // Only group 0 exists: the whole match. A numeric name is a group number.
    bool numeric = !name.empty();
    for (char d : name) numeric = numeric && d >= '0' && d <= '9';
    // "0", "00" and so on all mean the whole match. Other names and numbers, and the empty "${}",
    // expand to nothing, and their text is still consumed.
    if (numeric && name.find_first_not_of('0') == std::string_view::npos) out.append(matched);
    i = next;
  }
  return out;
}

Result<std::pair<std::string, std::uint64_t>, PatchError> apply_text_replace(
    std::string_view text, const TextReplace& replace) {
  if (replace.from.empty()) return std::pair<std::string, std::uint64_t>(std::string(text), 0);
  TW_TRY_ASSIGN(LiteralMatcher matcher, LiteralMatcher::build(replace.from, replace.match_policy));
  const bool first = replace.mode == ReplaceMode::First;
  const bool exact = replace.match_policy == MatchPolicy::Exact;
  // Under Exact, a "$" in the replacement is inserted as it stands; templates apply to the other
  // policies.
  const bool templated = !exact && replace.to.find('$') != std::string::npos;
  std::string out;
  std::uint64_t count = 0;
  // End of the input already carried into out. Each match appends the gap since this point and
  // then the replacement, and the append after the search adds the tail, which is the whole text
  // when nothing matched.
  std::size_t copied = 0;
  matcher.for_each(text, [&](const Match& m) {
    if (count == 0) out.reserve(text.size());
    out.append(text.substr(copied, m.start - copied));
    if (templated) {
      out.append(expand_template(replace.to, text.substr(m.start, m.end - m.start)));
    } else {
      out.append(replace.to);
    }
    copied = m.end;
    ++count;
    return !first;
  });
  out.append(text.substr(copied));
  return std::pair<std::string, std::uint64_t>(std::move(out), count);
}

// ---- XML text ------------------------------------------------------------------

std::string escape_xml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size();) {
    if (std::size_t skip = forbidden_char_at(text, i)) {
      i += skip;
      continue;
    }
    char c = text[i++];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // A parser turns a raw carriage return into a line feed, so a reference is the form that
      // survives a round trip. unescape_xml decodes "&#13;" back to a carriage return.
      case '\r': out += "&#13;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Decodes in one pass and does not rescan what it wrote, so "&amp;lt;" becomes "&lt;" and not "<".
// Tags and unknown references are copied as written. CDATA delimiters are removed, with the
// content kept undecoded: "&amp;<![CDATA[&lt;]]>" gives "&&lt;".
std::string unescape_xml(std::string_view text) {
  static constexpr std::string_view kCdataOpen = "<![CDATA[";
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  bool in_cdata = false;  // between "<![CDATA[" and "]]>": nothing is a reference
  for (std::size_t i = text.find_first_of("&\r<]"); i != std::string_view::npos;
       i = text.find_first_of("&\r<]", i)) {
    if (text[i] == '\r') {
      // A parser reads a raw line end "\r\n" or "\r" as "\n".
      out.append(text.substr(copied, i - copied));
      out.push_back('\n');
      i += (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      copied = i;
      continue;
    }
    if (text[i] == '<') {
      // A CDATA section's content is text as it stands; an unclosed one is
      // left as written.
      if (!in_cdata && text.compare(i, kCdataOpen.size(), kCdataOpen) == 0 &&
          text.find("]]>", i + kCdataOpen.size()) != std::string_view::npos) {
        out.append(text.substr(copied, i - copied));
        i += kCdataOpen.size();
        copied = i;
        in_cdata = true;
        continue;
      }
      ++i;
      continue;
    }
    if (text[i] == ']') {
      // Outside a section, "]]>" closes nothing and stays in the text.
      if (in_cdata && text.compare(i, 3, "]]>") == 0) {
        out.append(text.substr(copied, i - copied));
        i += 3;
        copied = i;
        in_cdata = false;
        continue;
      }
      ++i;
      continue;
    }
    auto ref = in_cdata ? std::nullopt : reference_at(text, i);
    if (!ref) {
      ++i;
      continue;
    }
    out.append(text.substr(copied, i - copied));
    append_utf8(out, ref->code_point);
    i += ref->length;
    copied = i;
  }
  out.append(text.substr(copied));
  return out;
}

namespace {

// Bytes from 0x80 up are accepted without decoding, so the bytes of a non-ASCII letter stay
// together in one name.
bool is_name_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}
bool is_name_char(unsigned char c) {
  return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Checks that `s` is a fragment the raw path may insert as written; the
// positions of ">" in its character data go to `text_gt`.
bool is_well_formed_fragment(std::string_view s, bool require_balance,
                             std::vector<std::size_t>& text_gt) {
  // Names of the elements still open, innermost last; an end tag must match the last one.
  std::vector<std::string_view> open;
  std::size_t i = 0;
  auto skip_space = [&] {
    while (i < s.size() && is_space(s[i])) ++i;
  };
  auto name = [&]() -> std::string_view {
    std::size_t b = i;
    if (i >= s.size() || !is_name_start(static_cast<unsigned char>(s[i]))) return {};
    while (i < s.size() && is_name_char(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(b, i - b);
  };
  while (i < s.size()) {
    char c = s[i];
    if (c == '&') {
      auto ref = reference_at(s, i);
      if (!ref) return false;
      i += ref->length;
      continue;
    }
    if (c != '<') {
      if (c == '>') text_gt.push_back(i);
      ++i;
      continue;
    }
    std::string_view rest = s.substr(i);
    auto closed_by = [&](std::string_view opener, std::string_view closer) {
      // Searching from behind the opener keeps its own characters from serving as the closer: in
      // "<!-->" the "-->" at offset 2 does not count.
      std::size_t end = rest.find(closer, opener.size());
      if (end == std::string_view::npos) return false;
      i += end + closer.size();
      return true;
    };
    if (rest.substr(0, 4) == "<!--") {
      if (!closed_by("<!--", "-->")) return false;
      continue;
    }
    if (rest.substr(0, 9) == "<![CDATA[") {
      if (!closed_by("<![CDATA[", "]]>")) return false;
      continue;
    }
    if (rest.substr(0, 2) == "<?") {
      if (!closed_by("<?", "?>")) return false;
      continue;
    }
    ++i;
    bool end_tag = i < s.size() && s[i] == '/';
    if (end_tag) ++i;
    std::string_view tag = name();
    // Also refuses declarations such as "<!DOCTYPE", because "!" cannot start a name.
    if (tag.empty()) return false;
    if (end_tag) {
      skip_space();
      if (i >= s.size() || s[i] != '>') return false;
      ++i;
      // An end tag with no open element is allowed when balance is not required, so "</b><b>"
      // passes, as a replacement that splits an element needs. A wrong name, as in "<a></b>", is
      // refused in both modes.
      if (!open.empty()) {
        if (open.back() != tag) return false;
        open.pop_back();
      } else if (require_balance) {
        return false;
      }
      continue;
    }
    for (;;) {
      bool had_space = i < s.size() && is_space(s[i]);
      skip_space();
      if (i >= s.size()) return false;
      if (s[i] == '>') {
        ++i;
        open.push_back(tag);
        break;
      }
      if (s[i] == '/') {
        if (i + 1 >= s.size() || s[i + 1] != '>') return false;
        i += 2;
        break;
      }
      // XML requires white space before each attribute, so a="1"b="2" is refused at "b".
      if (!had_space || name().empty()) return false;
      skip_space();
      if (i >= s.size() || s[i] != '=') return false;
      ++i;
      skip_space();
      if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return false;
      char quote = s[i++];
      std::size_t close = s.find(quote, i);
      if (close == std::string_view::npos) return false;
      std::string_view value = s.substr(i, close - i);
      if (value.find('<') != std::string_view::npos) return false;
      for (std::size_t a = value.find('&'); a != std::string_view::npos; a = value.find('&', a + 1)) {
        if (!reference_at(value, a)) return false;
      }
      i = close + 1;
    }
  }
  return !require_balance || open.empty();
}

}  // namespace

std::string markup_safe_replacement(std::string_view to, std::string_view from) {
  // Cleaning comes first because the fragment check does not look for forbidden characters. The
  // positions it collects are therefore offsets into cleaned, not into to.
  std::string cleaned;
  cleaned.reserve(to.size());
  for (std::size_t i = 0; i < to.size();) {
    if (std::size_t skip = forbidden_char_at(to, i)) {
      i += skip;
      continue;
    }
    cleaned.push_back(to[i++]);
  }
  // A needle with "<" or ">" may take away half of an element, so its replacement may be
  // unbalanced too. Otherwise a lone "<b>" fails the check and is written as "&lt;b&gt;", while
  // "<b>x</b>" goes in as markup.
  bool edits_markup = from.find('<') != std::string_view::npos ||
                      from.find('>') != std::string_view::npos;
  std::vector<std::size_t> text_gt;
  if (is_well_formed_fragment(cleaned, !edits_markup, text_gt)) {
    // ">" in character data is written as "&gt;" so that no "]]>" can form.
    if (text_gt.empty()) return cleaned;
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at : text_gt) {
      out.append(cleaned, copied, at - copied);
      out += "&gt;";
      copied = at + 1;
    }
    out.append(cleaned, copied);
    return out;
  }
  std::string out;
  out.reserve(cleaned.size() + 16);
  for (std::size_t i = 0; i < cleaned.size();) {
    char c = cleaned[i];
    if (c == '&') {
      // Keeps references that are already written, so "a & b &lt; c" becomes "a &amp; b &lt; c"
      // and not "&amp;lt;".
      if (auto ref = reference_at(cleaned, i)) {
        out.append(cleaned, i, ref->length);
        i += ref->length;
        continue;
      }
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out.push_back(c);
    }
    ++i;
  }
  return out;
}

namespace {

// Where a byte of stored XML stands.
// Special: the inside of comments, processing instructions and declarations.
enum class Region : std::uint8_t { Text, DoubleQuoted, SingleQuoted, Markup, CData, Special };

// Walks a part once, left to right, telling the region of each byte.
class RegionCursor {
 public:
  explicit RegionCursor(std::string_view xml) : xml_(xml) {}

  // Region of the byte at `p`; calls must not go backwards.
  Region at(std::size_t p) {
    while (pos_ <= p) step();
    // A delimiter is passed in a single step, so pos_ may already be beyond p. In "<!--x", at(0)
    // moves to 4, at(2) returns Markup without a step, and at(4) yields Special. p must be inside
    // the text, since step reads the byte there.
    return last_;
  }

 private:
  enum class State : std::uint8_t { Text, Tag, DoubleQuoted, SingleQuoted, Comment, CData, Pi, Decl };

  // substr cuts at the end of the text, so a delimiter that is only partly there compares unequal.
  bool ahead(std::string_view s) const { return xml_.substr(pos_, s.size()) == s; }

  // Classifies the byte at pos_ and moves past it (or past a whole delimiter).
  void step() {
    char c = xml_[pos_];
    switch (state_) {
      case State::Text:
        if (c == '<') {
          // "<!--" and "<![CDATA[" are tested before "<!", which is a prefix of both and would
          // otherwise take them for declarations.
          last_ = Region::Markup;
          if (ahead("<!--")) state_ = State::Comment, skip_ = 4;
          else if (ahead("<![CDATA[")) state_ = State::CData, skip_ = 9;
          else if (ahead("<?")) state_ = State::Pi, skip_ = 2;
          else if (ahead("<!")) state_ = State::Decl, skip_ = 2;
          else state_ = State::Tag, skip_ = 1;
          advance_markup();
          return;
        }
        last_ = Region::Text;
        break;
      case State::Tag:
        last_ = Region::Markup;
        // Both quotes of an attribute value count as Markup and the bytes between them as quoted,
        // so a ">" inside a value does not end the tag.
        if (c == '"') state_ = State::DoubleQuoted;
        else if (c == '\'') state_ = State::SingleQuoted;
        else if (c == '>') state_ = State::Text;
        break;
      case State::DoubleQuoted:
      case State::SingleQuoted: {
        char quote = state_ == State::DoubleQuoted ? '"' : '\'';
        if (c == quote) {
          last_ = Region::Markup;
          state_ = State::Tag;
        } else {
          last_ = state_ == State::DoubleQuoted ? Region::DoubleQuoted : Region::SingleQuoted;
        }
        break;
      }
      case State::CData:
        if (ahead("]]>")) {
          last_ = Region::Markup;
          state_ = State::Text;
          skip_ = 3;
          advance_markup();
          return;
        }
        last_ = Region::CData;
        break;
      case State::Comment:
      case State::Pi:
      case State::Decl: {
        last_ = Region::Special;
        std::string_view end = state_ == State::Comment ? "-->" : state_ == State::Pi ? "?>" : ">";
        if (ahead(end)) {
          last_ = Region::Markup;
          state_ = State::Text;
          skip_ = end.size();
          advance_markup();
          return;
        }
        break;
      }
    }
    ++pos_;
  }

  // A delimiter of several bytes is markup as a whole.
  void advance_markup() {
    pos_ = std::min(xml_.size(), pos_ + skip_);
    skip_ = 0;
  }

  std::string_view xml_;
  std::size_t pos_ = 0;
  State state_ = State::Text;
  Region last_ = Region::Text;
  std::size_t skip_ = 0;
};

bool name_safe(std::string_view s, bool starts_name) {
  // An empty replacement could leave an element or attribute without a name.
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    // The condition groups as (i == 0 && starts_name) ? ... : ..., so the stricter test applies to
    // the first byte of a name alone. "2" may follow "row" but may not begin a name.
    if (i == 0 && starts_name ? !is_name_start(c) : !is_name_char(c)) return false;
  }
  return true;
}

std::string escape_for_value(std::string_view s, char quote) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (std::size_t skip = forbidden_char_at(s, i)) {
      i += skip;
      continue;
    }
    char c = s[i];
    if (c == '&') {
      if (auto ref = reference_at(s, i)) {
        out.append(s.substr(i, ref->length));
        i += ref->length;
        continue;
      }
      out += "&amp;";
    } else if (c == '<') {
      // "<" is not allowed in an attribute value, while ">" and the other kind of quote are, so
      // those two stay as they are. Only the quote that delimits the value would end it early.
      out += "&lt;";
    } else if (c == quote) {
      out += quote == '"' ? "&quot;" : "&apos;";
    } else {
      out.push_back(c);
    }
    ++i;
  }
  return out;
}

}  // namespace

Result<std::pair<std::string, std::uint64_t>, PatchError> apply_raw_replace(
    std::string_view xml, const TextReplace& replace) {
  if (replace.from.empty()) return std::pair<std::string, std::uint64_t>(std::string(xml), 0);
  TW_TRY_ASSIGN(LiteralMatcher matcher, LiteralMatcher::build(replace.from, replace.match_policy));
  const bool templated =
      replace.match_policy != MatchPolicy::Exact && replace.to.find('$') != std::string::npos;
  // Skipped matches return true before count is raised, so First means the first match that is
  // actually replaced, not the first one found.
  const std::size_t limit = replace.mode == ReplaceMode::First ? 1 : SIZE_MAX;
  RegionCursor cursor(xml);
  std::optional<std::string> text_form;
  std::string out;
  std::uint64_t count = 0;
  std::size_t copied = 0;
  matcher.for_each(xml, [&](const Match& m) {
    std::string to = templated ? expand_template(replace.to, xml.substr(m.start, m.end - m.start))
                               : replace.to;
    Region first = cursor.at(m.start);
    bool uniform = true;
    // Reads positions in rising order, as the cursor requires, and stops at the first byte in
    // another region. The next match starts at or after this one's end, so its first call does not
    // go back.
    for (std::size_t p = m.start + 1; p < m.end && uniform; ++p) uniform = cursor.at(p) == first;
    // A match that holds markup characters is a deliberate markup edit.
    std::string_view matched = xml.substr(m.start, m.end - m.start);
    // A match counts as a markup edit if it crosses regions, like "b>x", or holds syntax
    // characters inside markup, like "<b>". A bare name such as "body" inside a tag does not, and
    // goes to the name rules below.
    bool markup_edit = !uniform || ((first == Region::Markup || first == Region::Special) &&
                                    matched.find_first_of("<>\"'= \t\r\n/") != std::string_view::npos);
    std::string insert;
    if (markup_edit || first == Region::Text) {
      // Without templates the text form is the same for every match.
      if (templated) {
        insert = markup_safe_replacement(to, replace.from);
      } else {
        if (!text_form) text_form = markup_safe_replacement(to, replace.from);
        insert = *text_form;
      }
    } else if (first == Region::DoubleQuoted || first == Region::SingleQuoted) {
      insert = escape_for_value(to, first == Region::DoubleQuoted ? '"' : '\'');
    } else if (first == Region::CData) {
      // A replacement holding "]]>" would close the section early, so the match is skipped. Others
      // go in unescaped, since "&" and "<" are plain characters in CDATA.
      if (to.find("]]>") != std::string::npos) return true;
      insert = std::move(to);
    } else if (first == Region::Special) {
      return true;  // comments, declarations and instructions are left alone
    } else {
      // Inside a tag only local names change: a namespace declaration or
      // prefix renamed on its own would unbind the names that use it.
      std::size_t ts = m.start;
      while (ts > 0 && is_name_char(static_cast<unsigned char>(xml[ts - 1]))) --ts;
      std::size_t te = m.end;
      while (te < xml.size() && is_name_char(static_cast<unsigned char>(xml[te]))) ++te;
      // token is the whole name around the match. In "<w:body>" the match "body" starts after the
      // colon and may change, while "w" starts before it and is skipped.
      std::string_view token = xml.substr(ts, te - ts);
      std::size_t colon = token.find(':');
      if (token.substr(0, 5) == "xmlns") return true;
      if (colon != std::string_view::npos && m.start <= ts + colon) return true;
      // After a prefix's colon a local name starts.
      char before = m.start == 0 ? ' ' : xml[m.start - 1];
      // is_name_char accepts ":", so the colon needs its own test. A match at offset 0 uses a
      // space as the byte before it and so counts as starting a name.
      bool starts_name = before == ':' || !is_name_char(static_cast<unsigned char>(before));
      // name_safe lets ":" through as a name character, so it is refused separately; a new colon
      // would change which part of the name is the prefix.
      if (!name_safe(to, starts_name) || to.find(':') != std::string::npos) return true;
      insert = std::move(to);
    }
    if (out.empty()) out.reserve(xml.size() + insert.size());
    out.append(xml.substr(copied, m.start - copied));
    out += insert;
    copied = m.end;
    ++count;
    return count < limit;
  });
  out.append(xml.substr(copied));
  return std::pair<std::string, std::uint64_t>(std::move(out), count);
}

}  // namespace tarnwick::patch
