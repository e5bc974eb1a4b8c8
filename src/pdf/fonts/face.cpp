/*
 * Answers questions about font programs through FreeType. The two free functions open a library
 * and face for a single call, while FontFace::open keeps both, with its own copy of the bytes, for
 * the object's life. It also lists the cmap subtables with their charmap indices, and glyph_of and
 * for_each_code use such an index to select the charmap before reading. That selection is state of
 * the face, changed even by const methods, so one FontFace must not be used by two threads at
 * once.
 */
#include "pdf/fonts/face.hpp"

#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace tarnwick::pdf::fonts {

namespace {

// The first tag holds NUL bytes, so its length is given; built from the bare literal, the view
// would end at the first NUL and be empty.
bool is_sfnt(std::string_view p) {
  if (p.size() < 4) return false;
  std::string_view tag = p.substr(0, 4);
  return tag == std::string_view("\x00\x01\x00\x00", 4) || tag == "OTTO" || tag == "true" ||
         tag == "ttcf";
}

bool qualifies(FT_UShort platform, FT_UShort encoding, FT_Long format) {
  if (platform == 0) return true;
  if (platform == 3 && (encoding == 1 || encoding == 0)) return true;
  return platform == 3 && encoding == 10 && (format == 12 || format == 13);
}

// Must be declared ahead of the Face that uses it, so that it is destroyed after it:
// FT_Done_FreeType also releases the library's faces, and FT_Done_Face on one of those would touch
// freed memory.
struct Library {
  FT_Library lib = nullptr;
  ~Library() {
    if (lib) FT_Done_FreeType(lib);
  }
};

struct Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

}  // namespace

bool font_program_maps_unicode(std::string_view program) {
  if (!is_sfnt(program)) return false;
  Library library;
  if (FT_Init_FreeType(&library.lib) != 0) return false;
  Face face;
  if (FT_New_Memory_Face(library.lib, reinterpret_cast<const FT_Byte*>(program.data()),
                         static_cast<FT_Long>(program.size()), 0, &face.face) != 0) {
    return false;
  }
  for (FT_Int i = 0; i < face.face->num_charmaps; ++i) {
    FT_CharMap cmap = face.face->charmaps[i];
    FT_Long format = FT_Get_CMap_Format(cmap);
    if (format < 0) continue;  // synthesised by the parser, not in the font
    if (!qualifies(cmap->platform_id, cmap->encoding_id, format)) continue;
    if (format == 8 || format == 14) continue;
    if (FT_Set_Charmap(face.face, cmap) != 0) return false;
    FT_UInt glyph = 0;
    // An empty charmap is told by glyph 0, not by the returned code, since 0 can be a mapped code.
    FT_Get_First_Char(face.face, &glyph);
    if (glyph != 0) return true;
  }
  return false;
}

std::vector<std::pair<std::uint8_t, std::string>> cff_encoding_glyph_names(
    std::string_view program) {
  std::vector<std::pair<std::uint8_t, std::string>> out;
  Library library;
  if (FT_Init_FreeType(&library.lib) != 0) return out;
  std::string table;  // the CFF table of an OpenType font
  if (is_sfnt(program)) {
    Face outer;
    if (FT_New_Memory_Face(library.lib, reinterpret_cast<const FT_Byte*>(program.data()),
                           static_cast<FT_Long>(program.size()), 0, &outer.face) != 0) {
      return out;
    }
    FT_ULong length = 0;
    // Without a buffer and with length 0 this call only reports the table's size; the second one
    // fills the buffer. A font without a CFF table ends here.
    if (FT_Load_Sfnt_Table(outer.face, TTAG_CFF, 0, nullptr, &length) != 0 || length == 0) {
      return out;
    }
    table.resize(length);
    if (FT_Load_Sfnt_Table(outer.face, TTAG_CFF, 0, reinterpret_cast<FT_Byte*>(table.data()),
                           &length) != 0) {
      return out;
    }
    // The view now points into `table`, which is declared before the face below and so outlives
    // it; FreeType reads a memory face's bytes until the face is done.
    program = table;
  }
  // Only CFF (major version 1) comes through this door.
  if (program.size() < 4 || program[0] != 1) return out;
  Face face;
  if (FT_New_Memory_Face(library.lib, reinterpret_cast<const FT_Byte*>(program.data()),
                         static_cast<FT_Long>(program.size()), 0, &face.face) != 0) {
    return out;
  }
  FT_Face f = face.face;
  if (!FT_HAS_GLYPH_NAMES(f)) return out;
  // The parser gives the program's own encoding as an Adobe charmap: expert
  // or custom ones are what the standard encoding would not tell.
  FT_CharMap own = nullptr;
  for (FT_Int i = 0; i < f->num_charmaps; ++i) {
    FT_CharMap cm = f->charmaps[i];
    if (cm->encoding == FT_ENCODING_ADOBE_CUSTOM || cm->encoding == FT_ENCODING_ADOBE_EXPERT) {
      own = cm;
    }
  }
  if (!own || FT_Set_Charmap(f, own) != 0) return out;
  for (FT_ULong code = 0; code < 256; ++code) {
    FT_UInt g = FT_Get_Char_Index(f, code);
    if (g == 0) continue;
    char buf[256];
    if (FT_Get_Glyph_Name(f, g, buf, sizeof buf) != 0 || buf[0] == '\0') continue;
    out.emplace_back(static_cast<std::uint8_t>(code), buf);
  }
  return out;
}

