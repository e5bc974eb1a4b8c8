#include "opc/xml_events.hpp"

#include "opc/package.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace tarnwick::opc {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes that end an element name inside a tag.
constexpr std::array<bool, 256> make_name_stop() {
  std::array<bool, 256> t{};
  for (unsigned char c : {' ', '\t', '\r', '\n', '/', '>', '=', '"', '\'', '<'}) t[c] = true;
  return t;
}
constexpr std::array<bool, 256> kNameStop = make_name_stop();

bool name_stop(char c) { return kNameStop[static_cast<unsigned char>(c)]; }

std::string_view trim(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && is_space(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string at_byte(std::size_t offset) { return " at byte " + std::to_string(offset); }

const char* find(std::string_view hay, std::size_t from, char c) {
  if (from >= hay.size()) return nullptr;
  return static_cast<const char*>(std::memchr(hay.data() + from, c, hay.size() - from));
}

// Like find, but looks at the first bytes inline: in markup the byte sought is
// usually near, and a library call costs more than the scan.
inline const char* find_near(std::string_view hay, std::size_t from, char c) {
  const std::size_t stop = std::min(hay.size(), from + 24);
  for (std::size_t i = from; i < stop; ++i) {
    if (hay[i] == c) return hay.data() + i;
  }
  return find(hay, stop, c);
}

// Bytes that matter while looking for the end of a start tag.
constexpr std::array<unsigned char, 256> make_tag_class() {
  std::array<unsigned char, 256> t{};
  t[static_cast<unsigned char>('>')] = 1;
  t[static_cast<unsigned char>('"')] = 2;
  t[static_cast<unsigned char>('\'')] = 2;
  return t;
}
constexpr std::array<unsigned char, 256> kTagClass = make_tag_class();

std::size_t find_seq(std::string_view hay, std::size_t from, std::string_view needle) {
  if (from > hay.size()) return std::string_view::npos;
  return hay.find(needle, from);
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes the reference body between '&' and ';'. Returns false when it is
// neither a predefined entity nor a valid character reference.
bool decode_reference(std::string_view body, std::string& out) {
  if (body.empty()) return false;
  if (body[0] == '#') {
    std::string_view digits = body.substr(1);
    int base = 10;
    if (!digits.empty() && digits[0] == 'x') {
      base = 16;
      digits.remove_prefix(1);
    }
    if (digits.empty()) return false;
    std::uint32_t cp = 0;
    for (char c : digits) {
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (base == 16 && c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (base == 16 && c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return false;
      }
      cp = cp * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
      if (cp > 0x10FFFF) return false;  // also stops overflow on long digit runs
    }
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    append_utf8(out, cp);
    return true;
  }
  if (body == "amp") {
    out.push_back('&');
  } else if (body == "lt") {
    out.push_back('<');
  } else if (body == "gt") {
    out.push_back('>');
  } else if (body == "quot") {
    out.push_back('"');
  } else if (body == "apos") {
    out.push_back('\'');
  } else {
    return false;
  }
  return true;
}

// Unescapes raw into out; `base` is raw's offset in the document, used in messages.
Result<void, std::string> unescape_into(std::string& out, std::string_view raw,
                                        std::optional<std::size_t> base) {
  std::size_t pos = 0;
  while (true) {
    const char* amp = find(raw, pos, '&');
    if (amp == nullptr) {
      out.append(raw.substr(pos));
      return {};
    }
    std::size_t a = static_cast<std::size_t>(amp - raw.data());
    out.append(raw.substr(pos, a - pos));
    // References are short: look for the ';' in a bounded window only.
    std::size_t semi = raw.substr(0, std::min(raw.size(), a + 40)).find(';', a + 1);
    if (semi == std::string_view::npos) {
      std::string msg = "unterminated entity or character reference";
      if (base) msg += at_byte(*base + a);
      return unexpected(std::move(msg));
    }
    std::string_view body = raw.substr(a + 1, semi - a - 1);
    if (!decode_reference(body, out)) {
      std::string msg = body.empty() || body[0] != '#' ? "undefined entity '&"
                                                       : "invalid character reference '&";
      msg.append(body);
      msg += ";'";
      if (base) msg += at_byte(*base + a);
      return unexpected(std::move(msg));
    }
    pos = semi + 1;
  }
}

// Parses the next well-formed attribute at the front of `rest`. A malformed
// one (a bare name, an unquoted value, a stray quote or "=") is skipped and
// the scan goes on, so one broken attribute does not hide the ones after it.
// Returns false at the end of the list.
bool parse_attr(std::string_view& rest, XmlAttr& attr) {
  while (true) {
    std::size_t i = 0;
    while (i < rest.size() && is_space(rest[i])) ++i;
    if (i == rest.size()) {
      rest = {};
      return false;
    }
    std::size_t name_start = i;
    while (i < rest.size() && !is_space(rest[i]) && rest[i] != '=' && rest[i] != '"' &&
           rest[i] != '\'')
      ++i;
    if (i == name_start) {
      // A value or "=" with no name: drop it, a quoted value whole.
      char c = rest[i];
      std::size_t close = c == '=' ? i : rest.find(c, i + 1);
      if (close == std::string_view::npos) {
        rest = {};
        return false;
      }
      rest.remove_prefix(close + 1);
      continue;
    }
    std::string_view name = rest.substr(name_start, i - name_start);
    std::size_t j = i;
    while (j < rest.size() && is_space(rest[j])) ++j;
    if (j == rest.size() || rest[j] != '=') {
      rest.remove_prefix(i);  // a bare name: the next token may be an attribute
      continue;
    }
    ++j;
    while (j < rest.size() && is_space(rest[j])) ++j;
    if (j == rest.size()) {
      rest = {};
      return false;
    }
    if (rest[j] != '"' && rest[j] != '\'') {
      while (j < rest.size() && !is_space(rest[j])) ++j;  // an unquoted value
      rest.remove_prefix(j);
      continue;
    }
    char q = rest[j];
    std::size_t close = rest.find(q, j + 1);
    if (close == std::string_view::npos) {
      rest = {};
      return false;
    }
    attr.name = name;
    attr.raw_value = rest.substr(j + 1, close - j - 1);
    rest.remove_prefix(close + 1);
    return true;
  }
}

}  // namespace

std::string_view local_name(std::string_view qname) {
  std::size_t p = qname.rfind(':');
  if (p == std::string_view::npos) p = qname.rfind('}');
  return p == std::string_view::npos ? qname : qname.substr(p + 1);
}

Result<std::string, std::string> unescape(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  TW_TRY(unescape_into(out, raw, std::nullopt));
  return out;
}

Result<void, std::string> append_unescaped(std::string& out, std::string_view raw) {
  return unescape_into(out, raw, std::nullopt);
}

std::string_view XmlAttr::local() const { return local_name(name); }

std::string XmlAttr::value() const {
  auto v = unescape(raw_value);
  if (v) return std::move(v).value();
  return utf8_lossy(raw_value);
}

XmlAttrIter::XmlAttrIter(const XmlAttrIter& o)
    : rest_(o.rest_), names_(o.names_), parsed_(o.parsed_) {
  if (o.seen_) seen_ = std::make_unique<std::unordered_set<std::string_view>>(*o.seen_);
}

XmlAttrIter& XmlAttrIter::operator=(const XmlAttrIter& o) {
  if (this != &o) *this = XmlAttrIter(o);
  return *this;
}

std::optional<XmlAttr> XmlAttrIter::next() {
  // Few attributes: look back over the earlier ones; many: keep a set, so a
  // hostile tag with thousands of attributes stays linear.
  XmlAttr attr;
  while (true) {
    if (!parse_attr(rest_, attr)) {
      rest_ = {};
      return std::nullopt;
    }
    bool repeated = false;
    if (parsed_ < kLookBack) {
      // The names parsed so far are kept: a tag is not parsed over again.
      for (std::size_t i = 0; i < parsed_ && !repeated; ++i) repeated = names_[i] == attr.name;
      names_[parsed_++] = attr.name;
    } else {
      // The first names parsed are all kept in names_: they start the set.
      if (!seen_) {
        seen_ = std::make_unique<std::unordered_set<std::string_view>>(names_.begin(), names_.end());
      }
      repeated = !seen_->insert(attr.name).second;
    }
    if (repeated) continue;
    return attr;
  }
}

XmlReader::XmlReader(std::string_view text, XmlOptions options) : text_(text), options_(options) {
  // A UTF-8 byte order mark is not content.
  if (text_.size() >= 3 && text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

std::string_view XmlReader::local_name() const { return opc::local_name(name_); }

Result<XmlEvent, std::string> XmlReader::fail(std::string message) {
  done_ = true;
  error_ = std::move(message);
  return unexpected(error_);
}

Result<XmlEvent, std::string> XmlReader::next() {
  if (!partial_) {
    auto r = advance();
    current_ = r ? *r : XmlEvent::Eof;
    return r;
  }
  // An event stands when it ends before the end of the prefix (a text only
  // when its '<' is there); anything else is read again with more text. Events
  // change the reader's state only when they succeed.
  const std::size_t from = pos_;
  auto r = advance();
  if (r && *r != XmlEvent::Eof && !(*r == XmlEvent::Text && pos_ >= text_.size())) {
    current_ = *r;
    return r;
  }
  pos_ = from;
  event_start_ = from;
  done_ = false;
  error_.clear();
  needs_more_ = true;
  current_ = XmlEvent::Eof;
  return XmlEvent::Eof;
}

void XmlReader::extend(std::string_view text, bool complete) {
  // The byte order mark may not have been whole when the reader was made.
  if (pos_ == 0 && text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  text_ = text;
  partial_ = !complete;
  needs_more_ = false;
}

Result<XmlEvent, std::string> XmlReader::advance() {
  if (pending_end_) {
    pending_end_ = false;
    --depth_;
    if (options_.check_end_names) open_names_.pop_back();
    event_start_ = pos_;
    return XmlEvent::End;
  }
  if (done_) {
    if (!error_.empty()) return unexpected(error_);
    return XmlEvent::Eof;
  }
  const std::string_view t = text_;
  while (true) {
    if (pos_ >= t.size()) {
      done_ = true;
      event_start_ = t.size();
      name_ = {};
      raw_ = {};
      attrs_ = {};
      return XmlEvent::Eof;
    }
    const std::size_t start = pos_;
    event_start_ = start;
    if (t[start] != '<') {
      const char* lt = find_near(t, start, '<');
      std::size_t end = lt ? static_cast<std::size_t>(lt - t.data()) : t.size();
      pos_ = end;
      std::string_view raw = t.substr(start, end - start);
      if (options_.trim_text) {
        raw = trim(raw);
        if (raw.empty()) continue;
      }
      raw_ = raw;
      return XmlEvent::Text;
    }
    if (start + 1 >= t.size()) return fail("unexpected end of input after '<'" + at_byte(start));
    const char c = t[start + 1];
    if (c == '/') return end_tag(start);
    if (c == '?') return processing_instruction(start);
    if (c == '!') return markup_declaration(start);
    return start_tag(start);
  }
}

Result<XmlEvent, std::string> XmlReader::start_tag(std::size_t start) {
  const std::string_view t = text_;
  std::size_t i = start + 1;
  while (i < t.size() && !name_stop(t[i])) ++i;
  if (i == start + 1) return fail("expected an element name after '<'" + at_byte(start));
  name_ = t.substr(start + 1, i - start - 1);
  // Find the closing '>' outside quoted attribute values.
  std::size_t attrs_start = i;
  std::size_t gt = 0;
  const std::size_t size = t.size();
  while (true) {
    while (i < size && kTagClass[static_cast<unsigned char>(t[i])] == 0) ++i;
    if (i >= size) return fail("unclosed start tag" + at_byte(start));
    if (t[i] == '>') {
      gt = i;
      break;
    }
    const char* close = find_near(t, i + 1, t[i]);
    if (close == nullptr) return fail("unclosed attribute value in start tag" + at_byte(start));
    i = static_cast<std::size_t>(close - t.data()) + 1;
  }
  pos_ = gt + 1;
  raw_ = {};
  bool empty = gt > attrs_start && t[gt - 1] == '/';
  attrs_ = t.substr(attrs_start, (empty ? gt - 1 : gt) - attrs_start);
  if (empty && !options_.expand_empty) return XmlEvent::Empty;
  ++depth_;
  if (options_.check_end_names) open_names_.push_back(name_);
  if (empty) pending_end_ = true;
  return XmlEvent::Start;
}

Result<XmlEvent, std::string> XmlReader::end_tag(std::size_t start) {
  const std::string_view t = text_;
  const char* g = find_near(t, start + 2, '>');
  if (g == nullptr) return fail("unclosed end tag" + at_byte(start));
  std::size_t gt = static_cast<std::size_t>(g - t.data());
  std::string_view inner = t.substr(start + 2, gt - start - 2);
  std::size_t n = 0;
  while (n < inner.size() && !name_stop(inner[n])) ++n;
  std::string_view name = inner.substr(0, n);
  if (name.empty() || !trim(inner.substr(n)).empty())
    return fail("malformed end tag" + at_byte(start));
  name_ = name;
  raw_ = {};
  attrs_ = {};
  pos_ = gt + 1;
  if (options_.check_end_names) {
    if (open_names_.empty()) {
      return fail("unexpected end tag </" + std::string(name) + ">" + at_byte(start));
    }
    std::string_view top = open_names_.back();
    if (top != name) {
      return fail("end tag </" + std::string(name) + "> does not match start tag <" +
                  std::string(top) + ">" + at_byte(start));
    }
    open_names_.pop_back();
  }
  if (depth_ > 0) --depth_;
  return XmlEvent::End;
}

Result<XmlEvent, std::string> XmlReader::processing_instruction(std::size_t start) {
  const std::string_view t = text_;
  std::size_t close = find_seq(t, start + 2, "?>");
  if (close == std::string_view::npos) return fail("unclosed processing instruction" + at_byte(start));
  raw_ = t.substr(start + 2, close - start - 2);
  std::size_t n = 0;
  while (n < raw_.size() && !is_space(raw_[n])) ++n;
  name_ = raw_.substr(0, n);
  attrs_ = {};
  pos_ = close + 2;
  if (name_.empty()) return fail("processing instruction without target" + at_byte(start));
  return name_ == "xml" ? XmlEvent::Decl : XmlEvent::PI;
}

Result<XmlEvent, std::string> XmlReader::markup_declaration(std::size_t start) {
  const std::string_view t = text_;
  std::string_view rest = t.substr(start);
  name_ = {};
  attrs_ = {};
  if (rest.starts_with("<!--")) {
    std::size_t close = find_seq(t, start + 4, "-->");
    if (close == std::string_view::npos) return fail("unclosed comment" + at_byte(start));
    raw_ = t.substr(start + 4, close - start - 4);
    pos_ = close + 3;
    return XmlEvent::Comment;
  }
  if (rest.starts_with("<![CDATA[")) {
    std::size_t close = find_seq(t, start + 9, "]]>");
    if (close == std::string_view::npos) return fail("unclosed CDATA section" + at_byte(start));
    raw_ = t.substr(start + 9, close - start - 9);
    pos_ = close + 3;
    return XmlEvent::CData;
  }
  if (rest.starts_with("<!DOCTYPE")) {
    // The internal subset may hold '>' inside brackets and quotes; it is skipped, never expanded.
    std::size_t i = start + 9;
    int brackets = 0;
    while (i < t.size()) {
      char ch = t[i];
      if (ch == '"' || ch == '\'') {
        const char* close = find(t, i + 1, ch);
        if (close == nullptr) break;
        i = static_cast<std::size_t>(close - t.data()) + 1;
        continue;
      }
      if (ch == '[') {
        ++brackets;
      } else if (ch == ']') {
        if (brackets > 0) --brackets;
      } else if (ch == '>' && brackets == 0) {
        raw_ = trim(t.substr(start + 9, i - start - 9));
        pos_ = i + 1;
        return XmlEvent::DocType;
      }
      ++i;
    }
    return fail("unclosed document type declaration" + at_byte(start));
  }
  return fail("unknown markup declaration" + at_byte(start));
}

Result<std::string, std::string> XmlReader::text() const {
  std::string out;
  TW_TRY(append_text(out));
  return out;
}

Result<void, std::string> XmlReader::append_text(std::string& out) const {
  if (raw_.empty()) return {};
  // Only Text carries references; CDATA and the rest are verbatim.
  if (current_ != XmlEvent::Text) {
    out.append(raw_);
    return {};
  }
  return unescape_into(out, raw_, static_cast<std::size_t>(raw_.data() - text_.data()));
}

std::optional<std::string_view> XmlReader::raw_attr(std::string_view local) const {
  std::string_view rest = attrs_;
  XmlAttr a;
  while (parse_attr(rest, a)) {
    if (a.local() == local) return a.raw_value;
  }
  return std::nullopt;
}

std::optional<std::string> XmlReader::attr(std::string_view local) const {
  auto raw = raw_attr(local);
  if (!raw) return std::nullopt;
  return XmlAttr{{}, *raw}.value();
}

}  // namespace tarnwick::opc
