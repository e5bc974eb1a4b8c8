/*
 * Checks a pull reader for XML, mostly by flattening its events into one string and comparing that
 * with the expected text. The same dump can hand the document over in small pieces, which lets a
 * test compare piecewise reading with reading it whole. Other tests call the reader directly for
 * what the dump leaves out: attributes, depth, repeated errors and very deep nesting. The name,
 * text and attributes asked for belong to the event that next() returned last, so they are read
 * before the next call.
 */
#include "opc/xml_events.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick::opc {
namespace {

// Compact dump of every event: "<a>" start, "<a/>" empty, "</a>" end,
// "T[..]" text (unescaped), "C[..]" CDATA, "!--[..]" comment, "?t[..]" PI,
// "?xml" declaration, "!D[..]" doctype; an error ends the dump as "ERR:msg".
// With `step`, the document arrives `step` bytes at a time.
std::string dump(std::string_view xml, XmlOptions opt = {}, std::size_t step = 0) {
  // A step of 0 means that the whole document is there from the start; otherwise the reader first
  // sees only a prefix, for example 3 bytes for step 3.
  std::size_t arrived = step == 0 ? xml.size() : std::min(step, xml.size());
  XmlReader r(xml.substr(0, arrived), opt);
  // The second argument says whether this is the last piece. Without this call the reader would
  // have no sign that the prefix is not the whole document.
  if (arrived < xml.size()) r.extend(xml.substr(0, arrived), false);
  std::string out;
  // The bound turns a reader that never reaches the end into a dump ending in "LOOP" instead of a
  // hanging test. Rounds that only fetch more input count towards it too.
  for (int guard = 0; guard < 10000; ++guard) {
    auto ev = r.next();
    if (!ev) return out + "ERR:" + ev.error();
    // Eof together with needs_more() means that the arrived bytes are used up, not that the
    // document has ended. Each extend passes a longer prefix from the same start, not just the new
    // bytes, and the round is then repeated.
    if (*ev == XmlEvent::Eof && r.needs_more()) {
      arrived = std::min(arrived + step, xml.size());
      r.extend(xml.substr(0, arrived), arrived == xml.size());
      continue;
    }
    switch (*ev) {
      case XmlEvent::Start:
        out += "<" + std::string(r.name()) + ">";
        break;
      case XmlEvent::Empty:
        out += "<" + std::string(r.name()) + "/>";
        break;
      case XmlEvent::End:
        out += "</" + std::string(r.name()) + ">";
        break;
      case XmlEvent::Text: {
        // Unescaping happens here and may fail. The failure is written inside the brackets and the
        // loop goes on, whereas an error from next() ends the dump.
        auto t = r.text();
        out += "T[" + (t ? *t : "ERR:" + t.error()) + "]";
        break;
      }
      case XmlEvent::CData:
        out += "C[" + *r.text() + "]";
        break;
      case XmlEvent::Comment:
        out += "!--[" + std::string(r.raw()) + "]";
        break;
      case XmlEvent::PI:
        out += "?" + std::string(r.name()) + "[" + std::string(r.raw()) + "]";
        break;
      case XmlEvent::Decl:
        out += "?xml";
        break;
      case XmlEvent::DocType:
        out += "!D[" + std::string(r.raw()) + "]";
        break;
      case XmlEvent::Eof:
        return out;
    }
  }
  return out + "LOOP";
}

struct Case {
  const char* xml;
  const char* expected;
};

TEST(XmlReader, EventsInDefaultSettings) {
  // By default white space between tags is reported as text, while a byte order mark is skipped. A
  // ">" inside a quoted attribute value or a quoted entity value does not close the markup. CDATA
  // keeps "&amp;" as written. Leading zeros in a character reference do not count against its
  // size: sixteen hex digits ending in 41 still give "A".
  const Case cases[] = {
      {"<a>x</a>", "<a>T[x]</a>"},
      {"<?xml version=\"1.0\"?>\n<r/>", "?xmlT[\n]<r/>"},
      {"\xEF\xBB\xBF<r/>", "<r/>"},
      {"<w:p a='1' b=\"x>y\"><w:t>hi</w:t></w:p>", "<w:p><w:t>T[hi]</w:t></w:p>"},
      {"<a><![CDATA[<&amp;>]]></a>", "<a>C[<&amp;>]</a>"},
      {"<a><!-- c > d --></a>", "<a>!--[ c > d ]</a>"},
      {"<?pi some data?><a/>", "?pi[pi some data]<a/>"},
      {"<!DOCTYPE r [<!ENTITY e \"x>\">]><r>&amp;</r>", "!D[r [<!ENTITY e \"x>\">]]<r>T[&]</r>"},
      {"<a></a >", "<a></a>"},
      {"<a\n  x = \"1\"\n/>", "<a/>"},
      {"text only", "T[text only]"},
      // Open elements at the end of input are not an error: the readers close what is open.
      {"<a><b>", "<a><b>"},
      {"<a>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x1F600;</a>", "<a>T[<>&\"'AB\xF0\x9F\x98\x80]</a>"},
      {"<a>&#1;</a>", "<a>T[\x01]</a>"},
      {"<a>&#x0000000000000041;&#000000000000066;</a>", "<a>T[AB]</a>"},
  };
  for (const auto& c : cases) EXPECT_EQ(dump(c.xml), c.expected) << c.xml;
}

// A document read while it arrives gives the events, errors and offsets of
// the document read whole, wherever the pieces end.
TEST(XmlReader, ArrivingInPiecesReadsAsWhole) {
  // Between them these documents let a piece end inside a byte order mark, a quoted value, a
  // reference, a CDATA or comment marker and an end tag. The malformed ones check that an error
  // waits until the input is complete and keeps its offset.
  const char* docs[] = {
      "<?xml version=\"1.0\"?>\n<r/>",
      "\xEF\xBB\xBF<r>x</r>",
      "<w:p a='1' b=\"x>y\"><w:t>hi there</w:t></w:p>",
      "<a><![CDATA[<&amp;>]]><!-- c > d --><?pi some data?></a>",
      "<!DOCTYPE r [<!ENTITY e \"x>\">]><r>&amp;&#x42;</r>",
      "<a></a >tail text",
      "<a>\n  <b>  x y \t</b>\r\n</a>",
      "<a><b/></a>",
      "<a></b><c/>",
      "<a b='1>",
      "x<",
      "<a><![CDATA[x</a>",
      "<!DOCTYPE [",
      "<!ELEMENT x>",
  };
  XmlOptions trim;
  trim.trim_text = true;
  XmlOptions expand;
  expand.expand_empty = true;
  for (const char* doc : docs) {
    for (const XmlOptions& opt : {XmlOptions{}, trim, expand}) {
      const std::string whole = dump(doc, opt);
      // With 14 documents, 3 option sets and 5 step sizes this makes 210 comparisons; step 1 puts
      // a break after each byte.
      for (std::size_t step : {1, 2, 3, 5, 8}) {
        EXPECT_EQ(dump(doc, opt, step), whole) << doc << " step " << step;
      }
    }
  }
}

TEST(XmlReader, TrimAndExpandOptions) {
  XmlOptions trim;
  trim.trim_text = true;
  // Text made only of white space yields no event at all; other text loses its ends but keeps the
  // blank between x and y. CDATA is left untrimmed.
  EXPECT_EQ(dump("<a>\n  <b>  x y \t</b>\r\n</a>", trim), "<a><b>T[x y]</b></a>");
  EXPECT_EQ(dump("<a><![CDATA[  ]]></a>", trim), "<a>C[  ]</a>");
  XmlOptions expand;
  expand.expand_empty = true;
  EXPECT_EQ(dump("<a><b/></a>", expand), "<a><b></b></a>");
  XmlOptions loose;
  loose.check_end_names = false;
  // With the name check off, an end tag closes the open element whatever its name, and the event
  // carries the name as written.
  EXPECT_EQ(dump("<a></b>", loose), "<a></b>");
}

TEST(XmlReader, ErrorsCarryByteOffset) {
  // The offset points at the "<" that opens the faulty construct, not at the place where scanning
  // gave up. For a bad reference it points at the "&", counted from the start of the document: in
  // "<a>x&nbsp;" that is 4. Zero, surrogates and values above 10FFFF are refused, and the
  // twenty-digit number must be refused as well rather than wrap round to a valid character.
  const Case cases[] = {
      {"<a></b>", "<a>ERR:end tag </b> does not match start tag <a> at byte 3"},
      {"</a>", "ERR:unexpected end tag </a> at byte 0"},
      {"<a", "ERR:unclosed start tag at byte 0"},
      {"<a b='1>", "ERR:unclosed attribute value in start tag at byte 0"},
      {"x<", "T[x]ERR:unexpected end of input after '<' at byte 1"},
      {"< a/>", "ERR:expected an element name after '<' at byte 0"},
      {"<a></a b>", "<a>ERR:malformed end tag at byte 3"},
      {"<!-- x", "ERR:unclosed comment at byte 0"},
      {"<a><![CDATA[x</a>", "<a>ERR:unclosed CDATA section at byte 3"},
      {"<?pi", "ERR:unclosed processing instruction at byte 0"},
      {"<!DOCTYPE [", "ERR:unclosed document type declaration at byte 0"},
      {"<!ELEMENT x>", "ERR:unknown markup declaration at byte 0"},
      // Bad references fail only when the text is asked for, so the event stream goes on.
      {"<a>x&nbsp;</a>", "<a>T[ERR:undefined entity '&nbsp;' at byte 4]</a>"},
      {"<a>&#0;</a>", "<a>T[ERR:invalid character reference '&#0;' at byte 3]</a>"},
      {"<a>&#xD800;</a>", "<a>T[ERR:invalid character reference '&#xD800;' at byte 3]</a>"},
      {"<a>&#x110000;</a>", "<a>T[ERR:invalid character reference '&#x110000;' at byte 3]</a>"},
      {"<a>&#99999999999999999999;</a>", "<a>T[ERR:invalid character reference '&#99999999999999999999;' at byte 3]</a>"},
      {"<a>a & b</a>", "<a>T[ERR:unterminated entity or character reference at byte 5]</a>"},
  };
  for (const auto& c : cases) EXPECT_EQ(dump(c.xml), c.expected) << c.xml;
}

TEST(XmlReader, ErrorIsSticky) {
  XmlReader r("<a></b><c/>");
  ASSERT_TRUE(r.next());
  auto e1 = r.next();
  auto e2 = r.next();
  ASSERT_FALSE(e1);
  ASSERT_FALSE(e2);
  // The second call repeats the first error instead of moving on to <c/>.
  EXPECT_EQ(e1.error(), e2.error());
}

TEST(XmlReader, AttributesAreRawSlicesWithLazyUnescape) {
  XmlReader r("<x:e a:id=\"r&amp;1\" n='v' bad=\"&zz;\" id=\"plain\" n='again' junk c='1'/>");
  ASSERT_EQ(*r.next(), XmlEvent::Empty);
  EXPECT_EQ(r.local_name(), "e");
  EXPECT_EQ(r.raw_attr("id"), "r&amp;1");  // first by local name: a:id
  EXPECT_EQ(r.attr("id"), "r&1");
  EXPECT_EQ(r.attr("bad"), "&zz;");  // unescaping fails: raw value
  EXPECT_FALSE(r.raw_attr("missing"));
  std::vector<std::string> seen;
  // Both a:id and id are listed, so repeats are judged by the full name here, while raw_attr looks
  // at the local name.
  for (auto it = r.attributes(); auto a = it.next();) seen.push_back(std::string(a->name) + "=" + a->value());
  // The repeated n and the malformed "junk" are skipped; c still counts.
  EXPECT_EQ(seen, (std::vector<std::string>{"a:id=r&1", "n=v", "bad=&zz;", "id=plain", "c=1"}));
}

TEST(XmlReader, MalformedAttributesAreSkipped) {
  // A value without quotes drops its attribute. A quoted string without a name is skipped as one
  // piece, so the "w" inside it is not taken for a name, and a stray "=" does not harm the
  // attribute after it.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"<e junk Target=\"x\"/>", {"Target=x"}},
      {"<e a=b c=\"d\"/>", {"c=d"}},
      {"<e =\"v w\" c='d'/>", {"c=d"}},
      {"<e \"v w\" c='d' = e='f'/>", {"c=d", "e=f"}},
      {"<e a = 'b' c=/>", {"a=b"}},
  };
  for (const auto& [xml, want] : cases) {
    XmlReader r(xml);
    ASSERT_EQ(*r.next(), XmlEvent::Empty) << xml;
    std::vector<std::string> seen;
    for (auto it = r.attributes(); auto a = it.next();) seen.push_back(std::string(a->name) + "=" + a->value());
    EXPECT_EQ(seen, want) << xml;
  }
  // Lookup by name has to get past the junk as well, not only the iterator.
  XmlReader r("<Relationship Id=\"rId1\" junk Target=\"x\"/>");
  ASSERT_EQ(*r.next(), XmlEvent::Empty);
  EXPECT_EQ(r.attr("Target"), "x");
}

