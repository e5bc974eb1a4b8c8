// What the empty password opens in a document of the standard security
// handler, and the file key it yields, worked out once. The object library,
// asked to open such a document, tries each password twice and then derives
// the key again: for AES-256 (V 5) that is five runs of a costly hash where
// three do, and for the older revisions a hundred and fifty MD5 and sixty
// RC4 runs through a general cipher interface.
#pragma once

#include <cstdint>
#include <string>

namespace tarnwick::pdf {

// The encryption dictionary's values as the library reads them.
struct StandardSecurity {
  int version = 0;   // V
  int revision = 0;  // R
  int key_bytes = 0;  // the key length in bytes, as the library takes /Length
  int permissions = 0;  // P
  bool encrypt_metadata = true;
  // O and U padded with zero bytes to 32 (V below 5) or 48; OE and UE to 32.
  std::string owner, user, owner_key, user_key;
  std::string id;  // the first string of the trailer's two-item /ID, else empty
};

struct EmptyPasswordKey {
  enum class Outcome : std::uint8_t {
    Unknown,  // parameters this does not take on: left to the library
    Refused,  // neither the owner nor the user password is empty
    Opens,
  } outcome = Outcome::Unknown;
  std::string key;  // the file key, when it opens
};

// The empty password tried as the owner password, then as the user password,
// as the library tries it.
EmptyPasswordKey empty_password_key(const StandardSecurity& s);

}  // namespace tarnwick::pdf
