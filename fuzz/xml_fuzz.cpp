// Fuzz target: walk every event of a text under the option set chosen by the
// first byte, unescaping every text and attribute value on the way; then walk
// it again as it would arrive in pieces (of a size the first byte chooses),
// which must give the same events and the same outcome.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "opc/xml_events.hpp"

namespace {

using namespace tarnwick::opc;

// What an event shows a caller, as one comparable string.
std::string describe(XmlReader& r, XmlEvent ev) {
  std::string out = std::to_string(static_cast<int>(ev)) + "@" + std::to_string(r.offset()) +
                    "/" + std::to_string(r.depth()) + ":";
  switch (ev) {
    case XmlEvent::Start:
    case XmlEvent::Empty:
    case XmlEvent::End:
      out += r.name();
      for (auto it = r.attributes(); auto a = it.next();) {
        out += ' ';
        out += a->name;
        out += '=';
        out += a->value();
      }
      break;
    case XmlEvent::Text:  // names only markup: a text's is whatever came before
      out += r.raw();
      break;
    default:
      out += r.name();
      out += '|';
      out += r.raw();
      break;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  XmlOptions opt;
  opt.trim_text = (data[0] & 1) != 0;
  opt.check_end_names = (data[0] & 2) != 0;
  opt.expand_empty = (data[0] & 4) != 0;
  const std::size_t step = 1 + (data[0] >> 3);
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  XmlReader r(text, opt);
  std::string buf;
  std::vector<std::string> whole;
  std::string outcome;
  while (true) {
    auto ev = r.next();
    if (!ev) {
      auto again = r.next();  // errors are sticky
      if (again || again.error() != ev.error()) __builtin_trap();
      outcome = ev.error();
      break;
    }
    if (*ev == XmlEvent::Eof) break;
    if (r.offset() > text.size()) __builtin_trap();
    (void)r.local_name();
    whole.push_back(describe(r, *ev));
    switch (*ev) {
      case XmlEvent::Start:
      case XmlEvent::Empty:
        for (auto it = r.attributes(); auto a = it.next();) {
          (void)a->local();
          (void)a->value();
        }
        (void)r.attr("id");
        (void)r.raw_attr("name");
        break;
      case XmlEvent::Text:
      case XmlEvent::CData:
        buf.clear();
        (void)r.append_text(buf);
        (void)r.text();
        break;
      default:
        (void)r.raw();
        break;
    }
  }

  // The same text arriving `step` bytes at a time.
  std::size_t arrived = std::min(step, text.size());
  XmlReader p(text.substr(0, arrived), opt);
  p.extend(text.substr(0, arrived), arrived == text.size());
  std::size_t n = 0;
  while (true) {
    auto ev = p.next();
    if (!ev) {
      if (arrived != text.size() || ev.error() != outcome || n != whole.size()) __builtin_trap();
      break;
    }
    if (*ev == XmlEvent::Eof) {
      if (p.needs_more()) {
        if (arrived == text.size()) __builtin_trap();
        arrived = std::min(arrived + step, text.size());
        p.extend(text.substr(0, arrived), arrived == text.size());
        continue;
      }
      if (arrived != text.size() || !outcome.empty() || n != whole.size()) __builtin_trap();
      break;
    }
    if (n >= whole.size() || describe(p, *ev) != whole[n]) __builtin_trap();
    ++n;
  }
  return 0;
}
