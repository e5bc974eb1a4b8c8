// Typewriter faces told by their names: the faces of program listings.
#pragma once

#include <string_view>

namespace tarnwick::pdf::text {

// Whether a font's name (its BaseFont or resource name) names a typewriter
// face, e.g. Courier, Consolas or TeX's cmtt.
bool is_code_font(std::string_view font_name);

}  // namespace tarnwick::pdf::text
