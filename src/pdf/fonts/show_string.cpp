/*
 * Turns the bytes of a shown string into UTF-8 text. decode_show_bytes tries its sources in a
 * fixed order and takes the first that gives text: the page's maps, the document's maps, the
 * font's Differences, signs of UTF-16 or UTF-8 in the bytes, the library encoding, and last the
 * bytes' own values. Where a font has several maps, pick_best weighs their readings with
 * english_score and remembers its choice per font key in the caller's SlotChoiceCache. The
 * optional ByteTextCache is keyed by the addresses of the maps and the encoding, so these must
 * stay in place and unchanged while it is in use.
 */
#include "pdf/fonts/show_string.hpp"

#include <limits>
#include <memory>

namespace tarnwick::pdf::fonts {

namespace {

// Asked of every code's text, mostly a character or two: one pass, no
// library search.
bool has_bad_char(std::string_view t) {
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c == 0) return true;
    // Looks for EF BF BD, the UTF-8 form of U+FFFD. The length test comes first, so the two bytes
    // after this one are read only when they exist.
    if (c == 0xEF && n - i >= 3 && static_cast<unsigned char>(t[i + 1]) == 0xBF &&
        static_cast<unsigned char>(t[i + 2]) == 0xBD) {
      return true;
    }
  }
  return false;
}

// Rejects a capital code decoded to a single other lower-case letter, unless
// the font's ToUnicode map says so: subset fonts number their glyphs freely.
bool passes_case_check(const CodeMap& map, std::uint8_t code, std::string_view t) {
  if (map.from_tounicode || code < 'A' || code > 'Z') return true;
  if (t.size() != 1 || t[0] < 'a' || t[0] > 'z') return true;
  // Code 0x41 (A) may read as a, but b is refused, and the caller then goes on to its next source.
  return t[0] == static_cast<char>(code - 'A' + 'a');
}

// Joins a missing text and a refused one into none. An empty text passes, since a map may say that
// a code shows nothing.
std::optional<std::string> acceptable(const CodeMap& map, std::uint8_t code) {
  auto t = lookup_code(map, code);
  if (t && !has_bad_char(*t) && passes_case_check(map, code, *t)) return t;
  return std::nullopt;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once.
std::size_t char_count(std::string_view t) {
  std::size_t n = 0;
  for (char c : t) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Chooses between the reading so far, c, and the third map's, d3, for a string of n bytes. A
// non-empty d3 wins outright when c is empty or very short for its bytes: with n = 20, c gives way
// at 4 characters (8 < 10) but not at 5. Otherwise d3 must score more than 3 above c, so near ties
// keep c.
std::string tertiary_rule(std::string c, std::string d3, std::size_t n) {
  if (!d3.empty() && (c.empty() || 2 * char_count(c) < n / 2)) return d3;
  if (english_score(d3) > english_score(c) + 3) return d3;
  return c;
}

// Matches anywhere in the name and without regard to ASCII case, so a subset prefix or a style
// suffix does not hide the family.
bool is_symbol_font(std::optional<std::string_view> base_font) {
  if (!base_font) return false;
  std::string lower(*base_font);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower.find("symbol") != std::string::npos ||
         lower.find("wingdings") != std::string::npos ||
         lower.find("zapfdingbats") != std::string::npos;
}

// Expects a lower-case word. The longest entry has four letters, the same limit english_score puts
// on the words it asks about; a longer entry here would never match unless that limit grew too.
bool common_word(std::string_view w) {
  static constexpr std::string_view kWords[] = {
      "a",   "of",  "to",  "in",  "is",  "on",  "as",  "by",   "be",   "at",   "or",
      "it",  "the", "and", "for", "are", "not", "our", "that", "with", "from", "this"};
  for (auto k : kWords) {
    if (k == w) return true;
  }
  return false;
}

bool valid_utf8(std::string_view b) { return !find_utf8_fault(b); }

// Whether the text holds a character of U+F000..U+F0FF (EF 80 80 .. EF 83 BF
// in UTF-8).
bool has_symbol_private_use(std::string_view text) {
  // Written as i + 2 < size because size - 2 would wrap around for texts shorter than two bytes.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    auto b1 = static_cast<unsigned char>(text[i + 1]);
    if (static_cast<unsigned char>(text[i]) == 0xEF && b1 >= 0x80 && b1 <= 0x83) return true;
  }
  return false;
}

// A code no map knows stands for its own character, except where that would be
// a control character (C0 below 0x20, DEL and C1), which no page shows. A tab
// is white space between words, no control.
bool shows_as_itself(std::uint8_t code) {
  return (code >= 0x20 || code == '\t') && !(code >= 0x7F && code <= 0x9F);
}

// Appends a code no map knows as its own character, when it shows as one.
void append_unmapped(std::string& out, std::uint8_t code) {
  if (shows_as_itself(code)) append_utf8(out, static_cast<char32_t>(code));
}

}  // namespace

