// Use the library's std::shared_ptr interface, not its legacy pointer holder.
#define POINTERHOLDER_TRANSITION 4

#include "pdf/load/aes256_key.hpp"

#include <qpdf/QPDFCryptoImpl.hh>
#include <qpdf/QPDFCryptoProvider.hh>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TW_AES_NI 1
#endif

namespace tarnwick::pdf {
namespace {

using Bytes = unsigned char;

const Bytes* bytes_of(std::string_view s) { return reinterpret_cast<const Bytes*>(s.data()); }

std::string sha2(QPDFCryptoImpl& crypto, int bits, std::string_view data) {
  crypto.SHA2_init(bits);
  crypto.SHA2_update(bytes_of(data), data.size());
  crypto.SHA2_finalize();
  return crypto.SHA2_digest();
}

#if defined(TW_AES_NI)
__m128i next_round_key(__m128i key, __m128i assist) {
  assist = _mm_shuffle_epi32(assist, 0xff);
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  return _mm_xor_si128(key, assist);
}

// AES-128 in CBC mode over whole blocks, with the processor's AES
// instructions: the hash encrypts kilobytes a round.
__attribute__((target("aes"))) void aes128_cbc_encrypt_ni(const Bytes* key, const Bytes* iv,
                                                          Bytes* data, std::size_t blocks) {
  __m128i k[11];
  k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  k[1] = next_round_key(k[0], _mm_aeskeygenassist_si128(k[0], 0x01));
  k[2] = next_round_key(k[1], _mm_aeskeygenassist_si128(k[1], 0x02));
  k[3] = next_round_key(k[2], _mm_aeskeygenassist_si128(k[2], 0x04));
  k[4] = next_round_key(k[3], _mm_aeskeygenassist_si128(k[3], 0x08));
  k[5] = next_round_key(k[4], _mm_aeskeygenassist_si128(k[4], 0x10));
  k[6] = next_round_key(k[5], _mm_aeskeygenassist_si128(k[5], 0x20));
  k[7] = next_round_key(k[6], _mm_aeskeygenassist_si128(k[6], 0x40));
  k[8] = next_round_key(k[7], _mm_aeskeygenassist_si128(k[7], 0x80));
  k[9] = next_round_key(k[8], _mm_aeskeygenassist_si128(k[8], 0x1b));
  k[10] = next_round_key(k[9], _mm_aeskeygenassist_si128(k[9], 0x36));
  __m128i chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
  for (std::size_t b = 0; b < blocks; ++b) {
    auto* at = reinterpret_cast<__m128i*>(data + 16 * b);
    __m128i x = _mm_xor_si128(_mm_xor_si128(_mm_loadu_si128(at), chain), k[0]);
    for (int r = 1; r < 10; ++r) x = _mm_aesenc_si128(x, k[r]);
    chain = _mm_aesenclast_si128(x, k[10]);
    _mm_storeu_si128(at, chain);
  }
}

bool has_aes_ni() {
  static const bool yes = __builtin_cpu_supports("aes");
  return yes;
}
#endif

// AES in CBC mode over whole blocks of `data`, in place, through the
// library's cipher one block at a time (chained here).
void aes_cbc(QPDFCryptoImpl& crypto, bool encrypt, std::string_view key, const Bytes* iv,
             Bytes* data, std::size_t blocks) {
#if defined(TW_AES_NI)
  if (encrypt && key.size() == 16 && has_aes_ni()) {
    aes128_cbc_encrypt_ni(bytes_of(key), iv, data, blocks);
    return;
  }
#endif
  Bytes chain[16];
  std::memcpy(chain, iv, 16);
  Bytes scratch[16] = {};  // the cipher's own chaining block, unused in ECB mode
  crypto.rijndael_init(encrypt, bytes_of(key), key.size(), false, scratch);
  for (std::size_t b = 0; b < blocks; ++b) {
    Bytes* at = data + 16 * b;
    Bytes out[16];
    if (encrypt) {
      for (int i = 0; i < 16; ++i) at[i] ^= chain[i];
      crypto.rijndael_process(at, out);
      std::memcpy(chain, out, 16);
    } else {
      crypto.rijndael_process(at, out);
      for (int i = 0; i < 16; ++i) out[i] ^= chain[i];
      std::memcpy(chain, at, 16);
    }
    std::memcpy(at, out, 16);
  }
  crypto.rijndael_finalize();
}

// The password hash of revisions 5 and 6 for the empty password: SHA-256 of
// salt and user data, which revision 6 then stirs for at least 64 rounds
// (each round encrypts 64 copies of key and user data and hashes the result
// with SHA-256, -384 or -512 as the first 16 bytes choose) until the last
// byte of a round's cipher text is no larger than the round count less 32.
std::string password_hash(QPDFCryptoImpl& crypto, int revision, std::string_view salt,
                          std::string_view udata) {
  std::string k = sha2(crypto, 256, std::string(salt) + std::string(udata));
  if (revision < 6) return k;
  std::string e;
  for (int round = 1;; ++round) {
    const std::string k1 = k + std::string(udata);  // a multiple of 16 bytes
    e.clear();
    e.reserve(64 * k1.size());
    for (int i = 0; i < 64; ++i) e += k1;
    aes_cbc(crypto, true, std::string_view(k).substr(0, 16), bytes_of(k) + 16,
            reinterpret_cast<Bytes*>(e.data()), e.size() / 16);
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i) sum += static_cast<Bytes>(e[i]);
    static constexpr int kBits[3] = {256, 384, 512};
    k = sha2(crypto, kBits[sum % 3], e);
    if (round >= 64 && static_cast<Bytes>(e.back()) <= round - 32) break;
  }
  k.resize(32);
  return k;
}

}  // namespace

std::optional<std::string> empty_password_file_key(const Aes256Params& p) {
  if (p.owner.size() < 48 || p.user.size() < 48 || p.owner_key.size() < 32 ||
      p.user_key.size() < 32) {
    return std::nullopt;
  }
  std::shared_ptr<QPDFCryptoImpl> crypto = QPDFCryptoProvider::getImpl();
  const std::string_view o = p.owner, u = p.user;
  const std::string_view u48 = u.substr(0, 48);
  // Checked as the owner password first: its key then comes from OE.
  std::string_view salt, udata, encrypted_key;
  if (password_hash(*crypto, p.revision, o.substr(32, 8), u48) == o.substr(0, 32)) {
    salt = o.substr(40, 8);
    udata = u48;
    encrypted_key = std::string_view(p.owner_key).substr(0, 32);
  } else if (password_hash(*crypto, p.revision, u.substr(32, 8), {}) == u.substr(0, 32)) {
    salt = u.substr(40, 8);
    encrypted_key = std::string_view(p.user_key).substr(0, 32);
  } else {
    return std::nullopt;
  }
  const std::string intermediate = password_hash(*crypto, p.revision, salt, udata);
  std::string key(encrypted_key);
  const Bytes zero_iv[16] = {};
  aes_cbc(*crypto, false, intermediate, zero_iv, reinterpret_cast<Bytes*>(key.data()), 2);
  return key;
}

}  // namespace tarnwick::pdf
