// The PPTX reader on a generated deck of N slides (default 1,000), each with a
// title, eight bullet shapes, one notes slide and one comments part: time of
// extraction and of extraction + Markdown (best of R rounds), peak RSS of the
// process, and the number of ZIP entry reads, checked against the parts the
// deck holds (each part should be read once; none is shared here).
//
// Entry reads are counted by wrapping ZipArchive::read at link time (see
// pptx_bench.sh), so the library itself carries no counter.
//
// Usage: pptx_bench [slides=1000] [rounds=5]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/markdown_render.hpp"
#include "opc/zip.hpp"
#include "opc/zip_writer.hpp"
#include "pptx/extract.hpp"

using namespace tarnwick;

namespace {

// Builds a slide deck as a ZIP package in memory, converts it once to count how often each entry
// is read, then times extraction alone and extraction with Markdown rendering. The link-time
// wrapper records reads by entry name in a shared map, which is cleared just before the counted
// pass and summed right after it. Later passes still add to the map, but nothing prints those
// counts.
std::map<std::string, int> g_reads;

}  // namespace

// Link-time wrapper of ZipArchive::read(std::size_t) const.
extern "C" Result<std::string, opc::ZipError> __real__ZNK8tarnwick3opc10ZipArchive4readB5cxx11Em(
    const opc::ZipArchive* self, std::size_t index);
// The linker's wrap option sends outside calls to the mangled name here and resolves the `__real_`
// name to the library's own function. A member function receives its object as a hidden first
// argument, hence `self`. The parameters and result must match ZipArchive::read exactly, and a
// changed signature there changes the mangled name in both declarations and in the link option.
extern "C" Result<std::string, opc::ZipError> __wrap__ZNK8tarnwick3opc10ZipArchive4readB5cxx11Em(
    const opc::ZipArchive* self, std::size_t index) {
  // An index without a name is not counted, but the call still goes through, so the caller sees
  // the same result as without the wrapper.
  if (const std::string* name = self->name(index)) ++g_reads[*name];
  return __real__ZNK8tarnwick3opc10ZipArchive4readB5cxx11Em(self, index);
}

