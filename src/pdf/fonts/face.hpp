// The one door to the font-program parser (FreeType): what the PDF component
// asks of embedded TrueType and OpenType programs. Every face opens its own
// parser instance, so faces on different threads share nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::pdf::fonts {

// True when `program` is an sfnt font (TrueType, "OTTO", "true", or the first
// font of a "ttcf" collection; a bare CFF program is refused) whose cmap has
// a Unicode subtable (platform 0; Windows encoding 1 or 0; Windows encoding
// 10 in format 12 or 13) that maps at least one code. Subtables the parser
// synthesises, and formats 8 and 14, do not count. The bytes are borrowed for
// the call only.
bool font_program_maps_unicode(std::string_view program);

// The built-in encoding of a CFF program, bare or the CFF table of an
// OpenType font: (code, glyph name) for the codes 0 to 255 that reach a
// glyph. Empty when the program uses the standard encoding, has no glyph
// names (CID-keyed) or does not open. The bytes are borrowed for the call.
std::vector<std::pair<std::uint8_t, std::string>> cff_encoding_glyph_names(
    std::string_view program);

// One subtable of a face's cmap table, in the table's order.
struct CmapSubtable {
  std::uint16_t platform = 0;
  std::uint16_t encoding = 0;
  std::int32_t format = 0;
  int index = 0;  // the parser's own charmap index
};

// A parsed sfnt face (face 0; the first face of a collection). Owns a copy
// of the program bytes. Bare CFF programs do not open.
class FontFace {
 public:
  static std::optional<FontFace> open(std::string_view program);

  FontFace(FontFace&&) noexcept;
  FontFace& operator=(FontFace&&) noexcept;
  ~FontFace();

  std::uint32_t glyph_count() const;
  bool has_cmap_table() const;
  // The cmap subtables present in the font (none synthesised by the parser).
  const std::vector<CmapSubtable>& subtables() const;
  // The glyph of `code` in `table`; none for no glyph, and always none for
  // formats 8 and 14.
  std::optional<std::uint16_t> glyph_of(const CmapSubtable& table, std::uint32_t code) const;
  // Calls `visit` for each code point the subtable maps to a glyph,
  // ascending, until it returns false.
  void for_each_code(const CmapSubtable& table,
                     const std::function<bool(std::uint32_t)>& visit) const;
  // The glyph name from the post table, else the CFF charset.
  std::optional<std::string> glyph_name(std::uint16_t glyph) const;

 private:
  struct Impl;
  explicit FontFace(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwick::pdf::fonts