TEST(XmlReader, ManyRepeatedAttributesStayDistinct) {
  std::string tag = "<e";
  // The names run from a0 to a24 and then start again, so a0 appears with 0 and later with 25. As
  // the first value is kept, the values seen are 0 to 24 in order, equal to the running count.
  for (int i = 0; i < 40; ++i) tag += " a" + std::to_string(i % 25) + "='" + std::to_string(i) + "'";
  tag += "/>";
  XmlReader r(tag);
  ASSERT_EQ(*r.next(), XmlEvent::Empty);
  int n = 0;
  for (auto it = r.attributes(); auto a = it.next();) {
    EXPECT_EQ(a->value(), std::to_string(n));
    ++n;
  }
  EXPECT_EQ(n, 25);
}

TEST(XmlReader, DepthTracksOpenElements) {
  XmlReader r("<a><b/><c></c></a>");
  std::vector<std::size_t> depths;
  while (true) {
    auto ev = r.next();
    ASSERT_TRUE(ev);
    if (*ev == XmlEvent::Eof) break;
    depths.push_back(r.depth());
  }
  // An empty element does not add to the depth, and an end tag reports the depth after closing: 1
  // for <a>, 1 for <b/>, 2 for <c>, 1 for </c>, 0 for </a>.
  EXPECT_EQ(depths, (std::vector<std::size_t>{1, 1, 2, 1, 0}));
}