// Each byte becomes the scalar value of the same number. Bytes from 0x80 up take two bytes in
// UTF-8, so the reserved size is a lower bound.
std::string latin1_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) append_utf8(out, static_cast<char32_t>(static_cast<unsigned char>(b)));
  return out;
}

// Lifts each byte into the private-use range: 0xB7 becomes U+F0B7, which fold_symbol_private_use
// later turns into a bullet. Bytes below 0x20 are dropped, and a string made only of those gives
// none, as does a font that is not a symbol font.
std::optional<std::string> symbol_font_text(std::string_view bytes,
                                            std::optional<std::string_view> base_font) {
  if (!is_symbol_font(base_font)) return std::nullopt;
  std::string out;
  for (char b : bytes) {
    auto v = static_cast<unsigned char>(b);
    if (v >= 0x20) append_utf8(out, static_cast<char32_t>(0xF000 + v));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string fold_symbol_private_use(std::string_view text) {
  if (!has_symbol_private_use(text)) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto [c, len] = utf8_at(text, pos);
    // These values also lie in the general range below, so they must be tested first: otherwise
    // U+F0B7 would come out as U+00B7, a middle dot, and U+F0FC as a letter.
    if (c == 0xF0A1 || c == 0xF0A7 || c == 0xF0B7) {
      append_utf8(out, U'\u2022');
    } else if (c == 0xF0FC) {
      append_utf8(out, U'\u2713');
    } else if (c >= 0xF020 && c <= 0xF0FF) {
      // U+F041 becomes U+0041. U+F000 to U+F01F are copied unchanged, as their low bytes would be
      // control characters.
      append_utf8(out, static_cast<char32_t>(c - 0xF000));
    } else {
      out.append(text.substr(pos, len));
    }
    pos += len;
  }
  return out;
}

// Rates how much a text reads like prose, so that rival decodings of the same bytes can be
// compared. "the cat" has 6 letters, 1 space worth 2 and 1 common word worth 10, which makes 18.
// Control characters and U+FFFD cost 6 each, other symbols 2. Empty text scores 0.
std::int32_t english_score(std::string_view text) {
  std::int32_t spaces = 0, letters = 0, digits = 0, common = 0, heavy = 0, light = 0;
  std::string word;
  auto end_word = [&] {
    if (!word.empty() && word.size() <= 4 && common_word(word)) ++common;
    word.clear();
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto [c, len] = utf8_at(text, pos);
    pos += len;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      // Only short words can be common; longer ones need not be kept whole.
      if (word.size() <= 4) word.push_back(static_cast<char>(c | 0x20));
      ++letters;
      continue;
    }
    // Whatever is not an ASCII letter ends the word, including characters counted as letters
    // below.
    end_word();
    if (c == ' ') {
      ++spaces;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD) {
      ++heavy;
    } else if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
               (c >= 0x3040 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF) ||
               (c >= 0xF900 && c <= 0xFAFF)) {
      // Ideographs and kana earn what a Latin letter does, so East Asian text is not marked down
      // as a run of symbols.
      ++letters;
    } else {
      ++light;
    }
  }
  // The last word has no character after it to end it.
  end_word();
  // The weighted sum is taken in 64 bits, since the factors could carry it past 32 bits; it is
  // clamped before the cast.
  std::int64_t score = 2 * std::int64_t{spaces} + letters + digits + 10 * std::int64_t{common} -
                       6 * std::int64_t{heavy} - 2 * std::int64_t{light};
  // A long run of letters without one common word is suspect: 16 such letters score 1, while 15
  // still score 15.
  if (common == 0 && letters >= 16) score -= 15;
  if (score > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (score < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(score);
}

// Reads one single-byte code, asking the maps in rank order, then the Differences, then the code's
// own value. None is left only for a control code that no source gives a text.
std::optional<std::string> decode_code(const FontUnicodeMaps& maps,
                                       const FontEncodingMap* encoding, std::uint8_t code) {
  if (auto t = lookup_code(maps.first(), code)) {
    // An empty text is an answer: the code shows nothing.
    if (!has_bad_char(*t) && passes_case_check(maps.first(), code, *t)) return t;
  }
  // A code the first map cannot show goes to the others in rank order: a
  // small ToUnicode map ranked behind an embedded font's map still serves.
  if (maps.secondary) {
    if (auto t = acceptable(*maps.secondary, code)) return t;
  }
  if (const CodeMap* third = maps.third()) {
    if (auto t = acceptable(*third, code)) return t;
  }
  if (encoding) {
    if (auto it = encoding->find(code); it != encoding->end()) return utf8_of(it->second);
  }
  if (!shows_as_itself(code)) return std::nullopt;
  return utf8_of(static_cast<char32_t>(code));
}

// Reads a whole string through one map, in one of three layouts: one byte per code, lengths set by
// the first byte, or two bytes per code. Returns empty text when the map misses too many codes,
// which callers take as a sign that it does not fit.
std::string decode_codes(const CodeMap& map, std::string_view bytes) {
  std::string out;
  std::string buf;  // a range's character
  // m counts the codes read and misses those the map gave no usable text for; the test at the end
  // compares them.
  std::size_t misses = 0, m = 0;
  if (map.code_width == 1) {
    m = bytes.size();
    for (char ch : bytes) {
      auto b = static_cast<unsigned char>(ch);
      auto t = lookup_code_view(map, b, buf);
      if (t && !has_bad_char(*t)) {
        out += *t;
      } else {
        ++misses;
        // The code still counts as a miss though its own character is added, so a string made
        // mostly of such guesses is rejected at the end.
        append_unmapped(out, b);
      }
    }
  } else if (!map.lead_widths.empty()) {
    // Mixed lengths: each code is as long as its first byte says; a code cut
    // off at the end counts as a miss.
    for (std::size_t i = 0; i < bytes.size();) {
      ++m;
      // The loop moves on by this length alone, so every width must be at least 1.
      const std::size_t len = map.lead_widths[static_cast<unsigned char>(bytes[i])];
      if (i + len > bytes.size()) {
        ++misses;
        break;
      }
      std::uint32_t code = 0;
      // Codes are big-endian: bytes 81 40 make 0x8140. The lookup takes the low 16 bits.
      for (std::size_t k = 0; k < len; ++k) code = (code << 8) | static_cast<unsigned char>(bytes[i + k]);
      i += len;
      auto t = lookup_code_view(map, static_cast<std::uint16_t>(code), buf);
      if (t && !has_bad_char(*t)) {
        out += *t;
      } else {
        ++misses;
      }
    }
  } else {
    // The division drops an odd last byte: 5 bytes give 2 codes.
    m = bytes.size() / 2;
    for (std::size_t i = 0; i < m; ++i) {
      auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                             static_cast<unsigned char>(bytes[2 * i + 1]));
      auto t = lookup_code_view(map, code, buf);
      if (t && !has_bad_char(*t)) {
        out += *t;
      } else if (map.unmapped_codes_are_unicode && !(code >= 0xD800 && code <= 0xDFFF) &&
                 (code == 0x09 || code == 0x0A || (code >= 0x20 && code <= 0x7E) ||
                  code >= 0xA0)) {
        // Here the code is taken as the character itself, 0x0041 as A, and is not a miss.
        // Surrogates need their own exclusion because they lie above 0xA0 and would otherwise
        // pass; control codes other than tab and line feed stay misses.
        append_utf8(out, static_cast<char32_t>(code));
      } else {
        ++misses;
      }
    }
  }
  // Of 4 codes, 2 misses are accepted and 3 are not; a single code that misses empties the text,
  // since 1 > 0.
  if (m > 0 && misses > m / 2) return {};
  return out;
}

