/*
 * Checks how request text becomes a patch request for docx, xlsx, pptx and generic ooxml edits, or
 * an error with a message and a position. The two docx helpers flatten a result to one string,
 * with or without the position, so the tables can compare plain text. Later tests decode valid
 * requests and look at the fields, then feed the parsers very deep nesting, truncated text and
 * randomly edited text. The tests share no state, so they can run in any order.
 */
#include "patch/request.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::patch {
namespace {

// Folds both outcomes into one string, so a table can expect success by writing `<ok>` where a
// message would otherwise stand.
std::string docx_error(std::string_view text) {
  auto r = parse_docx_patch(text);
  return r ? std::string("<ok>") : r.error().display();
}

// The message alone, position cut off, for cases whose column is not fixed.
std::string docx_message(std::string_view text) {
  std::string e = docx_error(text);
  // Searching from the right removes just the position suffix, even if the message quotes input
  // that itself contains " at line ".
  auto at = e.rfind(" at line ");
  return at == std::string::npos ? e : e.substr(0, at);
}

TEST(RequestReader, FixedPositions) {
  EXPECT_EQ(docx_error(""), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(docx_error("   "), "EOF while parsing a value at line 1 column 3");
  EXPECT_EQ(docx_error("{} x"), "trailing characters at line 1 column 4");
  EXPECT_EQ(docx_error("{\n}\n x"), "trailing characters at line 3 column 2");
  EXPECT_EQ(docx_error("{} \n\r\t"), "<ok>");
}

// Unknown keys are skipped, but their values must still be valid JSON. Under "x",
// 18446744073709551616 (2 to the 64th) and 1e-400 pass, while 1e400 is out of range and 01 is
// malformed. Key matching is case-sensitive: "From" counts as unknown, so the error is a missing
// `from`. In array form a TextReplace with one element is too short, and a sixth element is
// reported as trailing characters.
TEST(RequestReader, RecordAndSyntaxMessages) {
  struct Case {
    // A plain C string ends at its first zero byte, so a case with an embedded NUL would be cut
    // short here and needs a string with an explicit length.
    const char* text;
    const char* message;
  } cases[] = {
      {"42", "invalid type: integer `42`, expected struct DocxPatch"},
      {"-7", "invalid type: integer `-7`, expected struct DocxPatch"},
      {"1.5", "invalid type: floating point `1.5`, expected struct DocxPatch"},
      {"1e2", "invalid type: floating point `100.0`, expected struct DocxPatch"},
      {"\"x\"", "invalid type: string \"x\", expected struct DocxPatch"},
      {"null", "invalid type: null, expected struct DocxPatch"},
      {"true", "invalid type: boolean `true`, expected struct DocxPatch"},
      {"\xEF\xBB\xBF{}", "expected value"},
      {"{\"scoped_replacements\":null}", "invalid type: null, expected a sequence"},
      {"{\"scoped_replacements\":{}}", "invalid type: map, expected a sequence"},
      {"{\"replace_body_title\":{\"from\":\"a\",\"from\":\"b\",\"to\":\"c\"}}",
       "duplicate field `from`"},
      {"{\"set_core_title\":null,\"set_core_title\":null}", "duplicate field `set_core_title`"},
      {"{\"replace_body_title\":{\"From\":\"a\",\"to\":\"c\"}}", "missing field `from`"},
      {"{\"replace_body_title\":{}}", "missing field `from`"},
      {"{\"replace_body_title\":[\"a\"]}",
       "invalid length 1, expected struct TextReplace with 5 elements"},
      {"{\"replace_body_title\":[]}",
       "invalid length 0, expected struct TextReplace with 5 elements"},
      {"{\"replace_body_title\":[\"a\",\"b\",\"all\",\"exact\",false,1]}", "trailing characters"},
      {"{\"replace_body_title\":{\"from\":\"a\",\"to\":\"b\",\"mode\":null}}", "expected value"},
      {"{\"replace_body_title\":{\"from\":\"a\",\"to\":\"b\",\"preserve_formatting\":null}}",
       "invalid type: null, expected a boolean"},
      {"{\"set_core_title\":5}", "invalid type: integer `5`, expected a string"},
      {"{\"scoped_replacements\":[],}", "trailing comma"},
      {"{\"x\":[1,]}", "trailing comma"},
      {"{\"set_core_title\":\"x\",\"zzz\":tru}", "expected ident"},
      {"{\"x\":[1 2]}", "expected `,` or `]`"},
      {"{\"x\":{\"a\" 1}}", "expected `:`"},
      {"{\"x\":1 \"y\":2}", "expected `,` or `}`"},
      {"{1:2}", "key must be a string"},
      {"{\"x\":[", "EOF while parsing a value"},
      {"{\"x\":[1", "EOF while parsing a list"},
      {"{\"x\":1", "EOF while parsing an object"},
      {"{\"x\":\"ab", "EOF while parsing a string"},
      {"{\"x\":01}", "invalid number"},
      {"{\"x\":-}", "invalid number"},
      {"{\"x\":1.}", "invalid number"},
      {"{\"x\":1e400}", "number out of range"},
      {"{\"x\":-1e400}", "number out of range"},
      {"{\"x\":1e-400}", "<ok>"},
      {"{\"x\":18446744073709551616}", "<ok>"},
      {"{\"set_core_title\":1e400}", "number out of range"},
      {"{\"set_core_title\":\"a\x01\"}",
       "control character (\\u0000-\\u001F) found while parsing a string"},
      {"{\"set_core_title\":\"\\ud800\"}", "lone leading surrogate in hex escape"},
      {"{\"set_core_title\":\"\\udc00\"}", "lone leading surrogate in hex escape"},
      {"{\"set_core_title\":\"\\ud800\\n\"}", "unexpected end of hex escape"},
      {"{\"set_core_title\":\"\\q\"}", "invalid escape"},
      {"{\"set_core_title\":\"\\u12G4\"}", "invalid escape"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(docx_message(c.text), c.message) << c.text;
  }
}

// An enumeration value may be a bare string or an object with exactly one key whose value is null.
// Thus "body" and {"body":null} both name a scope, while {}, a second key or a value of true is
// refused. Names are case-sensitive.
TEST(RequestReader, EnumerationForms) {
  // The argument is spliced in as raw JSON, so a string scope must bring its own quotes, as in
  // "\"Body\"".
  auto scoped = [](std::string scope) {
    return docx_message("{\"scoped_replacements\":[{\"scope\":" + scope +
                        ",\"replace\":{\"from\":\"a\",\"to\":\"b\"}}]}");
  };
  EXPECT_EQ(scoped("\"Body\""),
            "unknown variant `Body`, expected one of `body`, `headers`, `footers`, `comments`, "
            "`footnotes`, `endnotes`, `metadata_core_title`, `metadata_core`, `metadata_app`, "
            "`metadata_custom`, `metadata_all`, `all_text`");
  EXPECT_EQ(scoped("{\"body\":true}"), "invalid type: boolean `true`, expected unit");
  EXPECT_EQ(scoped("{\"body\":null}"), "<ok>");
  EXPECT_EQ(scoped("{\"body\":null,\"headers\":null}"), "expected value");
  EXPECT_EQ(scoped("{}"), "expected value");
  EXPECT_EQ(scoped("{1:null}"), "key must be a string");
  EXPECT_EQ(scoped("5"), "expected value");
  // This name is valid for pptx requests but not for docx ones; each format has its own list of
  // scopes.
  EXPECT_EQ(scoped("\"slide_body\""),
            "unknown variant `slide_body`, expected one of `body`, `headers`, `footers`, "
            "`comments`, `footnotes`, `endnotes`, `metadata_core_title`, `metadata_core`, "
            "`metadata_app`, `metadata_custom`, `metadata_all`, `all_text`");

  // The wording depends on the number of variants: two are joined with "or", longer lists are
  // introduced by "one of".
  EXPECT_EQ(docx_message("{\"replace_body_title\":{\"from\":\"a\",\"to\":\"b\",\"mode\":\"First\"}}"),
            "unknown variant `First`, expected `first` or `all`");
  EXPECT_EQ(docx_message(
                "{\"replace_body_title\":{\"from\":\"a\",\"to\":\"b\",\"match_policy\":\"Exact\"}}"),
            "unknown variant `Exact`, expected one of `exact`, `case_insensitive`, "
            "`whole_word`, `whole_word_case_insensitive`");
}

TEST(RequestReader, ObjectAndArrayFormsDecodeAlike) {
  auto a = parse_docx_patch(
      R"({"scoped_replacements":[{"scope":"headers","replace":{"from":"a","to":"b"}}]})");
  // Array form goes by position. The two nulls leave the optional fields unset, the third slot
  // holds scoped_replacements, and inside it "headers" is the scope and ["a","b"] gives from and
  // to. The three missing trailing elements take the defaults checked below.
  auto b = parse_docx_patch(R"([null,null,[["headers",["a","b"]]]])");
  // Both results must hold a value before the loop dereferences them.
  ASSERT_TRUE(a && b);
  for (const auto* p : {&*a, &*b}) {
    ASSERT_EQ(p->scoped_replacements.size(), 1u);
    const auto& s = p->scoped_replacements[0];
    EXPECT_EQ(s.scope, DocxScope::Headers);
    EXPECT_EQ(s.replace.from, "a");
    EXPECT_EQ(s.replace.to, "b");
    EXPECT_EQ(s.replace.mode, ReplaceMode::All);
    EXPECT_EQ(s.replace.match_policy, MatchPolicy::Exact);
    EXPECT_FALSE(s.replace.preserve_formatting);
    EXPECT_FALSE(p->set_core_title);
  }
  auto full = parse_docx_patch(
      R"({"replace_body_title":["a\u00e9\ud83d\ude00","b","first","whole_word_case_insensitive",true],
          "set_core_title":"T","x":{"deep":[1,2,{"y":null}]}})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->replace_body_title->from, "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(full->replace_body_title->mode, ReplaceMode::First);
  EXPECT_EQ(full->replace_body_title->match_policy, MatchPolicy::WholeWordCaseInsensitive);
  EXPECT_TRUE(full->replace_body_title->preserve_formatting);
  EXPECT_EQ(full->set_core_title, "T");
}

TEST(RequestReader, OtherRequestTypes) {
  // One list may mix array and object elements. The first leaves out its third element, so
  // update_references falls back to true.
  auto x = parse_xlsx_patch(R"({"rename_sheets":[["a","b"],{"from":"c","to":"d","update_references":false}]})");
  ASSERT_TRUE(x);
  ASSERT_EQ(x->rename_sheets.size(), 2u);
  EXPECT_TRUE(x->rename_sheets[0].update_references);
  EXPECT_FALSE(x->rename_sheets[1].update_references);
  EXPECT_EQ(parse_xlsx_patch(R"({"rename_sheets":[{"from":"a"}]})").error().message,
            "missing field `to`");

  auto o = parse_ooxml_patch_request(R"({"edits":[["p","f","t"]],"core_title":"Q"})");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->edits[0].part, "p");
  EXPECT_EQ(o->core_title, "Q");
  // All three fields of an edit are required, so two elements are too few, unlike TextReplace,
  // which accepts two of its five.
  EXPECT_EQ(parse_ooxml_patch_request(R"({"edits":[["word/document.xml","a"]]})").error().message,
            "invalid length 2, expected struct OoxmlTextEdit with 3 elements");
  EXPECT_EQ(parse_ooxml_patch_request(R"({"edits":[],"edits":[]})").error().message,
            "duplicate field `edits`");
  EXPECT_EQ(parse_ooxml_patch_request(R"("x")").error().message,
            "invalid type: string \"x\", expected struct OoxmlPatchRequest");
  // The request has two fields, so the third element is left over and is reported as trailing
  // characters.
  EXPECT_EQ(parse_ooxml_patch_request(R"([[],null,1])").error().message, "trailing characters");
  EXPECT_EQ(parse_pptx_patch(R"({"scoped_replacements":[["body",["a","b"]]]})").error().message,
            "unknown variant `body`, expected one of `slide_titles`, `slide_body`, `notes`, "
            "`comments`, `comment_authors`, `metadata_core_title`, `metadata_core`, "
            "`metadata_app`, `metadata_custom`, `metadata_all`, `all_text`");
}

// With 200000 nested arrays, one call frame per bracket could exhaust the stack, so the skipping
// of ignored values has to keep its depth elsewhere.
TEST(RequestReader, DeepNestingUnderIgnoredKeyDoesNotRecurse) {
  std::string deep = "{\"x\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
  EXPECT_TRUE(parse_docx_patch(deep));
  std::string open = "{\"x\":" + std::string(200000, '[');
  // After the last "[" the reader wants a value or "]", hence the value message and not the list
  // one.
  EXPECT_EQ(docx_message(open), "EOF while parsing a value");
}

TEST(RequestReader, EveryPrefixOfAValidRequestFailsCleanly) {
  std::string text =
      R"({"set_core_title":"T\u00e9","replace_body_title":["a","b","first","exact",true],)"
      R"("scoped_replacements":[{"scope":{"body":null},"replace":{"from":"x","to":"y"}}],"z":[1.5e3,{"q":false}]})";
  // The full text must parse first; otherwise the failures below would prove nothing about
  // truncation.
  ASSERT_TRUE(parse_docx_patch(text));
  // The closing brace is the last byte, so each shorter prefix is incomplete, including the empty
  // one at n = 0. Cuts also land inside escapes, literals and numbers.
  for (std::size_t n = 0; n < text.size(); ++n) {
    EXPECT_FALSE(parse_docx_patch(std::string_view(text).substr(0, n))) << n;
  }
}

}  // namespace
}  // namespace tarnwick::patch

