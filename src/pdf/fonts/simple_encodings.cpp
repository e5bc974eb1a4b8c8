/*
 * Works out which text encoding a font dictionary implies and decodes shown bytes to UTF-8 with
 * it. library_encoding_of settles the kind, and decode_with_library_encoding then switches on that
 * kind and reads only the field that belongs to it: the base table, the CMap name or the ToUnicode
 * map. Failures come back as error results for the caller to handle.
 */
#include "pdf/fonts/simple_encodings.hpp"

#include "pdf/fonts/tounicode.hpp"

namespace tarnwick::pdf::fonts {

namespace {

// Indexed by the enumerator's value with no range check, so the included tables must stand in the
// order of BaseEncoding, Standard at 0 to PdfDoc at 4.
const ByteEncodingTable kTables[] = {
#include "pdf/fonts/encoding_data.inc"
};

}  // namespace

const ByteEncodingTable& base_encoding_table(BaseEncoding encoding) {
  return kTables[static_cast<std::size_t>(encoding)];
}

std::optional<BaseEncoding> base_encoding_named(std::string_view name) {
  if (name == "StandardEncoding") return BaseEncoding::Standard;
  if (name == "WinAnsiEncoding") return BaseEncoding::WinAnsi;
  if (name == "MacRomanEncoding") return BaseEncoding::MacRoman;
  if (name == "MacExpertEncoding") return BaseEncoding::MacExpert;
  if (name == "PDFDocEncoding") return BaseEncoding::PdfDoc;
  return std::nullopt;
}

std::string utf16be_to_utf8(std::string_view bytes) {
  std::string out;
  std::size_t n = bytes.size() / 2;
  auto unit = [&](std::size_t i) {
    return static_cast<std::uint32_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                      static_cast<unsigned char>(bytes[2 * i + 1]));
  };
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      std::uint32_t lo = unit(i + 1);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        append_utf8(out, static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)));
        ++i;
        continue;
      }
    }
    // Only the unpaired half is used up here, so the unit after it is still decoded on its own.
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    append_utf8(out, static_cast<char32_t>(u));
  }
  return out;
}

Result<LibraryEncoding, std::string> library_encoding_of(const PdfDocument& doc,
                                                         const Object& font,
                                                         const ParsedToUnicodeMaps* parsed) {
  LibraryEncoding out;
  Object tu = font.get("ToUnicode");
  bool unparsed = true;
  if (auto ref = tu.reference(); ref && parsed != nullptr) {
    if (auto it = parsed->find(ref->number); it != parsed->end()) {
      // An entry found with a null map means that the stream has already failed to parse, so it
      // goes straight on to Encoding.
      unparsed = false;
      if (it->second) {
        out.kind = LibraryEncoding::Kind::ToUnicode;
        out.cmap = it->second;
        return out;
      }
    }
  }
  if (unparsed && tu.is_stream()) {
    if (auto bytes = doc.content_or_raw(tu)) {
      if (auto map = parse_tounicode_cmap(*bytes)) {
        out.kind = LibraryEncoding::Kind::ToUnicode;
        out.cmap = std::make_shared<const CodeMap>(std::move(*map));
        return out;
      }
    }
  }
  Object enc = font.get("Encoding");
  if (enc.is_null()) return out;  // StandardEncoding
  if (auto name = enc.name()) {
    if (auto base = base_encoding_named(*name)) {
      out.base = *base;
      return out;
    }
    // Any other name is accepted here; one that cannot be decoded gives its error only in
    // decode_with_library_encoding.
    out.kind = LibraryEncoding::Kind::Named;
    out.name = *name;
    return out;
  }
  if (enc.is_dictionary()) {
    if (auto base = enc.get("BaseEncoding").name()) {
      // An unknown BaseEncoding leaves the Standard default, and Differences play no part in this
      // encoding.
      if (auto b = base_encoding_named(*base)) out.base = *b;
    }
    return out;
  }
  return unexpected(std::string("unsupported font encoding"));
}

Result<std::string, std::string> decode_with_library_encoding(const LibraryEncoding& encoding,
                                                              std::string_view bytes) {
  std::string out;
  switch (encoding.kind) {
    case LibraryEncoding::Kind::OneByte: {
      const ByteEncodingTable& t = base_encoding_table(encoding.base);
      out.reserve(bytes.size());
      for (char b : bytes) {
        char32_t u = t[static_cast<unsigned char>(b)];
        // A tab that the encoding leaves out is still the space it makes.
        if (u == 0 && b == '\t') u = '\t';
        if (u == 0) continue;
        if (u < 0x80) {
          out.push_back(static_cast<char>(u));
        } else {
          append_utf8(out, u);
        }
      }
      return out;
    }
    case LibraryEncoding::Kind::Named:
      if (encoding.name == "UniGB-UCS2-H" || encoding.name == "UniGB-UTF16-H") {
        return utf16be_to_utf8(bytes);
      }
      return unexpected("unsupported encoding " + encoding.name);
    case LibraryEncoding::Kind::ToUnicode: {
      // This kind needs a non-null cmap, which library_encoding_of sets together with the kind.
      const CodeMap& m = *encoding.cmap;
      bool one = m.code_width == 1;
      std::size_t step = one ? 1 : 2;
      std::string buf;  // a range's character
      // Every width but 1 is read as big-endian pairs, and a last odd byte is ignored: three bytes
      // give one code.
      for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
        auto code = static_cast<std::uint16_t>(
            one ? static_cast<unsigned char>(bytes[i])
                : (static_cast<unsigned char>(bytes[i]) << 8) |
                      static_cast<unsigned char>(bytes[i + 1]));
        // The text may lie in buf, so it is appended before the next lookup can overwrite it.
        if (auto t = lookup_code_view(m, code, buf)) {
          out += *t;
        } else {
          out += "\xEF\xBF\xBD";
        }
      }
      return out;
    }
  }
  return out;
}

}  // namespace tarnwick::pdf::fonts