namespace {

// pick_best_decoding with the font's Differences and cache key looked up.
std::optional<std::string> pick_best(std::string_view bytes, const FontUnicodeMaps& maps,
                                     const FontEncodingMap* enc, std::uint32_t key,
                                     SlotChoiceCache& choice_cache, ByteTextCache* byte_texts) {
  const std::size_t n = bytes.size();
  // With one-byte codes the maps are weighed code by code in decode_code, so the per-font choice
  // and its cache play no part.
  if (maps.first().code_width == 1) {
    std::string out;
    if (byte_texts) {
      // The encoding belongs to the key because decode_code falls back on it: the same maps with
      // other Differences can give other texts.
      ByteTexts& known = (*byte_texts)[{&maps, enc}];
      for (char b : bytes) {
        const auto code = static_cast<std::uint8_t>(b);
        if (!known.known.test(code)) {
          // A code without text is stored as empty and marked known, so it is not looked up again;
          // emptiness alone could not tell it from a code not yet read.
          known.text[code] = decode_code(maps, enc, code).value_or("");
          known.known.set(code);
        }
        out += known.text[code];
      }
    } else {
      for (char b : bytes) {
        if (auto t = decode_code(maps, enc, static_cast<std::uint8_t>(b))) out += *t;
      }
    }
    // None lets decode_show_bytes go on to its next source.
    if (out.empty()) return std::nullopt;
    return out;
  }
  // An odd length cannot be whole two-byte codes, so the bytes are first tried as single codes.
  // Mixed-length maps are left out, as an odd length is normal there. If nothing comes of it, the
  // pairs are read below without the last byte.
  if (n % 2 == 1 && maps.first().lead_widths.empty()) {
    std::string out;
    for (char b : bytes) {
      if (auto t = acceptable(maps.first(), static_cast<std::uint8_t>(b))) out += *t;
    }
    if (!out.empty()) return out;
  }
  std::string d1 = decode_codes(maps.first(), bytes);
  if (!maps.secondary) {
    if (d1.empty()) return std::nullopt;
    const CodeMap* third = maps.third();
    if (!third) return d1;
    return tertiary_rule(std::move(d1), decode_codes(*third, bytes), n);
  }
  // Once the font's choice is taken, the chosen map alone is read while it
  // gives text.
  auto found = choice_cache.find(key);
  const SlotDecision taken =
      found == choice_cache.end() ? SlotDecision::Undecided : found->second.choice;
  // Returns before the other maps are read, which spares that work for each later string of a
  // settled font. A settled font whose map gives nothing here goes on below.
  if (taken == SlotDecision::Primary && !d1.empty()) return d1;
  std::string d2 = decode_codes(*maps.secondary, bytes);
  if (taken == SlotDecision::Secondary && !d2.empty()) return d2;
  SlotChoice& slot = choice_cache[key];
  std::uint64_t add = n;
  // Saturates instead of wrapping, since a wrapped count would fall back below the decision
  // threshold.
  slot.bytes_seen = slot.bytes_seen > std::numeric_limits<std::uint64_t>::max() - add
                        ? std::numeric_limits<std::uint64_t>::max()
                        : slot.bytes_seen + add;
  // The collected texts only serve the decision: once taken they stop growing.
  if (slot.choice == SlotDecision::Undecided) {
    slot.primary_text += d1;
    slot.secondary_text += d2;
  }
  std::string c;
  if (slot.choice == SlotDecision::Undecided && slot.bytes_seen >= kSlotDecisionBytes) {
    // The choice rests on all text collected for the font, and the second map must lead by more
    // than 5: 25 against 20 keeps the first, 26 against 20 takes the second. It is not reopened
    // here afterwards.
    bool second = english_score(slot.secondary_text) > english_score(slot.primary_text) + 5;
    slot.choice = second ? SlotDecision::Secondary : SlotDecision::Primary;
    slot.primary_text.clear();
    // clear alone keeps the capacity, and the slot stays in the cache after its texts have served.
    slot.primary_text.shrink_to_fit();
    slot.secondary_text.clear();
    slot.secondary_text.shrink_to_fit();
    c = second ? d2 : d1;
  } else if (slot.choice == SlotDecision::Undecided) {
    if (d1.empty()) {
      c = d2;
    } else if (d2.empty()) {
      c = d1;
    } else {
      // Too little has been seen to settle the font, so this string alone is judged, with a margin
      // of 3, and the slot stays undecided.
      c = english_score(d2) > english_score(d1) + 3 ? d2 : d1;
    }
  } else {
    // Reached only when the settled map gave no text, as a non-empty one has returned above. So c
    // is empty here: the rejected map does not step in, and only the third can still supply text.
    c = slot.choice == SlotDecision::Secondary ? d2 : d1;
  }
  if (const CodeMap* third = maps.third()) {
    c = tertiary_rule(std::move(c), decode_codes(*third, bytes), n);
  }
  if (c.empty()) return std::nullopt;
  return c;
}

}  // namespace

