#include "pdf/fonts/face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace tarnwick::pdf::fonts {

namespace {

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
    FT_Get_First_Char(face.face, &glyph);
    if (glyph != 0) return true;
  }
  return false;
}

}  // namespace tarnwick::pdf::fonts
