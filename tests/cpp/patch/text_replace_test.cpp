#include "patch/text_replace.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::patch {
namespace {

TextReplace tr(std::string from, std::string to, MatchPolicy policy = MatchPolicy::Exact,
               ReplaceMode mode = ReplaceMode::All) {
  TextReplace r;
  r.from = std::move(from);
  r.to = std::move(to);
  r.match_policy = policy;
  r.mode = mode;
  return r;
}

std::string run(std::string_view text, const TextReplace& r) {
  auto res = apply_text_replace(text, r);
  if (!res) return "error: " + res.error().display();
  return res->first + "," + std::to_string(res->second);
}

constexpr auto kExact = MatchPolicy::Exact;
constexpr auto kCi = MatchPolicy::CaseInsensitive;
constexpr auto kWord = MatchPolicy::WholeWord;
constexpr auto kWordCi = MatchPolicy::WholeWordCaseInsensitive;
constexpr auto kFirst = ReplaceMode::First;

TEST(TextReplace, PoliciesModesAndTemplates) {
  struct Case {
    const char* text;
    TextReplace replace;
    const char* expected;
  } cases[] = {
      {"banana", tr("a", "X", kExact, kFirst), "bXnana,1"},
      {"banana", tr("a", "X"), "bXnXnX,3"},
      {"aaaaa", tr("aa", "b"), "bba,2"},
      {"aaaaa", tr("aa", "b", kCi), "bba,2"},
      {"Hello HELLO", tr("hello", "bye", kCi), "bye bye,2"},
      {"Hello HELLO", tr("hello", "bye", kCi, kFirst), "bye HELLO,1"},
      {"cat concat cat.", tr("cat", "dog", kWord), "dog concat dog.,2"},
      {"x(a)y", tr("(a)", "Z", kWord), "xZy,1"},
      {" (a) ", tr("(a)", "Z", kWord), " (a) ,0"},
      {"a.b axb", tr("a.b", "Q"), "Q axb,1"},
      {"a.b axb", tr("a.b", "Q", kCi), "Q axb,1"},
      {"Abc", tr("b", "[$0]", kCi), "A[b]c,1"},
      {"Abc", tr("b", "[$0]"), "A[$0]c,1"},
      {"Abc", tr("b", "$$5|$5|US$|${x", kCi), "A$5||US$|${xc,1"},
      {"Abc", tr("b", "${0}$1x$ $", kCi), "Ab$ $c,1"},
      {"x", tr("", "y", kCi), "x,0"},
      {"", tr("a", "y", kCi), ",0"},
      // Simple folding: long s folds to s, Kelvin sign to k; sharp s is not "ss".
      {"\xC5\xBF", tr("S", "s", kCi), "s,1"},
      {"\xE2\x84\xAA" "elvin", tr("kelvin", "K", kCi), "K,1"},
      {"STRASSE", tr("stra\xC3\x9F" "e", "x", kCi), "STRASSE,0"},
      {"\xCE\xA3\xCE\xA3", tr("\xCF\x83", "s", kCi), "ss,2"},
      // A combining mark is a word character.
      {"cafe\xCC\x81", tr("cafe", "x", kWord), "cafe\xCC\x81,0"},
      {"caf\xC3\xA9 CAFE", tr("cafe", "x", kWordCi), "caf\xC3\xA9 x,1"},
      // A rejected candidate does not hide an overlapping valid one.
      {"aab ab", tr("ab", "X", kWord), "aab X,1"},
      {"xab-ab", tr("ab", "X", kWord), "xab-X,1"},
      // Partial-match restarts keep the search linear and correct.
      {"aaab", tr("AAB", "X", kCi), "aX,1"},
      {"abababc", tr("ababc", "X", kCi), "abX,1"},
      {"abababc", tr("ababc", "X", kWordCi), "abababc,0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.text, c.replace), c.expected) << c.text << " / " << c.replace.from;
  }
}

TEST(TextReplace, LongNeedlesAndTheSizeLimit) {
  std::string from(50000, 'x');
  std::string text = "<d>" + std::string(50000, 'X') + "</d>";
  EXPECT_EQ(run(text, tr(from, "y", kCi)), "<d>y</d>,1");

  std::string huge(10485761, 'x');
  EXPECT_EQ(run("x", tr(huge, "y", kCi)),
            "error: regex error: Compiled regex exceeds size limit of 10485760 bytes.");
  EXPECT_EQ(run("x", tr(huge, "y", kWord)),
            "error: regex error: Compiled regex exceeds size limit of 10485760 bytes.");
  EXPECT_EQ(run("x", tr(huge, "y", kExact)), "x,0");
}

TEST(TextReplace, HostileTextStaysLinear) {
  // A needle that almost matches everywhere: quadratic search would take minutes.
  std::string text(20'000'000, 'a');
  std::string from(5000, 'a');
  from += 'b';
  EXPECT_EQ(apply_text_replace(text, tr(from, "x", kCi))->second, 0u);
  EXPECT_EQ(apply_text_replace(text, tr(from, "x", kExact))->second, 0u);
}

TEST(XmlText, EscapeAndUnescape) {
  EXPECT_EQ(escape_xml("a<b&c>d\"'"), "a&lt;b&amp;c&gt;d&quot;&apos;");
  EXPECT_EQ(unescape_xml(escape_xml("a<b&c>d\"'")), "a<b&c>d\"'");
  EXPECT_EQ(unescape_xml("&amp;amp;"), "&amp;");
  EXPECT_EQ(unescape_xml("&amp;lt;"), "&lt;");
  // Character references keep their meaning; ones that name no XML character stay.
  EXPECT_EQ(unescape_xml("&#169; &#xA9; &#x1; &#; &nbsp; &"), "\xC2\xA9 \xC2\xA9 &#x1; &#; &nbsp; &");
  EXPECT_EQ(unescape_xml("a\r\nb\rc&#13;"), "a\nb\nc\r");
  // A CDATA section is text as it stands; an unclosed one stays as written.
  EXPECT_EQ(unescape_xml("a&amp;<![CDATA[<b> &amp; ]]]]>&lt;"), "a&<b> &amp; ]]<");
  EXPECT_EQ(unescape_xml("<![CDATA[a&amp;"), "<![CDATA[a&");
  // Characters XML forbids are dropped; a carriage return survives parsing.
  EXPECT_EQ(escape_xml("a\x01\x0c" "b\r\n\t\xEF\xBF\xBF"), "ab&#13;\n\t");
}

TEST(XmlText, MarkupSafeReplacement) {
  struct Case {
    const char* to;
    const char* from;
    const char* expected;
  } cases[] = {
      {"Smith & Sons", "x", "Smith &amp; Sons"},
      {"a < b", "x", "a &lt; b"},
      {"B<C", "x", "B&lt;C"},
      {"Q&amp;A &#169;", "x", "Q&amp;A &#169;"},
      {"<w:b/>", "x", "<w:b/>"},
      {"<w:t xml:space=\"preserve\">x</w:t>", "x", "<w:t xml:space=\"preserve\">x</w:t>"},
      {"</w:t></w:r><w:r><w:t>", "x", "&lt;/w:t&gt;&lt;/w:r&gt;&lt;w:r&gt;&lt;w:t&gt;"},
      // Editing markup on purpose: unbalanced but well-formed tags stay.
      {"<w:t xml:space=\"preserve\">", "<w:t>", "<w:t xml:space=\"preserve\">"},
      {"<a b=\"1\" c='2'/>", "<a/>", "<a b=\"1\" c='2'/>"},
      {"<a b=\"x<y\"/>", "<a/>", "&lt;a b=\"x&lt;y\"/&gt;"},
      {"tab\there\x01", "x", "tab\there"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(markup_safe_replacement(c.to, c.from), c.expected) << c.to;
  }
}

}  // namespace
}  // namespace tarnwick::patch

namespace tarnwick::patch {
namespace {

TEST(RawReplace, InsertsWhatEachPlaceCanHold) {
  struct Case {
    const char* xml;
    const char* from;
    const char* to;
    const char* expected;
  } cases[] = {
      {"<a>x</a>", "x", "Smith & Sons", "<a>Smith &amp; Sons</a>,1"},
      {"<a v=\"x\">x</a>", "x", "say \"hi\" <b>", "<a v=\"say &quot;hi&quot; &lt;b>\">say \"hi\" &lt;b&gt;</a>,2"},
      {"<a v='x'/>", "x", "it's", "<a v='it&apos;s'/>,1"},
      {"<body><w:body/></body>", "body", "Text", "<Text><w:Text/></Text>,3"},
      {"<numId/><p>numId</p>", "numId", "R&D <x>", "<numId/><p>R&amp;D &lt;x&gt;</p>,1"},
      {"<a><![CDATA[x]]></a>", "x", "a]]>b", "<a><![CDATA[x]]></a>,0"},
      {"<a><!-- x --></a>x", "x", "y z", "<a><!-- x --></a>y z,1"},
      {"<w:t>a</w:t>", "<w:t>", "<w:t xml:space=\"preserve\">",
       "<w:t xml:space=\"preserve\">a</w:t>,1"},
      {"<a>A &amp; B</a>", "A &amp; B", "C", "<a>C</a>,1"},
      // No "]]>" can form in character data.
      {"<a>x</a>", "x", "]]>", "<a>]]&gt;</a>,1"},
      // Names: a local name after a prefix must start like a name; prefixes,
      // namespace declarations and the XML declaration stay as they are.
      {"<w:body/>", "body", "--", "<w:body/>,0"},
      {"<w:body/>", "body", "main", "<w:main/>,1"},
      {"<w:t xmlns:w=\"u\"/>", "w", "v", "<w:t xmlns:w=\"u\"/>,0"},
      {"<?xml encoding=\"UTF-8\"?><a>UTF</a>", "UTF", "X", "<?xml encoding=\"UTF-8\"?><a>X</a>,1"},
  };
  for (const auto& c : cases) {
    TextReplace r;
    r.from = c.from;
    r.to = c.to;
    auto res = apply_raw_replace(c.xml, r);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->first + "," + std::to_string(res->second), c.expected) << c.xml;
  }
}

}  // namespace
}  // namespace tarnwick::patch
