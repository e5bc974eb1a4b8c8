// Text made fit for XML 1.0 before it is escaped into a part. XML cannot carry
// the C0 controls other than tab, line feed and carriage return, nor U+FFFE and
// U+FFFF; one such character (a form feed taken from a PDF, say) makes the
// whole part unreadable, so the writers filter every text they put out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::opc {

// One code point of UTF-8 at `i` (i < s.size()); `len` gets its byte length.
// A malformed sequence (overlong, surrogate, out of range, cut short) decodes
// as U+FFFD of length 1.
char32_t decode_utf8(std::string_view s, std::size_t i, std::size_t& len);

enum class XmlForbidden {
  Drop,     // the character is left out
  Escape,   // written as the SpreadsheetML escape "_xHHHH_"
};

// `s` with the characters XML 1.0 forbids dropped or escaped, and malformed
// UTF-8 replaced by U+FFFD. In Escape mode a literal "_xHHHH_" in the text is
// guarded as "_x005F_xHHHH_", so that it reads back as written.
std::string xml_chars(std::string_view s, XmlForbidden mode = XmlForbidden::Drop);

}  // namespace tarnwick::opc
