// Stages of the DOCX road on a synthetic 50 MB main document (500,000
// paragraphs, 5,000 hyperlinks, a 1,000 x 20 table): the bare XML tokenizer
// pass, the story parse, the whole reader (inflate included) and the
// Markdown renderer, each as MB/s of document.xml. Best of N rounds.
//
// Usage: docx_bench [paragraphs=500000] [rounds=5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/markdown_render.hpp"
#include "docx/body_parser.hpp"
#include "docx/extract.hpp"
#include "opc/xml_events.hpp"
#include "opc/zip_writer.hpp"

using namespace tarnwick;

namespace {

// Builds a WordprocessingML part in memory, zips it with matching relationships and times four
// stages over it, one after another. The tokenizer and the story parse work straight on the XML
// string, the reader starts from the zipped bytes, and the renderer takes the document that the
// reader's last round left behind, so extraction has to run before rendering. Every rate divides
// by the size of the uncompressed XML, which makes the stages comparable. A stage that reports an
// error ends the process with status 1.
std::string make_document(std::size_t paragraphs) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
  unsigned seed = 12345;  // fixed seed: the same part on every run
  for (std::size_t i = 0; i < paragraphs; ++i) {
    // Unsigned arithmetic wraps, so the sequence is well defined; only `seed % 1000` reaches the
    // text, as a number from 0 to 999.
    seed = seed * 1103515245u + 12345u;
    xml += "<w:p><w:r><w:t xml:space=\"preserve\">";
    xml += "Paragraph " + std::to_string(i) + " &amp; text ";
    xml += "</w:t></w:r>";
    if (i % 100 == 0) {
      // Paragraph 250,000 gives 250000 / 100 % 5000 + 10, so rId2510. The modulo keeps ids within
      // rId10 to rId5009, the range that make_rels declares, so a longer document reuses targets
      // instead of naming undeclared ids.
      xml += "<w:hyperlink r:id=\"rId" + std::to_string(i / 100 % 5000 + 10) +
             "\"><w:r><w:t>link</w:t></w:r></w:hyperlink>";
    }
    xml += "<w:r><w:t>tail " + std::to_string(seed % 1000) + "</w:t></w:r></w:p>";
    // The table goes in once, after the paragraph at index 250,000 of 500,000. With zero
    // paragraphs the loop never runs and there is no table.
    if (i == paragraphs / 2) {
      xml += "<w:tbl>";
      for (int r = 0; r < 1000; ++r) {
        xml += "<w:tr>";
        for (int c = 0; c < 20; ++c) {
          xml += "<w:tc><w:p><w:r><w:t>r" + std::to_string(r) + "c" + std::to_string(c) +
                 "</w:t></w:r></w:p></w:tc>";
        }
        xml += "</w:tr>";
      }
      xml += "</w:tbl>";
    }
  }
  xml += "</w:body></w:document>";
  return xml;
}

std::string make_rels() {
  std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (int i = 10; i < 5010; ++i) {
    rels += "<Relationship Id=\"rId" + std::to_string(i) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
            "Target=\"https://example.test/" + std::to_string(i) + "\" TargetMode=\"External\"/>";
  }
  return rels + "</Relationships>";
}

template <class F>
double best_seconds(int rounds, F&& f) {
  // Remains the result when `rounds` is zero or less, since `f` then never runs.
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t paragraphs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 500000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string xml = make_document(paragraphs);
  opc::ZipWriter zw;
  if (!zw.add("word/document.xml", xml) || !zw.add("word/_rels/document.xml.rels", make_rels())) {
    fail("zip add failed");
  }
  auto zip = zw.finish();
  if (!zip) fail("zip finish failed");
  // The span only borrows the package, so `zip` must stay alive and unchanged until the last
  // extraction round.
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(zip->data()), zip->size());
  const double mb = static_cast<double>(xml.size()) / 1e6;
  std::printf("document.xml: %.1f MB, package: %.1f MB\n", mb, static_cast<double>(zip->size()) / 1e6);

  const double tokenize = best_seconds(rounds, [&] {
    opc::XmlReader r(xml);
    std::string buf;
    while (true) {
      auto ev = r.next();
      if (!ev) fail(ev.error());
      if (*ev == opc::XmlEvent::Eof) break;
      if (*ev == opc::XmlEvent::Text) {
        buf.clear();
        (void)r.append_text(buf);
      }
    }
  });
  docx::HyperlinkTargets targets;
  // The story parse skips the package, so it gets by hand the same id-to-target pairs that
  // make_rels writes; change both ranges together.
  for (int i = 10; i < 5010; ++i) targets["rId" + std::to_string(i)] = "https://example.test/" + std::to_string(i);
  const double parse = best_seconds(rounds, [&] {
    auto story = docx::parse_docx_body(xml, targets, {});
    if (!story) fail(story.error().display());
  });
  core::DocumentIr doc;
  const double extract = best_seconds(rounds, [&] {
    auto r = docx::extract_docx(bytes);
    if (!r) fail(r.error().display());
    // Keeps the result for the render stage. The assignment, and from the second round on the
    // release of the previous document, count towards extraction time.
    doc = std::move(*r);
  });
  std::size_t out_size = 0;
  const double render = best_seconds(rounds, [&] {
    out_size = core::render_document_markdown(doc, core::RenderSettings{}).size();
  });
  std::printf("%-34s %8.3f s %8.1f MB/s\n", "XML tokenizer (events + unescape)", tokenize, mb / tokenize);
  std::printf("%-34s %8.3f s %8.1f MB/s\n", "story parse (parse_docx_body)", parse, mb / parse);
  std::printf("%-34s %8.3f s %8.1f MB/s\n", "reader (extract_docx, inflate too)", extract, mb / extract);
  std::printf("%-34s %8.3f s %8.1f MB/s of input, %.1f MB out\n", "Markdown renderer", render,
              mb / render, static_cast<double>(out_size) / 1e6);
  std::printf("read share of read + render: %.0f%%\n", 100.0 * extract / (extract + render));
  return 0;
}