std::optional<std::string> pick_best_decoding(std::string_view bytes, std::string_view font_name,
                                              const FontUnicodeMaps& maps,
                                              const FontEncodings& font_encodings,
                                              const FontKeys& font_keys,
                                              SlotChoiceCache& choice_cache,
                                              ByteTextCache* byte_texts) {
  const FontEncodingMap* enc = nullptr;
  if (auto it = font_encodings.find(std::string(font_name)); it != font_encodings.end()) {
    enc = &it->second;
  }
  // Fonts without a key use slot 0 of the choice cache, as in decode_show_bytes.
  std::uint32_t key = 0;
  if (auto it = font_keys.find(std::string(font_name)); it != font_keys.end()) key = it->second;
  return pick_best(bytes, maps, enc, key, choice_cache, byte_texts);
}

// Gathers what is known of a font in one pass, so that many strings can be decoded without
// repeating the name lookups. The result points into the maps passed in and is valid only while
// their entries stay in place.
ShowFont find_show_font(std::string_view font_name, const FontMapCache& document_font_cache,
                        const FontKeys& font_keys, const PageFontMaps& font_maps,
                        const FontEncodings& font_encodings,
                        const LibraryEncodings& library_encodings) {
  const std::string name(font_name);
  ShowFont f;
  if (auto it = font_maps.find(name); it != font_maps.end()) f.page_maps = &it->second;
  if (auto it = font_keys.find(name); it != font_keys.end()) {
    f.has_key = true;
    f.key = it->second;
    // The document's cache is filed by font key, not by resource name, so a font without a key
    // cannot have maps from it.
    if (auto m = document_font_cache.find(it->second); m != document_font_cache.end()) {
      f.document_maps = &m->second;
    }
  }
  if (auto it = font_encodings.find(name); it != font_encodings.end()) f.encoding = &it->second;
  if (auto it = library_encodings.find(name); it != library_encodings.end()) {
    f.library = &it->second;
  }
  return f;
}

