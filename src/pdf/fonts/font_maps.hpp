// The ranked Unicode maps of each font (`FontUnicodeMaps`, up to three) and
// the document font cache that holds them by the object number of the
// ToUnicode stream, font program or descendant font they came from. Two
// roads: the page road builds maps for a ToUnicode stream held in the font
// dictionary itself; the document road (`load_font_maps`,
// `collect_resource_fonts`) fills the cache before pages are interpreted.
// Nothing fails: unreadable sources leave a slot or a font without maps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/fonts/code_map.hpp"
#include "pdf/fonts/font_tables.hpp"
#include "pdf/fonts/simple_encodings.hpp"
#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf::fonts {

// A map held by a document's fonts without a copy of its own: one kept for
// the whole process (a character collection's), or one made the first time
// it is asked for and then kept (a font program's map that serves only the
// codes a font's other maps cannot read, so that a document whose ToUnicode
// maps read every shown code decodes no program). The maker borrows the
// document, which outlives every reading of the cache.
class SharedMap {
 public:
  using Make = std::function<std::optional<CodeMap>()>;
  explicit SharedMap(Make make) : make_(std::move(make)) {}
  explicit SharedMap(std::shared_ptr<const CodeMap> map) : map_(std::move(map)) {}
  // Null when there is no map (the maker gave none).
  const CodeMap* get() const {
    if (make_) {
      if (auto m = make_()) map_ = std::make_shared<const CodeMap>(std::move(*m));
      make_ = nullptr;
    }
    return map_.get();
  }

 private:
  mutable Make make_;
  mutable std::shared_ptr<const CodeMap> map_;
};

struct FontUnicodeMaps {
  CodeMap primary;
  std::optional<CodeMap> secondary;
  std::optional<CodeMap> tertiary;
  // Set in place of `primary` for a map kept for the whole process (a
  // character collection's), which a document files without a copy.
  std::shared_ptr<const CodeMap> shared_primary = nullptr;
  // Set in place of `tertiary`: a shared map, or one made on first need.
  std::shared_ptr<const SharedMap> shared_tertiary = nullptr;

  const CodeMap& first() const { return shared_primary ? *shared_primary : primary; }
  // The third-ranked map, made now if it waited for a need; null for none.
  const CodeMap* third() const {
    if (tertiary) return &*tertiary;
    return shared_tertiary ? shared_tertiary->get() : nullptr;
  }
};

// Object number (generation left out) to the maps filed under it.
// `built_in_work` is what the document road has spent on maps made from the
// built-in character collection data: every font of a document may name the
// same large collection, and each gets its own copy. `tounicode` keeps each
// ToUnicode stream as parsed (null when it did not), for the pages' library
// encodings. `widths` and `encodings` hold the glyph widths and Differences
// of the fonts met on the way.
// A font program's map waits for a need (`SharedMap`); its charge is known
// only once made, between kBuiltInLoadWork and that plus 256 (one-byte
// codes), and `later_work` holds the maps whose charge is still open.
struct FontMapCache : std::unordered_map<std::uint32_t, FontUnicodeMaps> {
  std::uint64_t built_in_work = 0;
  std::vector<std::shared_ptr<const SharedMap>> later_work;
  ParsedToUnicodeMaps tounicode;
  SharedFontWidths widths;
  SharedFontEncodings encodings;
};
// Each such load costs kBuiltInLoadWork plus the entries it gave; past
// kMaxBuiltInMapWork the fonts that would need one more go without.
inline constexpr std::uint64_t kBuiltInLoadWork = std::uint64_t{1} << 14;
inline constexpr std::uint64_t kMaxBuiltInMapWork = std::uint64_t{1} << 23;
inline constexpr std::uint64_t kMaxLaterMapEntries = 256;

// Whether the budget has room for one more load: decided without making the
// waiting maps while their open charges cannot change the answer, else after
// making them and charging what they gave.
bool built_in_work_left(FontMapCache& cache);
using FontCache = FontMapCache;

using VisitedObjects = std::unordered_set<ObjectKey, ObjectKeyHash>;

// Page road. `tounicode` is the decoded stream (the raw bytes when decoding
// failed), borrowed for the call.
std::optional<FontUnicodeMaps> build_font_unicode_maps(std::string_view tounicode,
                                                       const Object& font,
                                                       const PdfDocument& doc);

// Document road: files maps for the fonts of one page or form; a key already
// in the cache is never rebuilt or replaced.
void load_font_maps(const FontDicts& fonts, const PdfDocument& doc, FontMapCache& cache);
// The fonts of the form XObjects a resources dictionary reaches, depth first
// (an explicit work list, so deep nesting costs no stack).
void collect_resource_fonts(const Object& resources, const PdfDocument& doc,
                            FontMapCache& cache, VisitedObjects& visited);

// Stores `maps` under `key`; gives back what the key held before.
std::optional<FontUnicodeMaps> cache_font_maps(FontMapCache& cache, std::uint32_t key,
                                               FontUnicodeMaps maps);

// T unchanged and, for Type0 Identity fonts whose ToUnicode codes look
// renumbered, an alternate map. The expansion writes each code once.
std::pair<CodeMap, std::optional<CodeMap>> build_type0_alternate_map(CodeMap tounicode,
                                                                    const Object& font,
                                                                    const PdfDocument& doc);

bool w_array_covers_cid(const Object& descendant, const PdfDocument& doc, std::uint16_t cid);

// The cache key of a font without ToUnicode on the page road.
std::optional<std::uint32_t> embedded_font_file(const PdfDocument& doc, const Object& font);

std::optional<Object> resolve_dict(const PdfDocument& doc, const Object& object);

}  // namespace tarnwick::pdf::fonts
