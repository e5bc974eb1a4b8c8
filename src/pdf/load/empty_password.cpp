// Use the library's std::shared_ptr interface, not its legacy pointer holder.
#define POINTERHOLDER_TRANSITION 4

#include "pdf/load/empty_password.hpp"

#include <qpdf/QPDFCryptoImpl.hh>
#include <qpdf/QPDFCryptoProvider.hh>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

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

// AES-256 (V 5): the password hash checks the owner password against O and
// the user password against U; the file key is OE or UE decrypted with a
// hash of the password that opened it.
EmptyPasswordKey aes256_key(QPDFCryptoImpl& crypto, const StandardSecurity& s) {
  EmptyPasswordKey out;
  if (s.owner.size() < 48 || s.user.size() < 48 || s.owner_key.size() < 32 ||
      s.user_key.size() < 32) {
    return out;
  }
  const std::string_view o = s.owner, u = s.user;
  const std::string_view u48 = u.substr(0, 48);
  std::string_view salt, udata, encrypted_key;
  if (password_hash(crypto, s.revision, o.substr(32, 8), u48) == o.substr(0, 32)) {
    salt = o.substr(40, 8);
    udata = u48;
    encrypted_key = std::string_view(s.owner_key).substr(0, 32);
  } else if (password_hash(crypto, s.revision, u.substr(32, 8), {}) == u.substr(0, 32)) {
    salt = u.substr(40, 8);
    encrypted_key = std::string_view(s.user_key).substr(0, 32);
  } else {
    out.outcome = EmptyPasswordKey::Outcome::Refused;
    return out;
  }
  const std::string intermediate = password_hash(crypto, s.revision, salt, udata);
  out.key = std::string(encrypted_key);
  const Bytes zero_iv[16] = {};
  aes_cbc(crypto, false, intermediate, zero_iv, reinterpret_cast<Bytes*>(out.key.data()), 2);
  out.outcome = EmptyPasswordKey::Outcome::Opens;
  return out;
}

// The padding that fills a password to 32 bytes; the empty password is all
// of it.
constexpr Bytes kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

void rc4(std::string_view key, Bytes* data, std::size_t n) {
  Bytes state[256];
  for (int i = 0; i < 256; ++i) state[i] = static_cast<Bytes>(i);
  Bytes j = 0;
  for (std::size_t i = 0, k = 0; i < 256; ++i) {
    j = static_cast<Bytes>(j + state[i] + static_cast<Bytes>(key[k]));
    std::swap(state[i], state[j]);
    if (++k == key.size()) k = 0;
  }
  Bytes a = 0, b = 0;
  for (std::size_t k = 0; k < n; ++k) {
    a = static_cast<Bytes>(a + 1);
    b = static_cast<Bytes>(b + state[a]);
    std::swap(state[a], state[b]);
    data[k] ^= state[static_cast<Bytes>(state[a] + state[b])];
  }
}

// RC4 run `rounds` times, round i with each key byte XOR i, i counting up
// from 0 (or down to 0).
void rc4_rounds(std::string_view key, Bytes* data, std::size_t n, int rounds, bool down) {
  std::string round_key(key);
  for (int r = 0; r < rounds; ++r) {
    const int x = down ? rounds - 1 - r : r;
    for (std::size_t i = 0; i < key.size(); ++i) {
      round_key[i] = static_cast<char>(static_cast<Bytes>(key[i]) ^ x);
    }
    rc4(round_key, data, n);
  }
}

// MD5 (RFC 1321), here rather than through the library's cipher interface:
// the key derivations hash 16 bytes at a time, a hundred and fifty times.
class Md5 {
 public:
  static std::string digest(std::string_view data) {
    std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::size_t at = 0;
    for (; at + 64 <= data.size(); at += 64) block(h, bytes_of(data) + at);
    // The rest, 0x80, zeros and the length in bits: one or two blocks.
    Bytes tail[128] = {};
    const std::size_t rest = data.size() - at;
    std::memcpy(tail, data.data() + at, rest);
    tail[rest] = 0x80;
    const std::size_t size = rest < 56 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    for (int i = 0; i < 8; ++i) tail[size - 8 + i] = static_cast<Bytes>(bits >> (8 * i));
    for (std::size_t b = 0; b < size; b += 64) block(h, tail + b);
    std::string out(16, '\0');
    for (int i = 0; i < 16; ++i) out[i] = static_cast<char>(h[i / 4] >> (8 * (i % 4)));
    return out;
  }

