// The one door to the font-program parser (FreeType): what the PDF component
// asks of embedded TrueType and OpenType programs. Every call opens its own
// parser instance, so calls on different threads share nothing.
#pragma once

#include <string_view>

namespace tarnwick::pdf::fonts {

// True when `program` is an sfnt font (TrueType, "OTTO", "true", or the first
// font of a "ttcf" collection; a bare CFF program is refused) whose cmap has
// a Unicode subtable (platform 0; Windows encoding 1 or 0; Windows encoding
// 10 in format 12 or 13) that maps at least one code. Subtables the parser
// synthesises, and formats 8 and 14, do not count. The bytes are borrowed for
// the call only.
bool font_program_maps_unicode(std::string_view program);

}  // namespace tarnwick::pdf::fonts
