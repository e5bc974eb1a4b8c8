// A tiny PDF writer for the tests: objects in, a file with a correct
// cross-reference table out, plus the fixtures the tests share.
#pragma once

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace tarnwick::pdf::testing {

// objs[i] is the body of object i+1; object 1 must be the catalog.
inline std::string make_pdf(const std::vector<std::string>& objs, const std::string& trailer = "",
                            const std::string& header = "%PDF-1.7\n") {
  std::string out = header;
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objs.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
  }
  std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (std::size_t off : offsets) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R " + trailer +
         ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// As make_pdf, with the objects from number `first_packed` on stored in one
// object stream (unfiltered) and a cross-reference stream in place of the
// table.
inline std::string make_packed_pdf(const std::vector<std::string>& objs, std::size_t first_packed) {
  std::string out = "%PDF-1.7\n";
  const std::size_t n = objs.size();
  std::vector<std::size_t> offsets(n + 3, 0);
  for (std::size_t i = 1; i < first_packed && i <= n; ++i) {
    offsets[i] = out.size();
    out += std::to_string(i) + " 0 obj\n" + objs[i - 1] + "\nendobj\n";
  }
  std::string header, body;
  for (std::size_t i = first_packed; i <= n; ++i) {
    header += std::to_string(i) + " " + std::to_string(body.size()) + " ";
    body += objs[i - 1] + "\n";
  }
  const std::size_t stm = n + 1, xref = n + 2;
  offsets[stm] = out.size();
  out += std::to_string(stm) + " 0 obj\n<< /Type /ObjStm /N " +
         std::to_string(n + 1 - std::min(first_packed, n + 1)) + " /First " +
         std::to_string(header.size()) + " /Length " + std::to_string(header.size() + body.size()) +
         " >>\nstream\n" + header + body + "\nendstream\nendobj\n";
  offsets[xref] = out.size();
  std::string rows;
  auto row = [&](int type, std::size_t a, std::size_t b) {
    rows += static_cast<char>(type);
    for (int k = 3; k >= 0; --k) rows += static_cast<char>((a >> (8 * k)) & 0xFF);
    rows += static_cast<char>((b >> 8) & 0xFF);
    rows += static_cast<char>(b & 0xFF);
  };
  row(0, 0, 65535);
  for (std::size_t i = 1; i <= xref; ++i) {
    if (i >= first_packed && i <= n) {
      row(2, stm, i - first_packed);
    } else {
      row(1, offsets[i], 0);
    }
  }
  out += std::to_string(xref) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xref + 1) +
         " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) + " >>\nstream\n" +
         rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(offsets[xref]) +
         "\n%%EOF\n";
  return out;
}

inline std::string stream(const std::string& data, const std::string& extra = "") {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data +
         "\nendstream";
}

inline std::string image(long w, long h) {
  return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
         std::to_string(h) +
         " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length 1 >>\nstream\n\x00\nendstream";
}

inline const std::string kF1 = "<< /Font << /F1 3 0 R >> >>";  // obj 3 is Helvetica
inline const std::string kF1Img = "<< /Font << /F1 3 0 R >> /XObject << /Im0 4 0 R >> >>";
inline const std::string kText =
    "BT /F1 12 Tf 72 720 Td (The quick brown fox jumps over the lazy dog) Tj 0 -14 Td "
    "(Pack my box with five dozen liquor jugs) Tj 0 -14 Td (How vexingly quick daft zebras jump) "
    "Tj ET";
inline const std::string kScan = "q 612 0 0 792 0 0 cm /Im0 Do Q";

// One page per content stream, each with its resources text (or `res` for
// all). Objects: 1 catalog, 2 pages, 3 Helvetica, then `extra`, then page and
// content pairs.
inline std::string pages(const std::vector<std::string>& contents,
                         const std::vector<std::string>& res, const std::vector<std::string>& extra = {},
                         const std::string& trailer = "") {
  std::size_t first = 4 + extra.size();
  std::string kids;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    if (i) kids += " ";
    kids += std::to_string(first + 2 * i) + " 0 R";
  }
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  objs.insert(objs.end(), extra.begin(), extra.end());
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const std::string& r = res.size() == 1 ? res[0] : res[i];
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + r +
                   " /Contents " + std::to_string(first + 2 * i + 1) + " 0 R >>");
    objs.push_back(stream(contents[i]));
  }
  return make_pdf(objs, trailer);
}

// n pages; those in `scans` draw a 1000x1000 image, the others three lines of text.
inline std::string text_and_scans(int n, const std::set<int>& scans) {
  std::vector<std::string> contents, res;
  for (int p = 1; p <= n; ++p) {
    bool s = scans.count(p) > 0;
    contents.push_back(s ? kScan : kText);
    res.push_back(s ? kF1Img : kF1);
  }
  return pages(contents, res, {image(1000, 1000)});
}

inline std::string empty_pdf() {
  return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
}

}  // namespace tarnwick::pdf::testing