 private:
  static std::uint32_t rotate(std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

  // The 64 steps written out; each step's constant is the integer part of
  // |sin(step + 1)| times 2^32.
  static void block(std::uint32_t h[4], const Bytes* p) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
      m[i] = static_cast<std::uint32_t>(p[4 * i]) | static_cast<std::uint32_t>(p[4 * i + 1]) << 8 |
             static_cast<std::uint32_t>(p[4 * i + 2]) << 16 |
             static_cast<std::uint32_t>(p[4 * i + 3]) << 24;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
#define F(x, y, z) (((x) & (y)) | (~(x) & (z)))
#define G(x, y, z) (((x) & (z)) | ((y) & ~(z)))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define I(x, y, z) ((y) ^ ((x) | ~(z)))
#define TW_MD5_STEP(f, a, b, c, d, x, t, r) a = b + rotate(a + f(b, c, d) + (x) + (t), r)
    TW_MD5_STEP(F, a, b, c, d, m[0], 0xd76aa478u, 7);
    TW_MD5_STEP(F, d, a, b, c, m[1], 0xe8c7b756u, 12);
    TW_MD5_STEP(F, c, d, a, b, m[2], 0x242070dbu, 17);
    TW_MD5_STEP(F, b, c, d, a, m[3], 0xc1bdceeeu, 22);
    TW_MD5_STEP(F, a, b, c, d, m[4], 0xf57c0fafu, 7);
    TW_MD5_STEP(F, d, a, b, c, m[5], 0x4787c62au, 12);
    TW_MD5_STEP(F, c, d, a, b, m[6], 0xa8304613u, 17);
    TW_MD5_STEP(F, b, c, d, a, m[7], 0xfd469501u, 22);
    TW_MD5_STEP(F, a, b, c, d, m[8], 0x698098d8u, 7);
    TW_MD5_STEP(F, d, a, b, c, m[9], 0x8b44f7afu, 12);
    TW_MD5_STEP(F, c, d, a, b, m[10], 0xffff5bb1u, 17);
    TW_MD5_STEP(F, b, c, d, a, m[11], 0x895cd7beu, 22);
    TW_MD5_STEP(F, a, b, c, d, m[12], 0x6b901122u, 7);
    TW_MD5_STEP(F, d, a, b, c, m[13], 0xfd987193u, 12);
    TW_MD5_STEP(F, c, d, a, b, m[14], 0xa679438eu, 17);
    TW_MD5_STEP(F, b, c, d, a, m[15], 0x49b40821u, 22);
    TW_MD5_STEP(G, a, b, c, d, m[1], 0xf61e2562u, 5);
    TW_MD5_STEP(G, d, a, b, c, m[6], 0xc040b340u, 9);
    TW_MD5_STEP(G, c, d, a, b, m[11], 0x265e5a51u, 14);
    TW_MD5_STEP(G, b, c, d, a, m[0], 0xe9b6c7aau, 20);
    TW_MD5_STEP(G, a, b, c, d, m[5], 0xd62f105du, 5);
    TW_MD5_STEP(G, d, a, b, c, m[10], 0x02441453u, 9);
    TW_MD5_STEP(G, c, d, a, b, m[15], 0xd8a1e681u, 14);
    TW_MD5_STEP(G, b, c, d, a, m[4], 0xe7d3fbc8u, 20);
    TW_MD5_STEP(G, a, b, c, d, m[9], 0x21e1cde6u, 5);
    TW_MD5_STEP(G, d, a, b, c, m[14], 0xc33707d6u, 9);
    TW_MD5_STEP(G, c, d, a, b, m[3], 0xf4d50d87u, 14);
    TW_MD5_STEP(G, b, c, d, a, m[8], 0x455a14edu, 20);
    TW_MD5_STEP(G, a, b, c, d, m[13], 0xa9e3e905u, 5);
    TW_MD5_STEP(G, d, a, b, c, m[2], 0xfcefa3f8u, 9);
    TW_MD5_STEP(G, c, d, a, b, m[7], 0x676f02d9u, 14);
    TW_MD5_STEP(G, b, c, d, a, m[12], 0x8d2a4c8au, 20);
    TW_MD5_STEP(H, a, b, c, d, m[5], 0xfffa3942u, 4);
    TW_MD5_STEP(H, d, a, b, c, m[8], 0x8771f681u, 11);
    TW_MD5_STEP(H, c, d, a, b, m[11], 0x6d9d6122u, 16);
    TW_MD5_STEP(H, b, c, d, a, m[14], 0xfde5380cu, 23);
    TW_MD5_STEP(H, a, b, c, d, m[1], 0xa4beea44u, 4);
    TW_MD5_STEP(H, d, a, b, c, m[4], 0x4bdecfa9u, 11);
    TW_MD5_STEP(H, c, d, a, b, m[7], 0xf6bb4b60u, 16);
    TW_MD5_STEP(H, b, c, d, a, m[10], 0xbebfbc70u, 23);
    TW_MD5_STEP(H, a, b, c, d, m[13], 0x289b7ec6u, 4);
    TW_MD5_STEP(H, d, a, b, c, m[0], 0xeaa127fau, 11);
    TW_MD5_STEP(H, c, d, a, b, m[3], 0xd4ef3085u, 16);
    TW_MD5_STEP(H, b, c, d, a, m[6], 0x04881d05u, 23);
    TW_MD5_STEP(H, a, b, c, d, m[9], 0xd9d4d039u, 4);
    TW_MD5_STEP(H, d, a, b, c, m[12], 0xe6db99e5u, 11);
    TW_MD5_STEP(H, c, d, a, b, m[15], 0x1fa27cf8u, 16);
    TW_MD5_STEP(H, b, c, d, a, m[2], 0xc4ac5665u, 23);
    TW_MD5_STEP(I, a, b, c, d, m[0], 0xf4292244u, 6);
    TW_MD5_STEP(I, d, a, b, c, m[7], 0x432aff97u, 10);
    TW_MD5_STEP(I, c, d, a, b, m[14], 0xab9423a7u, 15);
    TW_MD5_STEP(I, b, c, d, a, m[5], 0xfc93a039u, 21);
    TW_MD5_STEP(I, a, b, c, d, m[12], 0x655b59c3u, 6);
    TW_MD5_STEP(I, d, a, b, c, m[3], 0x8f0ccc92u, 10);
    TW_MD5_STEP(I, c, d, a, b, m[10], 0xffeff47du, 15);
    TW_MD5_STEP(I, b, c, d, a, m[1], 0x85845dd1u, 21);
    TW_MD5_STEP(I, a, b, c, d, m[8], 0x6fa87e4fu, 6);
    TW_MD5_STEP(I, d, a, b, c, m[15], 0xfe2ce6e0u, 10);
    TW_MD5_STEP(I, c, d, a, b, m[6], 0xa3014314u, 15);
    TW_MD5_STEP(I, b, c, d, a, m[13], 0x4e0811a1u, 21);
    TW_MD5_STEP(I, a, b, c, d, m[4], 0xf7537e82u, 6);
    TW_MD5_STEP(I, d, a, b, c, m[11], 0xbd3af235u, 10);
    TW_MD5_STEP(I, c, d, a, b, m[2], 0x2ad7d2bbu, 15);
    TW_MD5_STEP(I, b, c, d, a, m[9], 0xeb86d391u, 21);
#undef TW_MD5_STEP
#undef I
#undef H
#undef G
#undef F
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  }
};