// Members are destroyed in reverse order: face, library, then the bytes the face reads. Keep that
// order when adding fields.
struct FontFace::Impl {
  std::string bytes;  // the parser reads from these for the face's life
  Library library;
  Face face;
  std::vector<CmapSubtable> subtables;
  bool has_cmap = false;
};

std::optional<FontFace> FontFace::open(std::string_view program) {
  if (!is_sfnt(program)) return std::nullopt;
  auto impl = std::make_unique<Impl>();
  // The copy must be in place before the face opens on it. Impl lives on the heap, so moving a
  // FontFace leaves the address FreeType holds unchanged, also for a short string stored inside
  // the object.
  impl->bytes.assign(program);
  if (FT_Init_FreeType(&impl->library.lib) != 0) return std::nullopt;
  if (FT_New_Memory_Face(impl->library.lib, reinterpret_cast<const FT_Byte*>(impl->bytes.data()),
                         static_cast<FT_Long>(impl->bytes.size()), 0, &impl->face.face) != 0) {
    return std::nullopt;
  }
  FT_Face f = impl->face.face;
  if (!FT_IS_SFNT(f)) return std::nullopt;
  FT_ULong length = 0;
  impl->has_cmap = FT_Load_Sfnt_Table(f, TTAG_cmap, 0, nullptr, &length) == 0;
  for (FT_Int i = 0; i < f->num_charmaps; ++i) {
    FT_CharMap cmap = f->charmaps[i];
    FT_Long format = FT_Get_CMap_Format(cmap);
    if (format < 0) continue;  // synthesised by the parser, not in the font
    // The index is the charmap's place in FreeType's list, not in `subtables`: if charmap 1 is
    // synthesised, charmaps 0 and 2 are kept with indices 0 and 2.
    impl->subtables.push_back({cmap->platform_id, cmap->encoding_id,
                               static_cast<std::int32_t>(format), static_cast<int>(i)});
  }
  return FontFace(std::move(impl));
}

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFace::FontFace(FontFace&&) noexcept = default;
FontFace& FontFace::operator=(FontFace&&) noexcept = default;
FontFace::~FontFace() = default;

std::uint32_t FontFace::glyph_count() const {
  FT_Long n = impl_->face.face->num_glyphs;
  return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

bool FontFace::has_cmap_table() const { return impl_->has_cmap; }

const std::vector<CmapSubtable>& FontFace::subtables() const { return impl_->subtables; }

// Glyph 0 means the code is not mapped. Ids above 0xFFFF are refused rather than cut to 16 bits,
// which would name another glyph.
std::optional<std::uint16_t> FontFace::glyph_of(const CmapSubtable& table,
                                                std::uint32_t code) const {
  if (table.format == 8 || table.format == 14) return std::nullopt;
  FT_Face f = impl_->face.face;
  if (table.index < 0 || table.index >= f->num_charmaps) return std::nullopt;
  if (FT_Set_Charmap(f, f->charmaps[table.index]) != 0) return std::nullopt;
  FT_UInt g = FT_Get_Char_Index(f, code);
  if (g == 0 || g > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(g);
}

// `visit` may call glyph_of with the same subtable, as record_glyph_code_point does, but not with
// another: that would switch the charmap, and FT_Get_Next_Char would go on in the wrong one.
void FontFace::for_each_code(const CmapSubtable& table,
                             const std::function<bool(std::uint32_t)>& visit) const {
  if (table.format == 8 || table.format == 14) return;
  FT_Face f = impl_->face.face;
  if (table.index < 0 || table.index >= f->num_charmaps) return;
  if (FT_Set_Charmap(f, f->charmaps[table.index]) != 0) return;
  FT_UInt g = 0;
  FT_ULong c = FT_Get_First_Char(f, &g);
  // Codes ascend strictly, so the walk ends; the bound guards damaged tables.
  std::uint64_t steps = 0;
  while (g != 0 && steps++ <= 0x110000) {
    if (!visit(static_cast<std::uint32_t>(c))) return;
    FT_ULong next = FT_Get_Next_Char(f, c, &g);
    if (g != 0 && next <= c) break;
    c = next;
  }
}

// A name that does not fit the 256-byte buffer comes back cut, since FT_Get_Glyph_Name truncates
// to the size given. An empty name counts as none.
std::optional<std::string> FontFace::glyph_name(std::uint16_t glyph) const {
  FT_Face f = impl_->face.face;
  if (!FT_HAS_GLYPH_NAMES(f) || glyph >= static_cast<std::uint32_t>(f->num_glyphs)) {
    return std::nullopt;
  }
  char buf[256];
  if (FT_Get_Glyph_Name(f, glyph, buf, sizeof buf) != 0 || buf[0] == '\0') return std::nullopt;
  return std::string(buf);
}

}  // namespace tarnwick::pdf::fonts
