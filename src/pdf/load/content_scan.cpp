#include "pdf/load/content_scan.hpp"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace tarnwick::pdf {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Strings nested deeper than this lose their matching; real content nests a
// few levels at most.
constexpr std::size_t kMaxParenDepth = std::size_t{1} << 22;

constexpr std::array<bool, 256> kWhite = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {0x09, 0x0A, 0x0C, 0x0D, 0x20}) t[c] = true;
  return t;
}();

constexpr bool is_ws(unsigned char c) { return kWhite[c]; }

constexpr bool is_size_byte(unsigned char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

constexpr int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Pairs of non-whitespace bytes read as hex digits; resumable, so a string
// opened once and closed many times is decoded once.
struct HexPairs {
  bool pending = false;
  unsigned char first = 0;

  void feed(unsigned char c, ByteSet& set) {
    if (is_ws(c)) return;
    if (!pending) {
      pending = true;
      first = c;
      return;
    }
    pending = false;
    int hi = hex_value(first);
    int lo = hex_value(c);
    if (hi < 0 || lo < 0) return;
    unsigned v = static_cast<unsigned>(hi * 16 + lo);
    if (v != 0x00 && v != 0x09 && v != 0x0A && v != 0x20) set.set(v);
  }
};

// Bytes that check_operators and advance do nothing with but mark as the
// last non-space byte.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> t{};
  t.fill(true);
  for (unsigned char c : {0x09, 0x0A, 0x0C, 0x0D, 0x20}) t[c] = false;
  for (unsigned char c : {'B', 'F', 'S', 'c', 'h', 'l', 'm', 's', 'f', 'r', 'T'}) t[c] = false;
  for (unsigned char c : {'(', ')', '/', '<', '['}) t[c] = false;
  return t;
}();

// Within a run of bytes none of which is white space, the letters of path
// operators open no operator (they count only after white space): such a
// letter in a word of a shown string, or of a name, only moves the last
// non-space mark too.
constexpr std::array<bool, 256> kPlainInRun = [] {
  std::array<bool, 256> t = kPlain;
  for (unsigned char c : {'B', 'F', 'S', 'c', 'h', 'l', 'm', 's', 'f', 'r'}) t[c] = true;
  return t;
}();

const ByteSet kAlnum = [] {
  ByteSet t;
  for (std::size_t c = '0'; c <= '9'; ++c) t.set(c);
  for (std::size_t c = 'A'; c <= 'Z'; ++c) t.set(c);
  for (std::size_t c = 'a'; c <= 'z'; ++c) t.set(c);
  return t;
}();

class Scanner {
 public:
  Scanner(std::string_view data, ByteSet& bytes, FontNameSet& names,
          const ScanGoal* goal = nullptr)
      : d_(data), n_(data.size()), bytes_(bytes), names_(names), goal_(goal) {}

  bool reached() const { return reached_; }

  ContentCounts run() {
    std::size_t p = 0;
    while (p < n_) {
      if (kPlain[at(p)]) {
        // A run of bytes that start no operator and open or close nothing
        // (numbers, most letters) only moves the last non-space mark.
        std::size_t q = p + 1;
        while (q < n_ && kPlainInRun[at(q)]) ++q;
        last_nonws_ = q - 1;
        p = q;
        // Mostly white space follows (between operands): taken at once.
        if (p < n_ && is_ws(at(p))) p = white_run_end(p);
        continue;
      }
      if (is_ws(at(p))) {
        p = white_run_end(p);
        continue;
      }
      check_operators(p);
      advance(p);
      ++p;
      if (reached_) break;
    }
    return counts_;
  }

