#include "pdf/fonts/font_maps.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/cid_cmap.hpp"
#include "pdf/fonts/cid_painter.hpp"
#include "pdf/fonts/cid_widths.hpp"
#include "pdf/fonts/embedded_maps.hpp"
#include "pdf/fonts/tounicode.hpp"
#include "pdf/fonts/type1_encoding.hpp"

namespace tarnwick::pdf::fonts {

namespace {

bool direct_name_is(const Object& o, std::string_view want) {
  if (o.reference()) return false;
  auto n = o.name();
  return n && *n == want;
}

bool identity_encoding(const Object& font) {
  Object enc = font.get("Encoding");
  return direct_name_is(enc, "Identity-H") || direct_name_is(enc, "Identity-V");
}

std::optional<std::int64_t> integer_of(const Object& o) { return o.integer(); }

// The codes of `r` whose values are scalar values, as code subranges.
void valid_subranges(const CodeRange& r, std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) {
  if (r.start > r.end) return;
  auto clip = [&](std::uint64_t vlo, std::uint64_t vhi) {
    // Values base + (c - start) for c in start..end, limited to [vlo, vhi].
    std::uint64_t lo_v = std::max<std::uint64_t>(r.base, vlo);
    std::uint64_t hi_v = std::min<std::uint64_t>(std::uint64_t{r.base} + (r.end - r.start), vhi);
    if (lo_v > hi_v) return;
    out.emplace_back(static_cast<std::uint32_t>(r.start + (lo_v - r.base)),
                     static_cast<std::uint32_t>(r.start + (hi_v - r.base)));
  };
  clip(0, 0xD7FF);
  clip(0xE000, 0x10FFFF);
}

// T expanded into code -> text in ascending code order, each code written
// once: ranges are painted last to first so a later range wins, then singles
// over them. Only the codes T covers are visited, not the whole code space.
std::vector<std::pair<std::uint16_t, std::string>> expand_map(const CodeMap& t) {
  std::vector<std::pair<std::uint16_t, char32_t>> painted;
  if (!t.ranges.empty()) {
    UnpaintedCodes unpainted;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> parts;
    for (auto it = t.ranges.rbegin(); it != t.ranges.rend(); ++it) {
      parts.clear();
      valid_subranges(*it, parts);
      for (auto [lo, hi] : parts) {
        for (std::uint32_t c = unpainted.first_from(lo); c <= hi; c = unpainted.first_from(c)) {
          painted.emplace_back(static_cast<std::uint16_t>(c),
                               static_cast<char32_t>(it->base + (c - it->start)));
          unpainted.paint(c);
        }
      }
    }
    std::sort(painted.begin(), painted.end());
  }
  std::vector<std::uint16_t> singles;
  singles.reserve(t.singles.size());
  for (const auto& [code, text] : t.singles) singles.push_back(code);
  std::sort(singles.begin(), singles.end());
  std::vector<std::pair<std::uint16_t, std::string>> out;
  out.reserve(painted.size() + singles.size());
  auto p = painted.begin();
  for (std::uint16_t code : singles) {
    for (; p != painted.end() && p->first < code; ++p) out.emplace_back(p->first, utf8_of(p->second));
    if (p != painted.end() && p->first == code) ++p;  // the single wins
    out.emplace_back(code, t.singles.at(code));
  }
  for (; p != painted.end(); ++p) out.emplace_back(p->first, utf8_of(p->second));
  return out;
}

std::optional<std::string> stream_bytes(const PdfDocument& doc, const Object& stream) {
  if (!stream.is_stream()) return std::nullopt;
  auto bytes = doc.content_or_raw(stream);
  if (!bytes) return std::nullopt;
  return *bytes;
}

void file(FontMapCache& cache, std::uint32_t key, CodeMap primary,
          std::optional<CodeMap> secondary = std::nullopt,
          std::optional<CodeMap> tertiary = std::nullopt) {
  cache_font_maps(cache, key,
                  FontUnicodeMaps{std::move(primary), std::move(secondary), std::move(tertiary)});
}

// A map from the built-in collection data while the document's budget
// lasts; the load and the entries it gave are charged.
template <class Build>
std::optional<CodeMap> built_in_map(FontMapCache& cache, Build build) {
  if (!built_in_work_left(cache)) return std::nullopt;
  std::optional<CodeMap> m = build();
  cache.built_in_work += kBuiltInLoadWork + (m ? entry_count(*m) : 0);
  return m;
}

// The predefined CMap's map of a composite font while the budget lasts,
// charged as built_in_map does; a collection's own map is shared, not copied.
std::shared_ptr<const CodeMap> shared_predefined_map(FontMapCache& cache, const Object& font,
                                                     const PdfDocument& doc) {
  if (!built_in_work_left(cache)) return nullptr;
  auto m = predefined_cmap_map(font, doc);
  cache.built_in_work += kBuiltInLoadWork + (m ? entry_count(*m) : 0);
  return m;
}

void pass_tounicode(const Object& font, const PdfDocument& doc, FontMapCache& cache) {
  Object tu = font.get("ToUnicode");
  auto ref = tu.reference();
  if (!ref) return;
  // Tried before, also when nothing came of it: each page asks again.
  if (cache.count(ref->number) || cache.tounicode.count(ref->number)) return;
  auto bytes = stream_bytes(doc, tu);
  if (!bytes) return;
  auto t = parse_tounicode_cmap(*bytes);
  cache.tounicode.emplace(ref->number, t ? std::make_shared<const CodeMap>(*t) : nullptr);
  if (!t) {
    auto primary = built_in_map(cache, [&] { return build_cid_font_map(font, doc); });
    if (!primary) primary = build_simple_font_map(font, doc);
    if (primary) file(cache, ref->number, std::move(*primary));
    return;
  }
  auto [a, b] = build_type0_alternate_map(std::move(*t), font, doc);
  auto predefined = shared_predefined_map(cache, font, doc);
  if (entry_count(a) <= 9) {
    if (predefined) {
      cache_font_maps(cache, ref->number,
                      FontUnicodeMaps{{}, std::move(a), std::nullopt, std::move(predefined)});
      return;
    }
    auto c = build_simple_font_map(font, doc);
    if (!c) c = built_in_map(cache, [&] { return build_cid_font_map(font, doc); });
    if (c) {
      file(cache, ref->number, std::move(*c), std::move(a));
    } else {
      file(cache, ref->number, std::move(a), std::move(b));
    }
    return;
  }
  // A font in its program's own encoding (it names none) reads the codes a
  // partial ToUnicode map leaves out through the program's glyph names: the
  // program is read when such a code is shown.
  std::shared_ptr<const SharedMap> third;
  if (predefined) {
    third = std::make_shared<const SharedMap>(std::move(predefined));
  } else if (!font.has_key("Encoding") && built_in_work_left(cache)) {
    third = std::make_shared<const SharedMap>(
        [font, d = &doc] { return build_simple_font_map(font, *d); });
    cache.later_work.push_back(third);
  }
  FontUnicodeMaps maps{std::move(a), std::move(b), std::nullopt};
  maps.shared_tertiary = std::move(third);
  cache_font_maps(cache, ref->number, std::move(maps));
}

// A cache key for maps that belong to no object of their own (a font written
// directly in a resources dictionary): made of what the maps are built from,
// and above every object number a document can use, which stay below 2^31.
std::uint32_t content_key(std::string_view source) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : source) h = (h ^ c) * 16777619u;
  return h | 0x80000000u;
}

