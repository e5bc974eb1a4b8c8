// The file key of a document encrypted with the AES-256 standard security
// handler (V 5), worked out once. The object library, asked to open such a
// document, runs the costly password hash five times (each password tried
// twice, then the key); the same decision and key take three runs at most.
#pragma once

#include <optional>
#include <string>

namespace tarnwick::pdf {

// The encryption dictionary's values as the library reads them: O and U
// padded with zero bytes to 48, OE and UE to 32.
struct Aes256Params {
  int revision = 0;  // R: 5 hashes once, 6 iterates
  std::string owner, user, owner_key, user_key;
};

// The file key that the empty password opens, as the owner password when it
// is that, else as the user password; absent when it is neither.
std::optional<std::string> empty_password_file_key(const Aes256Params& p);

}  // namespace tarnwick::pdf