 private:
  // A run of white space starts no operator: it is folded in at once. The
  // byte after the run.
  std::size_t white_run_end(std::size_t p) {
    white_run(p);
    ++p;
    while (p < n_ && is_ws(at(p))) ++p;
    return p;
  }

  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(d_[i]); }
  bool ws_before(std::size_t p) const { return p == 0 || is_ws(at(p - 1)); }
  bool ws_or_end(std::size_t i) const { return i >= n_ || is_ws(at(i)); }
  // A parenthesis counts unless a backslash precedes it.
  bool counts_paren(std::size_t i) const { return i == 0 || d_[i - 1] != '\\'; }

  void check_operators(std::size_t p) {
    unsigned char c = at(p);
    unsigned char next = p + 1 < n_ ? at(p + 1) : 0;
    switch (c) {
      case 'B': case 'F': case 'S': case 'c': case 'h': case 'l': case 'm': case 's': case 'f':
        if (ws_before(p) && ws_or_end(p + 1)) ++counts_.path_ops;
        if (c == 'f' && next == '*' && ws_before(p) && ws_or_end(p + 2)) ++counts_.path_ops;
        break;
      case 'r':
        if (next == 'e' && ws_before(p) && ws_or_end(p + 2)) ++counts_.path_ops;
        break;
      case 'T':
        if ((next == 'j' || next == 'J') && ws_or_end(p + 2)) {
          ++counts_.text_ops;
          shown_string(p);
          if (goal_ != nullptr) test_goal();
        } else if (next == 'f') {
          unsigned char after = p + 2 < n_ ? at(p + 2) : ' ';
          if (is_ws(after) || after == '(' || after == '/' || after == '<' || after == '[') {
            ++counts_.font_selects;
            font_name(p);
          }
        }
        break;
      default: break;
    }
  }

  void test_goal() {
    if (goal_->page_text_ops + counts_.text_ops < goal_->text_ops) return;
    reached_ = ((goal_->page_bytes | bytes_) & kAlnum).count() >= goal_->alnum;
  }

  // Folds the white-space run that starts at p into the look-back state.
  void white_run(std::size_t p) {
    prev_run_ = last_run_;
    last_run_ = {p, slash_};
    slash_ = kNone;
  }

  // Folds byte p, not white space, into the look-back state.
  void advance(std::size_t p) {
    unsigned char c = at(p);
    last_nonws_ = p;
    switch (c) {
      case '(':
        slash_ = kNone;
        if (counts_paren(p) && parens_.size() < kMaxParenDepth) parens_.push_back(p);
        break;
      case ')':
        slash_ = kNone;
        close_at_ = p;
        close_open_ = parens_.empty() ? kNone : parens_.back();
        if (counts_paren(p) && !parens_.empty()) parens_.pop_back();
        break;
      case '/': slash_ = p; break;
      case '<': last_lt_ = p; break;
      case '[': last_lb_ = p; break;
      default: break;
    }
  }

  void shown_string(std::size_t p) {
    if (p == 0 || last_nonws_ == kNone) return;
    std::size_t q = last_nonws_;
    switch (at(q)) {
      case ')':
        if (close_at_ == q && close_open_ != kNone) add_literal(close_open_, q);
        break;
      case '>':
        if (last_lt_ != kNone && last_lt_ < q) add_hex(last_lt_, q);
        break;
      case ']':
        if (last_lb_ != kNone && last_lb_ < q) add_array(last_lb_, q);
        break;
      default: break;
    }
  }

  void add_bytes(std::size_t from, std::size_t to) {  // [from, to)
    for (std::size_t i = from; i < to; ++i) {
      if (!is_ws(at(i))) bytes_.set(at(i));
    }
  }

  // Bytes strictly between the matched parentheses o and q. Matched pairs
  // nest, so ranges added before and starting after o lie inside: only the
  // gaps between them are read again.
  void add_literal(std::size_t o, std::size_t q) {
    std::size_t cur = q;
    while (!literal_ranges_.empty() && literal_ranges_.back().first >= o) {
      auto [a, b] = literal_ranges_.back();
      literal_ranges_.pop_back();
      if (b < cur) add_bytes(b, cur);
      cur = std::min(cur, a + 1);
    }
    if (o + 1 < cur) add_bytes(o + 1, cur);
    literal_ranges_.emplace_back(o, q);
  }

  void add_hex(std::size_t lt, std::size_t q) {
    if (hex_.opener != lt || hex_.upto > q) hex_ = {lt, lt + 1, {}};
    for (std::size_t i = hex_.upto; i < q; ++i) hex_.pairs.feed(at(i), bytes_);
    hex_.upto = q;
  }

  void add_array(std::size_t lb, std::size_t q) {
    if (array_.opener != lb || array_.upto > q) {
      array_ = ArrayState();
      array_.opener = lb;
      array_.upto = lb + 1;
    }
    for (std::size_t i = array_.upto; i < q; ++i) {
      unsigned char c = at(i);
      switch (array_.mode) {
        case ArrayState::Mode::Outside:
          if (c == '<') {
            array_.mode = ArrayState::Mode::Hex;
            array_.pairs = {};
          } else if (c == '(') {
            array_.mode = ArrayState::Mode::Literal;
            array_.depth = 1;
          }
          break;
        case ArrayState::Mode::Hex:
          if (c == '>') {
            array_.mode = ArrayState::Mode::Outside;
          } else {
            array_.pairs.feed(c, bytes_);
          }
          break;
        case ArrayState::Mode::Literal:
          if (c == '(' && counts_paren(i)) {
            ++array_.depth;
          } else if (c == ')' && counts_paren(i)) {
            if (--array_.depth == 0) {
              array_.mode = ArrayState::Mode::Outside;
              break;
            }
          }
          if (!is_ws(c)) bytes_.set(c);
          break;
      }
    }
    array_.upto = q;
  }

  // The resource name before a Tf: back over the size operand to the name's
  // last byte e, then the name runs from the nearest "/" with no whitespace or
  // parenthesis between.
  void font_name(std::size_t p) {
    std::size_t i = p;
    while (i > 0 && is_ws(at(i - 1))) --i;
    while (i > 0 && is_size_byte(at(i - 1))) --i;
    while (i > 0 && is_ws(at(i - 1))) --i;
    if (i == 0) return;
    std::size_t e = i - 1;
    // Between e and p lie only whitespace runs and size bytes, which leave the
    // slash state alone except that a whitespace run clears it: the state at
    // e is the one saved where the first run after e began.
    std::size_t slash = slash_;
    if (prev_run_.start != kNone && prev_run_.start > e) {
      slash = prev_run_.slash_before;
    } else if (last_run_.start != kNone && last_run_.start > e) {
      slash = last_run_.slash_before;
    }
    if (slash == kNone || slash >= e + 1) return;
    std::size_t len = e - slash;
    if (len == 0 || len > kMaxFontNameBytes) return;
    names_.emplace(d_.substr(slash + 1, len));
  }

  struct Run {
    std::size_t start = kNone;
    std::size_t slash_before = kNone;
  };
  struct HexState {
    std::size_t opener = kNone;
    std::size_t upto = 0;
    HexPairs pairs;
  };
  struct ArrayState {
    enum class Mode : std::uint8_t { Outside, Hex, Literal };
    std::size_t opener = kNone;
    std::size_t upto = 0;
    Mode mode = Mode::Outside;
    HexPairs pairs;
    std::size_t depth = 0;
  };

  std::string_view d_;
  std::size_t n_;
  ByteSet& bytes_;
  FontNameSet& names_;
  ContentCounts counts_;
  const ScanGoal* goal_;
  bool reached_ = false;

  std::size_t last_nonws_ = kNone;
  std::size_t last_lt_ = kNone;
  std::size_t last_lb_ = kNone;
  std::size_t slash_ = kNone;  // nearest "/" with no barrier after it
  Run last_run_, prev_run_;
  std::vector<std::size_t> parens_;
  std::size_t close_at_ = kNone;
  std::size_t close_open_ = kNone;
  std::vector<std::pair<std::size_t, std::size_t>> literal_ranges_;
  HexState hex_;
  ArrayState array_;
};

}  // namespace

ContentCounts scan_content_bytes(std::string_view data, ByteSet& bytes, FontNameSet& names) {
  return Scanner(data, bytes, names).run();
}

bool scan_content_until(std::string_view data, const ScanGoal& goal, ScannedContent& out) {
  Scanner scanner(data, out.bytes, out.names, &goal);
  out.counts = scanner.run();
  return scanner.reached();
}

}  // namespace tarnwick::pdf
