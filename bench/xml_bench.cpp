// Throughput of the XML pull tokenizer on a generated part of small elements
// (worksheet-like rows of cells), the shape every reader's hot loop sees.
//
// Usage: xml_bench [megabytes=60] [rounds=5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "opc/xml_events.hpp"

using tarnwick::opc::XmlEvent;
using tarnwick::opc::XmlReader;

namespace {

// Appends whole rows until the text reaches `target` bytes. The size is tested only between rows,
// so the part can pass the target by up to one row plus the closing tags, and a target of 0 gives
// a sheetData without rows.
std::string make_part(std::size_t target) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  unsigned seed = 12345;  // fixed seed: the same part on every run
  for (std::size_t row = 1; xml.size() < target; ++row) {
    xml += "<row r=\"" + std::to_string(row) + "\">";
    for (char col = 'A'; col <= 'J'; ++col) {
      // Unsigned arithmetic wraps, so the sequence is well defined. With a 32-bit unsigned the
      // first step gives 3554416254, which is divisible by 3, so A1 becomes a t="s" cell with the
      // value 254.
      seed = seed * 1103515245u + 12345u;
      std::string ref = std::string(1, col) + std::to_string(row);
      if (seed % 3 == 0) {
        xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(seed % 1000) + "</v></c>";
      } else if (seed % 3 == 1) {
        // The escaped ampersand gives the unescaping pass an entity to resolve; the other two
        // kinds of cell hold plain numbers.
        xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>a &amp; b " + std::to_string(seed % 97) +
               "</t></is></c>";
      } else {
        xml += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string(seed % 100000) + ".5</v></c>";
      }
    }
    xml += "</row>";
  }
  xml += "</sheetData></worksheet>";
  return xml;
}

// Walks every event; with `unescape`, also unescapes every text and attribute value.
std::size_t walk(const std::string& xml, bool unescape) {
  XmlReader r(xml);
  std::size_t sink = 0;
  std::string buf;
  while (true) {
    auto ev = r.next();
    if (!ev) {
      std::fprintf(stderr, "parse error: %s\n", ev.error().c_str());
      std::exit(1);
    }
    if (*ev == XmlEvent::Eof) return sink;
    if (!unescape) {
      // Only sizes feed the sink here, so this mode leaves out attribute iteration and unescaping.
      sink += r.name().size() + r.raw().size();
      continue;
    }
    if (*ev == XmlEvent::Text) {
      buf.clear();
      (void)r.append_text(buf);
      sink += buf.size();
    } else if (*ev == XmlEvent::Start || *ev == XmlEvent::Empty) {
      for (auto it = r.attributes(); auto a = it.next();) sink += a->value().size();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 60;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  // The argument counts units of 2^20 bytes while the printed figures divide by 1e6, so the
  // default 60 is shown as about 62.9 MB.
  std::string xml = make_part(mb << 20);
  std::printf("part: %.1f MB\n", static_cast<double>(xml.size()) / 1e6);
  for (bool unescape : {false, true}) {
    double best = 1e9;
    std::size_t sink = 0;
    for (int i = 0; i < rounds; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      // Summing the results and printing the last digit keeps the walks from being optimised away
      // as unused.
      sink += walk(xml, unescape);
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      best = std::min(best, s);
    }
    std::printf("%-34s %8.1f MB/s  (best of %d, %.3f s)  [%zu]\n",
                unescape ? "events + attributes + unescaped text" : "events only",
                static_cast<double>(xml.size()) / 1e6 / best, rounds, best, sink % 10);
  }
}