std::string ordering_of(const Object& descendant) {
  auto o = descendant.get("CIDSystemInfo").get("Ordering").string_bytes();
  return o ? *o : std::string();
}

// Where an Identity Type0 font without ToUnicode takes its maps from, and the
// cache key both roads use for them: the embedded program's number, or the
// descendant's when the descendant renumbers glyphs through a CIDToGIDMap
// stream (two descendants may share a program with different maps) or names
// no program at all. A descendant written out in full with no program builds
// its maps from its ordering or its W array alone, which make its key.
struct Type0Source {
  std::uint32_t key = 0;
  Object descendant;
  std::optional<ObjectKey> program;
};

std::optional<Type0Source> identity_type0_source(const Object& font) {
  if (!identity_encoding(font)) return std::nullopt;
  Object arr = font.get("DescendantFonts");
  if (!arr.is_array() || arr.size() == 0) return std::nullopt;
  Type0Source src{0, arr.at(0), std::nullopt};
  if (!src.descendant.is_dictionary()) return std::nullopt;
  Object descriptor = src.descendant.get("FontDescriptor");
  if (!descriptor.is_dictionary()) return std::nullopt;
  src.program = font_file_of(descriptor.get("FontFile2").reference(), descriptor);
  auto own = src.descendant.reference();
  const bool renumbered = src.descendant.get("CIDToGIDMap").is_stream();
  if (src.program && !renumbered) {
    src.key = src.program->number;
  } else if (own) {
    src.key = own->number;
  } else {
    std::string source = "identity\n" + ordering_of(src.descendant);
    if (w_cids_look_like_unicode(src.descendant)) source += "\nunicode";
    // The maps of an embedded program, renumbered by its glyph map, belong
    // to that program and map alone.
    if (src.program) {
      source += "\nprogram " + std::to_string(src.program->number);
      if (auto gids = src.descendant.get("CIDToGIDMap").reference()) {
        source += "\ngids " + std::to_string(gids->number);
      }
    }
    src.key = content_key(source);
  }
  if (src.key == 0) return std::nullopt;
  return src;
}

