// Small workbooks built in memory for the XLSX tests.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "opc/zip_writer.hpp"

namespace tarnwick::xlsx::testing {

inline constexpr const char* kNsX = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
inline constexpr const char* kNsR =
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

using Parts = std::vector<std::pair<std::string, std::string>>;

// Writes the parts in the given order. A part that can't be added throws, so a broken fixture is
// not mistaken for a fault in the reader under test.
inline std::string zip_of(const Parts& parts) {
  opc::ZipWriter w;
  for (const auto& [name, data] : parts) {
    if (!w.add(name, data)) throw std::runtime_error("fixture: add failed");
  }
  return *w.finish();
}

// The span only views the string. A temporary such as zip_of(parts) may be passed straight into a
// reader call, but a span kept past that statement would dangle.
inline std::span<const std::byte> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

inline std::string sheet_xml(const std::string& sheet_data) {
  return std::string("<worksheet ") + kNsX + "><sheetData>" + sheet_data +
         "</sheetData></worksheet>";
}

// A workbook with one worksheet per (name, sheetData content), plus `extra` parts.
inline Parts workbook_parts(const std::vector<std::pair<std::string, std::string>>& sheets,
                            const Parts& extra = {}, const std::string& workbook_pr = "") {
  // Names, cell data and workbook_pr are pasted in as raw XML, so callers escape them themselves,
  // as in A&amp;B, and can also pass markup that is broken on purpose.
  std::string wb = std::string("<workbook ") + kNsX + " " + kNsR + ">" + workbook_pr + "<sheets>";
  std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  Parts parts;
  parts.emplace_back("[Content_Types].xml",
                     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // Numbers start at 1, so the first sheet gets rId1 and sheet1.xml. Tests that remove a part or
    // repeat an id depend on this.
    std::string n = std::to_string(i + 1);
    wb += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    // The path must match the relationship target above, which is relative to xl/.
    parts.emplace_back("xl/worksheets/sheet" + n + ".xml", sheet_xml(sheets[i].second));
  }
  wb += "</sheets></workbook>";
  rels += "</Relationships>";
  parts.emplace_back("xl/workbook.xml", wb);
  parts.emplace_back("xl/_rels/workbook.xml.rels", rels);
  for (const auto& p : extra) {
    // An extra part with a known name replaces the generated one in place, so the archive never
    // holds both; other names are added at the end.
    bool replaced = false;
    for (auto& q : parts) {
      if (q.first == p.first) {
        q.second = p.second;
        replaced = true;
      }
    }
    if (!replaced) parts.push_back(p);
  }
  return parts;
}

inline std::string xlsx(const std::vector<std::pair<std::string, std::string>>& sheets,
                        const Parts& extra = {}, const std::string& workbook_pr = "") {
  return zip_of(workbook_parts(sheets, extra, workbook_pr));
}

// An item's position is the index that cells of type s refer to, so the order matters. Items are
// raw XML too.
inline std::pair<std::string, std::string> shared_strings(const std::vector<std::string>& items) {
  std::string xml = std::string("<sst ") + kNsX + ">";
  for (const auto& s : items) xml += "<si><t>" + s + "</t></si>";
  return {"xl/sharedStrings.xml", xml + "</sst>"};
}

// numFmt 164 = "0.0#;[Red]-0.0#" and cell styles 0, 14, 10, 4, 164.
inline std::pair<std::string, std::string> sample_styles() {
  // A cell's s attribute is a position in cellXfs, not a format id: s="3" selects format 4. Only
  // 164 needs a code here, because the lower ids are built into the format.
  return {"xl/styles.xml",
          std::string("<styleSheet ") + kNsX +
              "><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0#;[Red]-0.0#\"/></numFmts>"
              "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"10\"/>"
              "<xf numFmtId=\"4\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>"};
}

}  // namespace tarnwick::xlsx::testing