// A reader that used one call per open element would run out of stack at this depth. Each level
// takes 7 bytes, within the 8 reserved.
TEST(XmlReader, MillionDeepChainDoesNotRecurse) {
  constexpr int kDepth = 1000000;
  std::string xml;
  xml.reserve(kDepth * 8);
  for (int i = 0; i < kDepth; ++i) xml += "<a>";
  for (int i = 0; i < kDepth; ++i) xml += "</a>";
  XmlReader r(xml);
  std::size_t max_depth = 0;
  std::size_t events = 0;
  while (true) {
    auto ev = r.next();
    ASSERT_TRUE(ev);
    if (*ev == XmlEvent::Eof) break;
    max_depth = std::max(max_depth, r.depth());
    ++events;
  }
  EXPECT_EQ(max_depth, static_cast<std::size_t>(kDepth));
  EXPECT_EQ(events, 2u * kDepth);
}

TEST(XmlNames, LocalName) {
  // The table reuses Case with a name in its xml field. The cut is after the last colon if there
  // is one, and only otherwise after the brace, which is why "{u:x}y" gives "x}y".
  const Case cases[] = {{"w:t", "t"}, {"{ns}Override", "Override"}, {"a:b:c", "c"}, {"plain", "plain"},
                        {"{u:x}y", "x}y"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(local_name(c.xml), c.expected) << c.xml;
}

TEST(XmlNames, FreeUnescape) {
  EXPECT_EQ(*unescape("a&amp;b&#x20AC;"), "a&b\xE2\x82\xAC");
  // The free function knows no document, so its message has no byte offset, unlike the one from
  // the reader.
  EXPECT_EQ(unescape("&bogus;").error(), "undefined entity '&bogus;'");
  std::string out = "x";
  // The result is added after what the string already holds.
  ASSERT_TRUE(append_unescaped(out, "&lt;y"));
  EXPECT_EQ(out, "x<y");
}

}  // namespace
}  // namespace tarnwick::opc