void pass_type0(const Object& font, const PdfDocument& doc, FontMapCache& cache) {
  if (font.has_key("ToUnicode")) return;
  auto src = identity_type0_source(font);
  if (!src || cache.count(src->key)) return;
  const std::uint32_t key = src->key;
  const Object& first = src->descendant;
  if (src->program) {
    Object stream = doc.fetch(*src->program);
    if (auto bytes = stream_bytes(doc, stream)) {
      if (auto m = parse_embedded_font(*bytes)) {
        file(cache, key, keyed_by_cid(std::move(*m), first, doc));
        return;
      }
    }
  }
  // Charged as a load of its own, though the map itself is shared.
  if (built_in_work_left(cache)) {
    auto m = shared_cid_ordering_map(first, doc);
    cache.built_in_work += kBuiltInLoadWork + (m ? entry_count(*m) : 0);
    if (m) {
      cache_font_maps(cache, key, FontUnicodeMaps{{}, std::nullopt, std::nullopt, std::move(m)});
      return;
    }
  }
  if (w_cids_look_like_unicode(first)) {
    CodeMap m;
    m.unmapped_codes_are_unicode = true;
    m.code_width = 2;
    file(cache, key, std::move(m));
  }
}

// The key of a Type0 font whose Encoding is a predefined or embedded CMap:
// the font's own object number; for a font without one, its CMap (name or
// stream object) and ordering, the two its maps are composed of, so fonts
// built alike share the entry.
std::optional<std::uint32_t> cmap_type0_key(const Object& font) {
  if (auto self = font.reference()) {
    if (self->number == 0) return std::nullopt;
    return self->number;
  }
  Object enc = font.get("Encoding");
  std::string source;
  if (auto r = enc.reference(); r && enc.is_stream()) {
    source = "stream " + std::to_string(r->number) + " " + std::to_string(r->generation);
  } else if (auto name = enc.name(); name && !enc.reference()) {
    source = "name " + *name;
  } else {
    return std::nullopt;
  }
  Object arr = font.get("DescendantFonts");
  if (arr.is_array() && arr.size() > 0) source += "\n" + ordering_of(arr.at(0));
  return content_key(source);
}

// Type0 fonts whose Encoding is a predefined or embedded CMap rather than
// Identity, without ToUnicode: the CMap composed with the collection's
// Unicode map. A font whose maps cannot be built files an empty map, so that
// no page tries again.
void pass_predefined(const Object& font, const PdfDocument& doc, FontMapCache& cache) {
  if (font.has_key("ToUnicode") || identity_encoding(font)) return;
  if (!direct_name_is(font.get("Subtype"), "Type0")) return;
  auto key = cmap_type0_key(font);
  if (!key || cache.count(*key)) return;
  if (auto m = shared_predefined_map(cache, font, doc)) {
    cache_font_maps(cache, *key, FontUnicodeMaps{{}, std::nullopt, std::nullopt, std::move(m)});
    return;
  }
  CodeMap none;
  none.code_width = 2;
  file(cache, *key, std::move(none));
}

