// Fixtures rewritten with the PDF object library's writer.
#pragma once

#include <string>

namespace tarnwick::pdf::testing {

// `pdf` encrypted under the given user and owner passwords: AES-256 of
// revision 6 (or the older 5), or RC4 of revision 2 or 3, or revision 4 with
// RC4 (`revision` -4) or AES-128.
std::string encrypt_pdf(const std::string& pdf, const char* user, const char* owner,
                        int revision = 6);

// `pdf` rewritten with its objects gathered in compressed object streams.
std::string pack_objects(const std::string& pdf);

}  // namespace tarnwick::pdf::testing
