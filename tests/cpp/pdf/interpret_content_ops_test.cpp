/*
 * Checks how decode_content turns the bytes of a content stream into a list of operations with
 * their operands, and when it refuses. A call gives either a ContentOps or an error, so each test
 * checks for success before it reads on. Operands, array elements, dictionary values and string
 * bytes are all asked of the ContentOps they came from, which therefore has to stay alive while
 * they are read. The second argument limits the number of operations; going over it is reported by
 * a flag, not as an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/interpret/content_ops.hpp"

namespace tarnwick::pdf::text {
namespace {

std::vector<std::string> names(const ContentOps& ops) {
  std::vector<std::string> out;
  for (const Operation& op : ops.ops) out.emplace_back(ops.name(op));
  return out;
}

TEST(ContentOps, OperandsOfEveryKind) {
  // What the escapes come to: #31 in a name is the character 1, giving F1; \101 is octal for A,
  // and a backslash before a line end removes both, giving a)bAc; the odd last digit of <4142 3>
  // is filled up with a zero, so 30 gives the final 0 of AB0.
  auto r = decode_content(
      "BT /F#31 12 Tf (a\\)b\\101\\\nc) Tj [(x) -120.5 <4142 3>] TJ /Span << /MCID 3 /ActualText "
      "(fi) >> BDC /P 12 0 R BDC true null Q ET",
      100);
  ASSERT_TRUE(r) << r.error();
  const ContentOps& ops = *r;
  EXPECT_EQ(names(ops), (std::vector<std::string>{"BT", "Tf", "Tj", "TJ", "BDC", "BDC", "Q", "ET"}));
  auto tf = ops.operands(ops.ops[1]);
  EXPECT_EQ(ops.text(tf[0]), "F1");
  EXPECT_EQ(ops.number(tf[1]), 12.0f);
  EXPECT_EQ(ops.text(ops.operands(ops.ops[2])[0]), "a)bAc");
  auto arr = ops.items(ops.operands(ops.ops[3])[0]);
  ASSERT_EQ(arr.size(), 3u);
  EXPECT_EQ(arr[1].kind, Operand::Kind::Real);
  EXPECT_FLOAT_EQ(*ops.number(arr[1]), -120.5f);
  EXPECT_EQ(ops.text(arr[2]), "AB0");
  auto props = ops.operands(ops.ops[4])[1];
  EXPECT_EQ(ops.dict_get(props, "MCID")->integer, 3);
  EXPECT_EQ(ops.text(*ops.dict_get(props, "ActualText")), "fi");
  auto ref = ops.operands(ops.ops[5])[1];
  ASSERT_EQ(ref.kind, Operand::Kind::Reference);
  EXPECT_EQ(ref.ref, (ObjectKey{12, 0}));
  // The operands true and null stay with Q although that operator takes none: the decoder does not
  // check operand counts.
  EXPECT_EQ(ops.operands(ops.ops[6]).size(), 2u);
}

// Room is reserved by the content's size, but a huge stream of filler does
// not reserve several times its size: the room stays bounded.
TEST(ContentOps, ReservedRoomIsBoundedForHugeContent) {
  const std::string filler(16u << 20, ' ');
  // The largest possible operation limit makes sure that it is not what keeps the reserved room
  // small. Content of 16 MiB may reserve at most 2^20 entries in each list and 8 MiB of bytes.
  auto r = decode_content(filler + "BT ET", static_cast<std::size_t>(-1));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(names(*r), (std::vector<std::string>{"BT", "ET"}));
  EXPECT_LE(r->pool.capacity(), std::size_t{1} << 20);
  EXPECT_LE(r->ops.capacity(), std::size_t{1} << 20);
  EXPECT_LE(r->bytes.capacity(), std::size_t{8} << 20);
}

TEST(ContentOps, ReferenceFoldsOnlyNumbersOfItsOwnOperationOrArray) {
  // Tj uses up 1 and 0, so the R after it finds no numbers and becomes an operator of its own.
  // Later, 1 0 R folds inside the array and 3 0 R outside it, which leaves BDC three operands: 5,
  // the array and the reference.
  auto r = decode_content("1 0 Tj R 5 [1 0 R 2] 3 0 R BDC", 10);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(names(*r), (std::vector<std::string>{"Tj", "R", "BDC"}));
  EXPECT_EQ(r->operands(r->ops[1]).size(), 0u);
  auto bdc = r->operands(r->ops[2]);
  ASSERT_EQ(bdc.size(), 3u);
  EXPECT_EQ(bdc[0].integer, 5);
  auto arr = r->items(bdc[1]);
  ASSERT_EQ(arr.size(), 2u);
  EXPECT_EQ(arr[0].ref, (ObjectKey{1, 0}));
  EXPECT_EQ(arr[1].integer, 2);
  EXPECT_EQ(bdc[2].ref, (ObjectKey{3, 0}));
}

TEST(ContentOps, NumbersReadAsTheirNearestDouble) {
  // Short fractions take a quicker road than long ones; both must give the
  // double nearest to the written value.
  for (const char* text : {"0.1", "-.5", "5.", "+007.25", "-0.0", "0.3", "123456789.012345",
                           "1234567890.12345678", "0.000000000000001", "9007199254740993.5",
                           "12345678901234567890", "72.0000001"}) {
    SCOPED_TRACE(text);
    auto r = decode_content(std::string(text) + " w", 10);
    ASSERT_TRUE(r) << r.error();
    const Operand& o = r->operands(r->ops[0])[0];
    ASSERT_EQ(o.kind, Operand::Kind::Real);
    EXPECT_EQ(o.real, std::strtod(text, nullptr));
    // The sign needs its own check, since -0.0 compares equal to 0.0.
    EXPECT_EQ(std::signbit(o.real), text[0] == '-');
  }
}

TEST(ContentOps, LineEndsInAStringAreItsBytes) {
  // A shown string's bytes are glyph codes: a raw CR (a TeX font's fl) is code 13.
  auto r = decode_content("(a\rb\r\nc\nd) Tj", 100);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->text(r->operands(r->ops[0])[0]), "a\rb\r\nc\nd");
}

TEST(ContentOps, InlineImageDataIsSkipped) {
  // The first EI touches other bytes on both sides and so is data; the one between spaces ends the
  // image. The open parenthesis in the data must not start a string, or Q would be lost.
  auto r = decode_content("q BI /W 2 /H 1 /BPC 8 ID \x01(EI\xff EI Q", 100);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(names(*r), (std::vector<std::string>{"q", "BI", "Q"}));
}

TEST(ContentOps, StructureLeftOpenIsAnError) {
  for (const std::string& bad : std::vector<std::string>{"BT (abc Tj", "[1 2", "<< /A 1", "<41", "BI /W 1 ID xx",
                          std::string(300, '[')}) {
    EXPECT_FALSE(decode_content(bad, 100)) << bad;
  }
  // Stray closers are stepped over.
  auto r = decode_content(") ] >> q", 100);
  ASSERT_TRUE(r);
  EXPECT_EQ(names(*r), std::vector<std::string>{"q"});
}

TEST(ContentOps, OperationLimit) {
  auto at = decode_content("q q Q", 3);
  ASSERT_TRUE(at);
  EXPECT_FALSE(at->over_limit);
  EXPECT_EQ(at->ops.size(), 3u);
  // Going over the limit still counts as success, but with no operations, so a caller has to look
  // at over_limit to tell this from empty content.
  auto over = decode_content("q q Q Q", 3);
  ASSERT_TRUE(over);
  EXPECT_TRUE(over->over_limit);
  EXPECT_TRUE(over->ops.empty());
  // Past the limit the rest is still checked.
  EXPECT_FALSE(decode_content("q q Q Q (open", 3));
}

TEST(ContentOps, CommentsAreWhiteSpaceOutsideStringsAndImageData) {
  struct Case {
    std::string in;
    std::vector<std::string> ops;
    std::string first_string;  // of the first operation that has one
  };
  // A percent sign inside parentheses is text, within a hex string it is skipped like other junk,
  // and in image data it must not hide the EI that follows. A lone CR ends a comment. The
  // dictionary case expects no string because the loop below looks at direct operands, not inside
  // dictionaries.
  for (const Case& c : std::vector<Case>{
           {"% a (comment\nBT", {"BT"}, ""},
           {"q%x\rQ", {"q", "Q"}, ""},
           {"(50%) Tj", {"Tj"}, "50%"},
           {"(a(b)%c) Tj %x", {"Tj"}, "a(b)%c"},
           {"(1\\) 5% up) Tj %x", {"Tj"}, "1) 5% up"},
           {"(a\\\\) Tj (%) Tj", {"Tj", "Tj"}, "a\\"},
           {"<41%42> Tj", {"Tj"}, "AB"},
           {"<< /A (x>%) % c\n>> BDC", {"BDC"}, ""},
           {"BI /W 2 /H 1 ID %( EI q", {"BI", "q"}, ""},
       }) {
    auto r = decode_content(c.in, 100);
    ASSERT_TRUE(r) << c.in << ": " << r.error();
    EXPECT_EQ(names(*r), c.ops) << c.in;
    std::string first;
    for (const Operation& op : r->ops) {
      for (const Operand& o : r->operands(op)) {
        if (first.empty() && o.kind == Operand::Kind::String) first = std::string(r->text(o));
      }
    }
    EXPECT_EQ(first, c.first_string) << c.in;
  }
}

TEST(ContentOps, HexStringsPairDigitsAcrossSpaceAndJunk) {
  struct Case {
    std::string in;
    std::string bytes;
  };
  // Digits pair up in order once everything else is dropped: 4x1zz42q leaves 4142, which is AB. A
  // digit left over gets a zero, so 414 gives 41 40. The case with a zero byte needs an explicit
  // length, or the expected string would end at once.
  for (const Case& c : std::vector<Case>{
           {"<> Tj", ""},
           {"<4> Tj", "\x40"},
           {"<414> Tj", "A\x40"},
           {"<4 1\n4\t2> Tj", "AB"},
           {"<4x1zz42q> Tj", "AB"},
           {"<0041fFfe> Tj", std::string("\x00\x41\xff\xfe", 4)},
           {"<4142>Tj", "AB"},
       }) {
    auto r = decode_content(c.in, 10);
    ASSERT_TRUE(r) << c.in << ": " << r.error();
    ASSERT_EQ(names(*r), std::vector<std::string>{"Tj"}) << c.in;
    auto operands = r->operands(r->ops[0]);
    ASSERT_EQ(operands.size(), 1u) << c.in;
    EXPECT_EQ(r->text(operands[0]), c.bytes) << c.in;
  }
}

TEST(ContentOps, WordsSplitIntoOperatorsAndValues) {
  // Long operator names, words that start like numbers but are none, and the
  // keywords among short words.
  auto r = decode_content("1 -.5 +2 BDC3 - 1.2.3 .x R true false null d0 n", 100);
  // A word that fails to read as a number, such as 1.2.3 or a lone minus, becomes an operator and
  // takes the operands gathered so far. The words true, false and null are values, so they wait
  // for d0.
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(names(*r),
            (std::vector<std::string>{"BDC3", "-", "1.2.3", ".x", "R", "d0", "n"}));
  auto first = r->operands(r->ops[0]);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].integer, 1);
  EXPECT_DOUBLE_EQ(first[1].real, -0.5);
  EXPECT_EQ(first[2].integer, 2);
  auto d0 = r->operands(r->ops[5]);
  ASSERT_EQ(d0.size(), 3u);
  EXPECT_EQ(d0[0].kind, Operand::Kind::Boolean);
  EXPECT_EQ(d0[2].kind, Operand::Kind::Null);
  EXPECT_EQ(r->ops[6].code, op_code("n"));
}

}  // namespace
}  // namespace tarnwick::pdf::text