void pass_simple(const Object& font, const PdfDocument& doc, FontMapCache& cache) {
  if (font.has_key("ToUnicode")) return;
  Object enc = font.get("Encoding");
  if (enc.reference() || enc.type() == ObjectType::Name || enc.is_dictionary()) return;
  Object subtype = font.get("Subtype");
  if (subtype.reference()) return;
  auto s = subtype.name();
  if (!s || *s == "Type0") return;
  Object descriptor = font.get("FontDescriptor");
  if (!descriptor.is_dictionary()) return;
  // Type 1 and bare CFF programs are read for their built-in encodings alone;
  // an OpenType program whose cmap tells nothing falls back on its CFF table's.
  enum class Kind { Sfnt, Cff, Type1 };
  Kind kind = Kind::Sfnt;
  std::optional<ObjectKey> program = descriptor.get("FontFile2").reference();
  if (!program) {
    program = descriptor.get("FontFile3").reference();
    kind = Kind::Cff;
  }
  if (!program) {
    program = descriptor.get("FontFile").reference();
    kind = Kind::Type1;
  }
  if (!program || cache.count(program->number)) return;
  Object stream = doc.fetch(*program);
  if (!stream.is_stream()) return;
  // On this pass an undecodable program skips the font.
  auto bytes = doc.decoded(stream);
  if (!bytes) return;
  auto m = kind == Kind::Type1 ? read_type1_encoding(*bytes) : read_embedded_font_cmap(*bytes);
  if (!m && kind == Kind::Cff) m = read_cff_encoding(*bytes);
  if (m) file(cache, program->number, std::move(*m));
}

}  // namespace

bool built_in_work_left(FontMapCache& cache) {
  const std::uint64_t waiting = cache.later_work.size();
  const std::uint64_t least = cache.built_in_work + waiting * kBuiltInLoadWork;
  if (least >= kMaxBuiltInMapWork) return false;
  if (least + waiting * kMaxLaterMapEntries < kMaxBuiltInMapWork) return true;
  for (const auto& later : cache.later_work) {
    const CodeMap* m = later->get();
    cache.built_in_work += kBuiltInLoadWork + (m ? entry_count(*m) : 0);
  }
  cache.later_work.clear();
  return cache.built_in_work < kMaxBuiltInMapWork;
}

std::optional<FontUnicodeMaps> cache_font_maps(FontMapCache& cache, std::uint32_t key,
                                               FontUnicodeMaps maps) {
  auto it = cache.find(key);
  if (it == cache.end()) {
    cache.emplace(key, std::move(maps));
    return std::nullopt;
  }
  FontUnicodeMaps old = std::move(it->second);
  it->second = std::move(maps);
  return old;
}

std::optional<Object> resolve_dict(const PdfDocument&, const Object& object) {
  if (object.is_dictionary()) return object;
  return std::nullopt;
}

std::optional<FontUnicodeMaps> build_font_unicode_maps(std::string_view tounicode,
                                                       const Object& font,
                                                       const PdfDocument& doc) {
  auto t = parse_tounicode_cmap(tounicode);
  if (!t) {
    auto primary = build_cid_font_map(font, doc);
    if (!primary) primary = build_simple_font_map(font, doc);
    if (!primary) return std::nullopt;
    return FontUnicodeMaps{std::move(*primary), std::nullopt, std::nullopt};
  }
  auto [a, b] = build_type0_alternate_map(std::move(*t), font, doc);
  auto c = build_predefined_cmap_map(font, doc);
  if (!c) c = build_cid_font_map(font, doc);
  if (!c) c = build_simple_font_map(font, doc);
  if (entry_count(a) < 10) {
    if (c) return FontUnicodeMaps{std::move(*c), std::move(a), std::nullopt};
    return FontUnicodeMaps{std::move(a), std::move(b), std::nullopt};
  }
  if (b && c && entry_count(*c) > entry_count(a)) {
    return FontUnicodeMaps{std::move(a), std::move(c), std::move(b)};
  }
  return FontUnicodeMaps{std::move(a), std::move(b), std::move(c)};
}

void load_font_maps(const FontDicts& fonts, const PdfDocument& doc, FontMapCache& cache) {
  for (const auto& [name, font] : fonts) pass_tounicode(font, doc, cache);
  for (const auto& [name, font] : fonts) pass_type0(font, doc, cache);
  for (const auto& [name, font] : fonts) pass_predefined(font, doc, cache);
  for (const auto& [name, font] : fonts) pass_simple(font, doc, cache);
  for (const auto& [name, font] : fonts) {
    share_font_widths(doc, font, cache.widths);
    share_font_encoding(doc, font, cache.encodings);
  }
}