// The file key of the RC4-era revisions for a password (padded to 32 bytes):
// MD5 of password, O, P and the first /ID string (and four 0xFF bytes where
// revision 4 leaves the metadata in the clear), hashed again 50 times over
// its first key bytes from revision 3 on.
std::string rc4_file_key(const StandardSecurity& s, std::string_view padded_password) {
  std::string input(padded_password);
  input += s.owner;
  for (int i = 0; i < 4; ++i) {
    input.push_back(static_cast<char>(static_cast<std::uint32_t>(s.permissions) >> (8 * i)));
  }
  input += s.id;
  if (s.revision >= 4 && !s.encrypt_metadata) input.append(4, static_cast<char>(0xFF));
  std::string key = Md5::digest(input);
  const std::size_t n = static_cast<std::size_t>(s.key_bytes);
  if (s.revision >= 3) {
    for (int i = 0; i < 50; ++i) key = Md5::digest(std::string_view(key).substr(0, n));
  }
  key.resize(n);
  return key;
}

// RC4-era revisions (V below 5): the user password opens when the file key
// made from it encrypts the padding (revision 2: all 32 bytes of U; later
// revisions: an MD5 of padding and /ID, encrypted twenty times, the first 16
// bytes of U); the owner password opens when O, decrypted with a key made
// from it, gives a user password that opens. The file key is the library's
// own derivation from the user password.
EmptyPasswordKey rc4_key(const StandardSecurity& s) {
  EmptyPasswordKey out;
  // Revision 2 keys are 5 bytes, later ones 16 here: the key derivations of
  // shorter keys are left to the library.
  const bool r2 = s.revision == 2;
  if (s.owner.size() != 32 || s.user.size() != 32 || s.revision < 2 || s.revision > 4 ||
      s.key_bytes != (r2 ? 5 : 16)) {
    return out;
  }
  const std::string padding(reinterpret_cast<const char*>(kPadding), 32);
  // `password` is 32 bytes: the padding itself, or a password recovered from O.
  auto user_opens = [&](const std::string& password, std::string& key) {
    key = rc4_file_key(s, password);
    if (r2) {
      std::string u = padding;
      rc4(key, reinterpret_cast<Bytes*>(u.data()), u.size());
      return u == s.user;
    }
    std::string u = Md5::digest(padding + s.id);
    rc4_rounds(key, reinterpret_cast<Bytes*>(u.data()), u.size(), 20, false);
    return std::string_view(u) == std::string_view(s.user).substr(0, 16);
  };
  std::string owner_key = Md5::digest(padding);
  if (!r2) {
    for (int i = 0; i < 50; ++i) owner_key = Md5::digest(owner_key);
  }
  owner_key.resize(static_cast<std::size_t>(s.key_bytes));
  std::string recovered = s.owner;
  rc4_rounds(owner_key, reinterpret_cast<Bytes*>(recovered.data()), recovered.size(),
             r2 ? 1 : 20, true);
  if (user_opens(recovered, out.key) || user_opens(padding, out.key)) {
    out.outcome = EmptyPasswordKey::Outcome::Opens;
  } else {
    out.key.clear();
    out.outcome = EmptyPasswordKey::Outcome::Refused;
  }
  return out;
}

}  // namespace

EmptyPasswordKey empty_password_key(const StandardSecurity& s) {
  if (s.version < 5) return rc4_key(s);
  return aes256_key(*QPDFCryptoProvider::getImpl(), s);
}

}  // namespace tarnwick::pdf
