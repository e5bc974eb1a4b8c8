// Decoding of shown strings: the font's ranked Unicode maps first (with a
// per-page choice between the first two, settled after 240 bytes of a
// font's strings), then Differences, UTF-16, UTF-8, the library encoding,
// a symbol-font rule and Latin-1; every text finally has the symbol fonts'
// private-use characters folded. Nothing fails.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "pdf/fonts/font_maps.hpp"
#include "pdf/fonts/font_tables.hpp"
#include "pdf/fonts/simple_encodings.hpp"
#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf::fonts {

enum class SlotDecision : std::uint8_t { Undecided, Primary, Secondary };

struct SlotChoice {
  std::string primary_text;
  std::string secondary_text;
  std::uint64_t bytes_seen = 0;  // saturating
  SlotDecision choice = SlotDecision::Undecided;
};

// Per page: font cache key (0 for fonts without one) to its choice.
using SlotChoiceCache = std::unordered_map<std::uint32_t, SlotChoice>;

// Page tables by font resource name.
using FontKeys = std::unordered_map<std::string, std::uint32_t>;
using PageFontMaps = std::unordered_map<std::string, FontUnicodeMaps>;
using LibraryEncodings = std::unordered_map<std::string, LibraryEncoding>;

// Bytes collected per undecided font before its choice is taken.
inline constexpr std::uint64_t kSlotDecisionBytes = 240;

// The text each one-byte code decodes to through one font's maps and
// Differences (`decode_code`; nothing reads as ""), filled in as codes are
// shown: a font's strings repeat the same few codes many times over.
struct ByteTexts {
  std::bitset<256> known;
  std::bitset<256> named;  // by the Differences, for the entry without maps
  std::array<std::string, 256> text;
};
// Kept with the font tables of one page or form, whose maps and Differences
// the keys point to (the document cache's maps outlive them); the entry
// without maps holds what the Differences alone read.
using ByteTextCache =
    std::map<std::pair<const FontUnicodeMaps*, const FontEncodingMap*>, ByteTexts>;

// None when `operand` is not a string object.
std::optional<std::string> decode_show_string(
    const Object& operand, std::string_view font_name, std::optional<std::string_view> base_font,
    const FontMapCache& document_font_cache, const FontKeys& font_keys,
    const PageFontMaps& font_maps, const FontEncodings& font_encodings,
    const LibraryEncodings& library_encodings, SlotChoiceCache& choice_cache);

// What decoding a font's strings looks up by its resource name, looked up
// once: its maps on the page and in the document cache (with the cache key),
// its Differences and its library encoding. The pointers are into the tables
// it was found in.
struct ShowFont {
  const FontUnicodeMaps* page_maps = nullptr;
  bool has_key = false;
  std::uint32_t key = 0;
  const FontUnicodeMaps* document_maps = nullptr;
  const FontEncodingMap* encoding = nullptr;
  const LibraryEncoding* library = nullptr;
};
ShowFont find_show_font(std::string_view font_name, const FontMapCache& document_font_cache,
                        const FontKeys& font_keys, const PageFontMaps& font_maps,
                        const FontEncodings& font_encodings,
                        const LibraryEncodings& library_encodings);
// decode_show_bytes with the font found.
std::optional<std::string> decode_show_bytes(std::optional<std::string_view> bytes,
                                             const ShowFont& font,
                                             std::optional<std::string_view> base_font,
                                             SlotChoiceCache& choice_cache,
                                             ByteTextCache* byte_texts);

// The same on the bytes of a string operand (none: the operand was no string).
std::optional<std::string> decode_show_bytes(
    std::optional<std::string_view> bytes, std::string_view font_name,
    std::optional<std::string_view> base_font, const FontMapCache& document_font_cache,
    const FontKeys& font_keys, const PageFontMaps& font_maps, const FontEncodings& font_encodings,
    const LibraryEncodings& library_encodings, SlotChoiceCache& choice_cache,
    ByteTextCache* byte_texts = nullptr);

std::optional<std::string> pick_best_decoding(std::string_view bytes, std::string_view font_name,
                                              const FontUnicodeMaps& maps,
                                              const FontEncodings& font_encodings,
                                              const FontKeys& font_keys,
                                              SlotChoiceCache& choice_cache,
                                              ByteTextCache* byte_texts = nullptr);
std::optional<std::string> decode_code(const FontUnicodeMaps& maps,
                                       const FontEncodingMap* encoding, std::uint8_t code);
std::string decode_codes(const CodeMap& map, std::string_view bytes);
std::int32_t english_score(std::string_view text);
std::optional<std::string> symbol_font_text(std::string_view bytes,
                                            std::optional<std::string_view> base_font);
std::string latin1_text(std::string_view bytes);
std::string fold_symbol_private_use(std::string_view text);

}  // namespace tarnwick::pdf::fonts