std::optional<std::string> decode_show_bytes(
    std::optional<std::string_view> operand, std::string_view font_name,
    std::optional<std::string_view> base_font, const FontMapCache& document_font_cache,
    const FontKeys& font_keys, const PageFontMaps& font_maps, const FontEncodings& font_encodings,
    const LibraryEncodings& library_encodings, SlotChoiceCache& choice_cache,
    ByteTextCache* byte_texts) {
  // Tested before the font lookups, which would be wasted without an operand.
  if (!operand) return std::nullopt;
  return decode_show_bytes(operand, find_show_font(font_name, document_font_cache, font_keys,
                                                   font_maps, font_encodings, library_encodings),
                           base_font, choice_cache, byte_texts);
}

std::optional<std::string> decode_show_bytes(std::optional<std::string_view> operand,
                                              const ShowFont& font,
                                              std::optional<std::string_view> base_font,
                                              SlotChoiceCache& choice_cache,
                                              ByteTextCache* byte_texts) {
  if (!operand) return std::nullopt;
  std::string_view bytes = *operand;
  const std::size_t n = bytes.size();
  bool mapped = false;
  // Each exit that returns text passes through this, so private-use symbols are folded whichever
  // source gave them; other text is moved, not copied.
  auto done = [](std::string t) {
    return has_symbol_private_use(t) ? fold_symbol_private_use(t) : std::move(t);
  };
  const std::uint32_t choice_key = font.has_key ? font.key : 0;

  if (font.page_maps) {
    // Set even if the maps then give nothing: further down it decides whether a failed library
    // decoding ends in none.
    mapped = true;
    if (auto t = pick_best(bytes, *font.page_maps, font.encoding, choice_key, choice_cache,
                           byte_texts)) {
      return done(std::move(*t));
    }
  }
  if (font.document_maps) {
    mapped = true;
    if (auto t = pick_best(bytes, *font.document_maps, font.encoding, choice_key, choice_cache,
                           byte_texts)) {
      return done(std::move(*t));
    }
  }
  if (font.encoding && n > 0 && !font.encoding->empty()) {
    const FontEncodingMap& enc = *font.encoding;
    // What each code reads as through the Differences alone, and whether
    // they name it.
    std::unique_ptr<ByteTexts> own;
    if (!byte_texts) own = std::make_unique<ByteTexts>();
    // The null first half keeps these texts, read through the Differences alone, apart from those
    // pick_best files for the same encoding together with maps.
    ByteTexts& known = byte_texts ? (*byte_texts)[{nullptr, &enc}] : *own;
    bool any = false;
    for (char ch : bytes) {
      const auto b = static_cast<std::uint8_t>(ch);
      if (!known.known.test(b)) {
        if (auto e = enc.find(b); e != enc.end()) {
          known.text[b] = utf8_of(e->second);
          // known marks a code as worked out, named marks that its text came from the Differences;
          // the step below depends on the second.
          known.named.set(b);
        } else {
          append_unmapped(known.text[b], b);
        }
        known.known.set(b);
      }
      any = any || known.named.test(b);
    }
    // If the array names none of the string's codes it says nothing about them, and the tests
    // below get their turn.
    if (any) {
      std::string out;
      for (char ch : bytes) out += known.text[static_cast<std::uint8_t>(ch)];
      if (!out.empty()) return done(std::move(out));
    }
  }
  if (n >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    // The first two bytes are the byte order mark and are not part of the text.
    return done(utf16be_to_utf8(bytes.substr(2)));
  }
  if (n % 2 == 0 && n >= 4) {
    std::size_t zeros = 0;
    for (char b : bytes) zeros += b == '\0';
    // Without a mark, UTF-16 is guessed when more than a quarter of the bytes are zero. 00 48 00
    // 69 has 2 zeros, 8 > 4, and reads as "Hi", which scores 2 and is accepted; a reading that
    // scores below 1 is dropped.
    if (zeros * 4 > n) {
      std::string t = utf16be_to_utf8(bytes);
      if (english_score(t) >= 1) return done(std::move(t));
    }
  }
  bool high = false;
  for (char b : bytes) high = high || static_cast<unsigned char>(b) >= 0x80;
  // Plain ASCII is valid UTF-8 too and so proves nothing; only a string with a byte of 0x80 or
  // more is accepted here, such as C3 A9.
  if (high && valid_utf8(bytes)) return done(std::string(bytes));

  if (font.library) {
    auto decoded = decode_with_library_encoding(*font.library, bytes);
    if (decoded) {
      // A U+FFFD in the result shows that the library encoding could not read some code, so the
      // text is not used as it is.
      if (decoded->find("\xEF\xBF\xBD") == std::string::npos) return done(std::move(*decoded));
      bool printable = true;
      for (char b : bytes) printable = printable && b >= 0x20 && b <= 0x7E;
      if (printable) return done(latin1_text(bytes));
      if (auto s = symbol_font_text(bytes, base_font)) return done(std::move(*s));
      // A font with maps or a key gets none here rather than a guess from its raw bytes; other
      // fonts go on to the steps below.
      if (mapped || font.has_key) return std::nullopt;
    }
  }
  if (auto s = symbol_font_text(bytes, base_font)) return done(std::move(*s));
  // Nothing knows these codes: each shows as its own character where that is
  // one a page can show.
  std::string shown;
  shown.reserve(bytes.size());
  for (char b : bytes) append_unmapped(shown, static_cast<std::uint8_t>(b));
  // A string of control codes alone gives empty text here, not none.
  return done(std::move(shown));
}

// An operand that yields no string bytes gives none. The view passed on refers to the local bytes,
// which live until the call returns.
std::optional<std::string> decode_show_string(
    const Object& operand, std::string_view font_name, std::optional<std::string_view> base_font,
    const FontMapCache& document_font_cache, const FontKeys& font_keys,
    const PageFontMaps& font_maps, const FontEncodings& font_encodings,
    const LibraryEncodings& library_encodings, SlotChoiceCache& choice_cache) {
  auto bytes = operand.string_bytes();
  if (!bytes) return std::nullopt;
  return decode_show_bytes(std::string_view(*bytes), font_name, base_font, document_font_cache,
                           font_keys, font_maps, font_encodings, library_encodings, choice_cache);
}

}  // namespace tarnwick::pdf::fonts
