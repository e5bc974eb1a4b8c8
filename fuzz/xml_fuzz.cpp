// Fuzz target: walk every event of a text under the option set chosen by the
// first byte, unescaping every text and attribute value on the way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "opc/xml_events.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick::opc;
  if (size == 0) return 0;
  XmlOptions opt;
  opt.trim_text = (data[0] & 1) != 0;
  opt.check_end_names = (data[0] & 2) != 0;
  opt.expand_empty = (data[0] & 4) != 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  XmlReader r(text, opt);
  std::string buf;
  while (true) {
    auto ev = r.next();
    if (!ev) {
      auto again = r.next();  // errors are sticky
      if (again || again.error() != ev.error()) __builtin_trap();
      return 0;
    }
    if (*ev == XmlEvent::Eof) return 0;
    if (r.offset() > text.size()) __builtin_trap();
    (void)r.local_name();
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
}