void collect_resource_fonts(const Object& resources, const PdfDocument& doc,
                            FontMapCache& cache, VisitedObjects& visited) {
  struct Frame {
    std::vector<std::pair<std::string, Object>> entries;
    std::size_t next = 0;
  };
  auto xobjects_of = [](const Object& res) {
    Object x = res.get("XObject");
    return x.is_dictionary() ? x.entries() : std::vector<std::pair<std::string, Object>>{};
  };
  // An explicit stack keeps the depth-first order without recursion.
  std::vector<Frame> stack;
  stack.push_back({xobjects_of(resources), 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.entries.size()) {
      stack.pop_back();
      continue;
    }
    Object value = top.entries[top.next++].second;
    auto ref = value.reference();
    if (!ref || !visited.insert(*ref).second) continue;
    Object form = doc.fetch(*ref);
    if (!form.is_stream()) continue;
    Object dict = form.stream_dict();
    if (!direct_name_is(dict.get("Subtype"), "Form")) continue;
    Object res = dict.get("Resources");
    if (!res.is_dictionary()) continue;
    Object font_dict = res.get("Font");
    if (font_dict.is_dictionary()) {
      FontDicts fonts;
      for (auto& [name, f] : font_dict.entries()) {
        if (f.is_dictionary()) fonts.insert_or_assign(name, f);
      }
      load_font_maps(fonts, doc, cache);
    }
    stack.push_back({xobjects_of(res), 0});
  }
}

bool w_array_covers_cid(const Object& descendant, const PdfDocument&, std::uint16_t cid) {
  Object w = descendant.get("W");
  if (!w.is_array()) return false;
  std::size_t n = w.size();
  if (n == 0) return false;
  const std::int64_t c = cid;
  std::size_t i = 0;
  while (i < n) {
    auto first = integer_of(w.at(i));
    if (!first) return false;
    if (i + 1 >= n) return false;
    Object next = w.at(i + 1);
    if (next.is_array()) {
      auto count = static_cast<std::int64_t>(next.size());
      if (*first <= c && c <= *first + count - 1) return true;
      i += 2;
      continue;
    }
    auto last = integer_of(next);
    if (!last) return false;
    if (*first <= c && c <= *last) return true;
    i += 3;
  }
  return false;
}

std::pair<CodeMap, std::optional<CodeMap>> build_type0_alternate_map(CodeMap t,
                                                                    const Object& font,
                                                                    const PdfDocument& doc) {
  auto none = [&] { return std::pair<CodeMap, std::optional<CodeMap>>(std::move(t), std::nullopt); };
  if (!identity_encoding(font)) return none();
  if (t.singles.empty() && t.ranges.empty()) return none();
  std::uint32_t lowest = 0xFFFFFFFFu, highest = 0;
  for (const auto& [code, text] : t.singles) {
    lowest = std::min<std::uint32_t>(lowest, code);
    highest = std::max<std::uint32_t>(highest, code);
  }
  for (const auto& r : t.ranges) {
    lowest = std::min<std::uint32_t>(lowest, r.start);
    highest = std::max<std::uint32_t>(highest, r.end);
  }
  if (lowest <= 2) return none();
  auto desc = descendant_font(font, doc);
  if (!desc) return none();
  if (auto table = read_cid_to_gid_map(*desc, doc)) {
    if (auto m = map_codes_through_gids(t, *table)) {
      return {std::move(t), std::move(m)};
    }
  }
  Object w = desc->get("W");
  if (!w.is_array() || w.size() == 0) return none();
  auto first = w.at(0).integer();
  if (!first) return none();
  if (static_cast<std::uint16_t>(static_cast<std::uint64_t>(*first)) > 2) return none();
  if (w_array_covers_cid(*desc, doc, static_cast<std::uint16_t>(highest))) return none();
  CodeMap b;
  b.code_width = t.code_width;
  std::uint32_t k = 1;
  for (auto& [code, text] : expand_map(t)) {
    if (k > 0xFFFF) break;  // numbers past the 16-bit code space cannot be shown
    b.singles.emplace(static_cast<std::uint16_t>(k++), std::move(text));
  }
  return {std::move(t), std::move(b)};
}

std::optional<std::uint32_t> embedded_font_file(const PdfDocument& doc, const Object& font) {
  Object subtype = font.get("Subtype");
  auto s = subtype.name();
  if (s && *s == "Type0") {
    Object enc = font.get("Encoding");
    auto e = enc.name();
    if (!e || (*e != "Identity-H" && *e != "Identity-V")) {
      return cmap_type0_key(font);  // a predefined or embedded CMap
    }
    if (auto src = identity_type0_source(font)) return src->key;
    return std::nullopt;
  }
  Object descriptor = font.get("FontDescriptor");
  if (!descriptor.is_dictionary()) return std::nullopt;
  if (auto k = descriptor.get("FontFile2").reference()) return k->number;
  if (auto k = descriptor.get("FontFile3").reference()) return k->number;
  if (auto k = descriptor.get("FontFile").reference()) return k->number;
  return std::nullopt;
}

}  // namespace tarnwick::pdf::fonts