namespace {

constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kNs =
    std::string("xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"") +
    kRel + "\"";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// Each triple is id, type and target, where the type is only the last part of the URI after
// `kRel`. Values go in unescaped, so they must not hold XML special characters.
std::string rels(const std::vector<std::array<std::string, 3>>& items) {
  std::string x =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& [id, type, target] : items) {
    x += "<Relationship Id=\"" + id + "\" Type=\"" + kRel + "/" + type + "\" Target=\"" + target +
         "\"/>";
  }
  return x + "</Relationships>";
}

// Only a title carries a placeholder element; the other shapes go without any non-visual
// properties.
std::string shape(const std::string& text, bool title = false) {
  std::string nv = title ? "<p:nvSpPr><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr>" : "";
  return "<p:sp>" + nv + "<p:txBody><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></p:txBody></p:sp>";
}

std::string slide_xml(const std::string& body, const char* root) {
  return std::string("<p:") + root + " " + kNs + "><p:cSld><p:spTree>" + body +
         "</p:spTree></p:cSld></p:" + root + ">";
}

std::string make_deck(std::size_t n, std::size_t& parts) {
  opc::ZipWriter zw;
  // Counts a part only once it is stored. `parts` is added to, not reset, so the caller has to
  // start it at zero. A deck of n slides ends at 4n + 4, which is 4,004 for 1,000 slides.
  auto add = [&](const std::string& name, const std::string& data) {
    if (!zw.add(name, data)) fail("zip add failed");
    ++parts;
  };
  std::string ids;
  std::vector<std::array<std::string, 3>> pres_rels{{"rIdA", "commentAuthors", "commentAuthors.xml"}};
  add("[Content_Types].xml",
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
  add("ppt/commentAuthors.xml",
      "<p:cmAuthorLst " + kNs + "><p:cmAuthor id=\"0\" name=\"A\"/></p:cmAuthorLst>");
  for (std::size_t i = 1; i <= n; ++i) {
    const std::string s = std::to_string(i);
    // Slide ids start at 256, the lowest value the format allows. The r:id must equal the id
    // pushed to `pres_rels` below, since that pair leads from the slide list to the slide part.
    ids += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rId" + s + "\"/>";
    pres_rels.push_back({"rId" + s, "slide", "slides/slide" + s + ".xml"});
    std::string body = shape("Slide title " + s, true);
    for (int k = 0; k < 8; ++k) body += shape("Point " + s + "." + std::to_string(k) + " with some words");
    add("ppt/slides/slide" + s + ".xml", slide_xml(body, "sld"));
    // Targets are relative to the folder of the slide, so "../notesSlides/" leads to
    // ppt/notesSlides/. Every slide can reuse rId1 and rId2 because relationship ids are scoped to
    // their own .rels part.
    add("ppt/slides/_rels/slide" + s + ".xml.rels",
        rels({{"rId1", "notesSlide", "../notesSlides/notesSlide" + s + ".xml"},
              {"rId2", "comments", "../comments/comment" + s + ".xml"}}));
    add("ppt/notesSlides/notesSlide" + s + ".xml", slide_xml(shape("Notes of slide " + s), "notes"));
    add("ppt/comments/comment" + s + ".xml", "<p:cmLst " + kNs +
                                                 "><p:cm authorId=\"0\"><p:text>Comment on " + s +
                                                 "</p:text></p:cm></p:cmLst>");
  }
  // Written after the loop, because only then are the slide list and the relationships complete.
  add("ppt/presentation.xml",
      "<p:presentation " + kNs + "><p:sldIdLst>" + ids + "</p:sldIdLst></p:presentation>");
  add("ppt/_rels/presentation.xml.rels", rels(pres_rels));
  auto zip = zw.finish();
  if (!zip) fail("zip finish failed");
  return std::move(zip).value();
}

template <class F>
double best_seconds(int rounds, F&& f) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t slides = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::size_t parts = 0;
  const std::string zip = make_deck(slides, parts);
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(zip.data()), zip.size());
  std::printf("deck: %zu slides, %zu parts, package %.2f MB\n", slides, parts,
              static_cast<double>(zip.size()) / 1e6);

  // One counted pass first, so the read figures describe a single conversion.
  g_reads.clear();
  auto doc = pptx::extract_pptx(bytes);
  if (!doc) fail(doc.error().display().c_str());
  std::size_t reads = 0;
  int most = 0;
  // When no entry is read twice, the sum equals the number of distinct entries and `most` is 1.
  for (const auto& [name, count] : g_reads) {
    reads += count;
    most = std::max(most, count);
  }
  std::printf("entry reads: %zu over %zu distinct entries (parts in deck: %zu); most reads of one entry: %d\n",
              reads, g_reads.size(), parts, most);

  (void)pptx::extract_pptx(bytes);  // warm-up
  const double extract = best_seconds(rounds, [&] {
    if (!pptx::extract_pptx(bytes)) fail("extract failed");
  });
  std::size_t md_size = 0;
  // Extracts afresh in each round, so the rendering cost is roughly this time less the extraction
  // time above.
  const double markdown = best_seconds(rounds, [&] {
    auto d = pptx::extract_pptx(bytes);
    if (!d) fail("extract failed");
    md_size = core::render_document_markdown(*d, core::RenderSettings{}).size();
  });
  rusage ru{};
  // ru_maxrss is the highest resident size since the process began, so it covers building the deck
  // as well as every conversion. Linux gives it in kilobytes, hence the division by 1024.
  getrusage(RUSAGE_SELF, &ru);
  std::printf("extract: %.1f ms; extract + markdown: %.1f ms (%.2f MB of Markdown); best of %d\n",
              extract * 1e3, markdown * 1e3, static_cast<double>(md_size) / 1e6, rounds);
  std::printf("peak RSS of the process (deck and its copy included): %.1f MB\n",
              static_cast<double>(ru.ru_maxrss) / 1024.0);
  return 0;
}