namespace tarnwick::patch {
namespace {

// Random edits of a valid request: every outcome is a request or an error.
TEST(RequestReader, MutatedRequestsNeverCrash) {
  const std::string base =
      R"({"set_core_title":"T\u00e9\n","replace_body_title":["a","b","first","exact",true],)"
      R"("scoped_replacements":[{"scope":{"body":null},"replace":{"from":"x","to":"y"}}],"z":[1.5e3,-0,{"q":false}]})";
  // Mostly JSON punctuation, digits and letters of the literals, so that many edits stay close to
  // valid syntax, plus a control character and a byte that cannot occur in UTF-8.
  const std::string alphabet = "{}[]\":,\\nu0123456789eE.-+ tfalsrx\x01\xff";
  // A fixed seed gives the same texts on each run, so a failing round can be reproduced. The
  // unsigned arithmetic below wraps modulo 2 to the 32nd, which is well defined.
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 20000; ++round) {
    std::string text = base;
    int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits; ++e) {
      // The extra 1 lets an insertion append at the end and keeps the modulus above zero for empty
      // text. Erasing and overwriting must then skip at == text.size().
      std::size_t at = next() % (text.size() + 1);
      switch (next() % 3) {
        case 0: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), alphabet[next() % alphabet.size()]); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = alphabet[next() % alphabet.size()]; break;
      }
    }
    auto docx = parse_docx_patch(text);
    auto xlsx = parse_xlsx_patch(text);
    auto ooxml = parse_ooxml_patch_request(text);
    // An edited text may still be valid, so success is accepted too; only a failure has something
    // to check, a line number of at least 1.
    if (!docx) {
      EXPECT_GE(docx.error().line, 1u);
    }
    (void)xlsx;
    (void)ooxml;
  }
}

}  // namespace
}  // namespace tarnwick::patch
