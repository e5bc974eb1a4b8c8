// Text made fit for XML 1.0 before it is escaped into a part. XML cannot carry
// the C0 controls other than tab, line feed and carriage return, nor U+FFFE and
// U+FFFF; one such character (a form feed taken from a PDF, say) makes the
// whole part unreadable, so the writers filter every text they put out.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::opc {

enum class XmlForbidden {
  Drop,     // the character is left out
  Escape,   // written as the SpreadsheetML escape "_xHHHH_"
};

// `s` with the characters XML 1.0 forbids dropped or escaped, and malformed
// UTF-8 replaced by U+FFFD. In Escape mode a literal "_xHHHH_" in the text is
// guarded as "_x005F_xHHHH_", so that it reads back as written.
std::string xml_chars(std::string_view s, XmlForbidden mode = XmlForbidden::Drop);

}  // namespace tarnwick::opc
