// Placeholder bodies until the implementations land.
#include "pdf/fonts/bcmap.hpp"
#include "pdf/fonts/cid_cmap.hpp"
#include "pdf/fonts/code_map.hpp"
#include "pdf/fonts/embedded_maps.hpp"
#include "pdf/fonts/face.hpp"
#include "pdf/fonts/font_maps.hpp"
#include "pdf/fonts/font_tables.hpp"
#include "pdf/fonts/glyph_names.hpp"
#include "pdf/fonts/show_string.hpp"
#include "pdf/fonts/simple_encodings.hpp"
#include "pdf/fonts/tounicode.hpp"

namespace tarnwick::pdf::fonts {
// Leaves the string as it was, so text built only through this call stays empty: utf16be_to_utf8
// in simple_encodings.cpp would return nothing for any input, and its one-byte decoding would keep
// only characters below 0x80.
void append_utf8(std::string&, char32_t) {}
std::string utf8_of(char32_t) { return {}; }
std::optional<std::string> lookup_code(const CodeMap&, std::uint16_t) { return std::nullopt; }
std::size_t entry_count(const CodeMap&) { return 0; }
// Hands back the first map and drops the second. Returning the by-value parameter moves it, so the
// entries are not copied a second time.
CodeMap merge_code_maps(CodeMap base, CodeMap) { return base; }
// The table is taken by reference and stays as the caller had it.
void insert_cid_mapping(CidTable&, std::uint16_t, std::uint16_t) {}
void merge_cid_maps(CidTable&, CidTable) {}
void sort_ranges(CodeMap&) {}
// With no name resolved, by_char in standard_widths.cpp makes empty tables, so Helvetica and Times
// fonts get no widths by code. Courier does not depend on this, since its width is fixed.
std::optional<char32_t> glyph_name_to_unicode(std::string_view) { return std::nullopt; }
GlyphNameTable build_glyph_name_table() { return {}; }
GlyphNameTable init_glyph_name_table() { return {}; }
// None counts as a stream that did not parse, so library_encoding_of in simple_encodings.cpp goes
// on to the font's Encoding.
std::optional<CodeMap> parse_tounicode_cmap(std::string_view) { return std::nullopt; }
std::optional<std::uint16_t> parse_hex_code(std::string_view) { return std::nullopt; }
std::optional<std::string> hex_dest_to_string(std::string_view) { return std::nullopt; }
bool is_unicode_white_space(char32_t) { return false; }
std::optional<std::filesystem::path> bcmap_directory() { return std::nullopt; }
std::optional<CodeMap> load_ucs2_bcmap(std::string_view) { return std::nullopt; }
std::optional<CodeMap> load_named_bcmap(std::string_view) { return std::nullopt; }
std::optional<CidCMap> load_cid_bcmap(std::string_view) { return std::nullopt; }
// Gives an error and not an empty CodeMap, which a caller would take for a successful parse.
Result<CodeMap, std::string> parse_bcmap(std::string_view) { return unexpected(std::string()); }
std::optional<CidCMap> parse_cid_bcmap(std::string_view) { return std::nullopt; }
Result<std::string, std::string> read_bcmap_value(BcmapReader&, std::size_t) { return unexpected(std::string()); }
Result<std::string, std::string> read_bcmap_string(BcmapReader&) { return unexpected(std::string()); }
std::optional<std::string> bcmap_dest_to_string(std::string_view) { return std::nullopt; }
std::optional<CodeMap> build_predefined_cmap_map(const Object&, const PdfDocument&) { return std::nullopt; }
std::optional<CidCMap> parse_cid_cmap(std::string_view) { return std::nullopt; }
std::optional<Object> descendant_font(const Object&, const PdfDocument&) { return std::nullopt; }
std::optional<CodeMap> build_cid_font_map(const Object&, const PdfDocument&) { return std::nullopt; }
std::optional<CodeMap> build_simple_font_map(const Object&, const PdfDocument&) { return std::nullopt; }
std::optional<CodeMap> read_embedded_font_cmap(std::string_view) { return std::nullopt; }
std::optional<CodeMap> parse_embedded_font(std::string_view) { return std::nullopt; }
std::optional<GlyphCodePoints> build_glyph_unicode_map(const FontFace&) { return std::nullopt; }
void record_glyph_code_point(const FontFace&, const CmapSubtable&, GlyphCodePoints&, std::uint32_t) {}
std::optional<CodeMap> cid_ordering_map(const Object&, const PdfDocument&) { return std::nullopt; }
std::optional<std::vector<std::uint16_t>> read_cid_to_gid_map(const Object&, const PdfDocument&) { return std::nullopt; }
std::optional<CodeMap> map_codes_through_gids(const CodeMap&, const std::vector<std::uint16_t>&) { return std::nullopt; }
std::optional<std::vector<std::uint16_t>> be_u16_values(std::string_view) { return std::nullopt; }
std::optional<Object> font_descriptor_of(const PdfDocument&, const Object&) { return std::nullopt; }
std::optional<ObjectKey> font_program_of(const Object&) { return std::nullopt; }
// The vector is a local static because the function returns a reference, which must stay valid
// after the call.
const std::vector<CidCodePoint>& korea1_table() { static const std::vector<CidCodePoint> t; return t; }
// Completes the type behind the unique_ptr that FontFace is built from. It must stand before the
// constructor, the moves and the destructor below, because destroying the pointer needs the
// complete type.
struct FontFace::Impl {};
// Gives no face for any input, so the constructor below is not reached from here.
std::optional<FontFace> FontFace::open(std::string_view) { return std::nullopt; }
FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defaulted here and not in the class, so that they are compiled
// where Impl is complete.
FontFace::FontFace(FontFace&&) noexcept = default;
FontFace& FontFace::operator=(FontFace&&) noexcept = default;
FontFace::~FontFace() = default;
std::uint32_t FontFace::glyph_count() const { return 0; }
bool FontFace::has_cmap_table() const { return false; }
const std::vector<CmapSubtable>& FontFace::subtables() const { static const std::vector<CmapSubtable> v; return v; }
std::optional<std::uint16_t> FontFace::glyph_of(const CmapSubtable&, std::uint32_t) const { return std::nullopt; }
// The callback is never called, so a caller that gathers codes through it ends with what it
// started with.
void FontFace::for_each_code(const CmapSubtable&, const std::function<void(std::uint32_t)>&) const {}
std::optional<std::string> FontFace::glyph_name(std::uint16_t) const { return std::nullopt; }
std::optional<FontUnicodeMaps> build_font_unicode_maps(std::string_view, const Object&, const PdfDocument&) { return std::nullopt; }
void load_font_maps(const FontDicts&, const PdfDocument&, FontMapCache&) {}
void collect_resource_fonts(const Object&, const PdfDocument&, FontMapCache&, VisitedObjects&) {}
// Nothing is stored in the cache: the maps passed in are destroyed with the parameter, and the
// caller gets none back.
std::optional<FontUnicodeMaps> cache_font_maps(FontMapCache&, std::uint32_t, FontUnicodeMaps) { return std::nullopt; }
// The map comes back as the first of the pair, moved and not copied, with no alternate beside it.
std::pair<CodeMap, std::optional<CodeMap>> build_type0_alternate_map(CodeMap t, const Object&, const PdfDocument&) { return {std::move(t), std::nullopt}; }
bool w_array_covers_cid(const Object&, const PdfDocument&, std::uint16_t) { return false; }
std::optional<std::uint32_t> embedded_font_file(const PdfDocument&, const Object&) { return std::nullopt; }
std::optional<Object> resolve_dict(const PdfDocument&, const Object&) { return std::nullopt; }
FontEncodingsResult build_font_encodings(const PdfDocument&, const FontDicts&) { return {}; }
FontWidthsTable build_font_widths(const PdfDocument&, const FontDicts&) { return {}; }
// None makes code_chars in standard_widths.cpp keep the plain base encoding.
std::optional<Differences> parse_differences(const PdfDocument&, const Object&) { return std::nullopt; }
std::optional<FontWidths> cid_font_widths(const PdfDocument&, const Object&) { return std::nullopt; }
std::optional<FontWidths> simple_font_widths(const PdfDocument&, const Object&) { return std::nullopt; }
std::optional<Object> resolve_array(const PdfDocument&, const Object&) { return std::nullopt; }
std::optional<std::uint16_t> pdf_u16(const Object&) { return std::nullopt; }
// Copies the bytes unchanged, so the result is valid UTF-8 only if the input was.
std::string lossy_utf8(std::string_view b) { return std::string(b); }
// Has the same signature as the function in simple_encodings.cpp, so a program can link only one
// of them. Zero marks an undefined code, so with this table and no Differences
// standard_font_widths skips all 256 codes and returns no widths but a space width of 250.
const ByteEncodingTable& base_encoding_table(BaseEncoding) { static const ByteEncodingTable t{}; return t; }
// With no name known, code_chars stays with Standard, and library_encoding_of in
// simple_encodings.cpp treats every Encoding name as a CMap name.
std::optional<BaseEncoding> base_encoding_named(std::string_view) { return std::nullopt; }
Result<LibraryEncoding, std::string> library_encoding_of(const PdfDocument&, const Object&) { return unexpected(std::string()); }
Result<std::string, std::string> decode_with_library_encoding(const LibraryEncoding&, std::string_view) { return unexpected(std::string()); }
std::string utf16be_to_utf8(std::string_view) { return {}; }
std::optional<std::string> decode_show_string(const Object&, std::string_view, std::optional<std::string_view>, const FontMapCache&, const FontKeys&, const PageFontMaps&, const FontEncodings&, const LibraryEncodings&, SlotChoiceCache&) { return std::nullopt; }
std::optional<std::string> decode_show_bytes(std::optional<std::string_view>, std::string_view, std::optional<std::string_view>, const FontMapCache&, const FontKeys&, const PageFontMaps&, const FontEncodings&, const LibraryEncodings&, SlotChoiceCache&) { return std::nullopt; }
// The choice cache is left alone: no bytes are counted and no choice is settled.
std::optional<std::string> pick_best_decoding(std::string_view, std::string_view, const FontUnicodeMaps&, const FontEncodings&, const FontKeys&, SlotChoiceCache&) { return std::nullopt; }
std::optional<std::string> decode_code(const FontUnicodeMaps&, const FontEncodingMap*, std::uint8_t) { return std::nullopt; }
std::string decode_codes(const CodeMap&, std::string_view) { return {}; }
// Every text scores the same, so comparing two scores cannot prefer either text.
std::int32_t english_score(std::string_view) { return 0; }
std::optional<std::string> symbol_font_text(std::string_view, std::optional<std::string_view>) { return std::nullopt; }
std::string latin1_text(std::string_view) { return {}; }
// Returns a copy of the text with any private-use characters still in it.
std::string fold_symbol_private_use(std::string_view t) { return std::string(t); }
}  // namespace tarnwick::pdf::fonts
