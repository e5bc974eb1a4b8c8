/*
 * Judges from the name alone whether a font is a code face: the name is lowercased to match the
 * lowercase marks, and one mark anywhere in it is enough, so "ABCDEF+CMTT10" matches through
 * "cmtt".
 */
#include "pdf/interpret/code_faces.hpp"

#include <string>

#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::text {

bool is_code_font(std::string_view font_name) {
  // "cmtt" and "nimbusmon" are the typewriter faces that TeX documents embed.
  static constexpr std::string_view kMarks[] = {
      "courier",  "consolas",    "monaco",    "menlo",     "mono",
      "fixed",    "terminal",    "typewriter", "source code", "fira code",
      "jetbrains", "inconsolata", "dejavu sans mono", "liberation mono", "cmtt", "nimbusmon"};
  const std::string low = to_lower(font_name);
  for (std::string_view m : kMarks) {
    if (low.find(m) != std::string::npos) return true;
  }
  return false;
}

}  // namespace tarnwick::pdf::text
