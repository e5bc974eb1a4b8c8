#include "pdf/interpret/run_merge.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "pdf/interpret/item_extent.hpp"
#include "pdf/interpret/params.hpp"
#include "pdf/interpret/unicode.hpp"

namespace tarnwick::pdf::text {

namespace {

bool has_cjk(std::string_view s) {
  // A CJK character takes three bytes or more, led by a byte from 0xE0 up:
  // text without such a byte (most of it) holds none.
  if (std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xE0; })) {
    return false;
  }
  for (std::size_t i = 0, len = 0; i < s.size(); i += len) {
    if (is_cjk(utf8_at(s, i, len))) return true;
  }
  return false;
}

// Groups by page and line: an item joins the first group opened (on its
// page) whose reference y lies within 5 of its y. Two references of one
// page are never within 5 of each other, so an ordered index by reference
// answers each item with a constant number of candidates.
class LineGrouper {
 public:
  // Groups `items` (moved from), in order. A tilted item is a group of its
  // own: it shares no line with the text that its baseline crosses.
  void add_all(std::vector<TextItem>& items) {
    // The groups are sized first, so that no item moves twice.
    std::vector<std::size_t> ids;
    ids.reserve(items.size());
    for (const TextItem& item : items) ids.push_back(place(item));
    std::vector<std::size_t> sizes(groups_.size(), 0);
    for (std::size_t g : ids) ++sizes[g];
    for (std::size_t g = 0; g < groups_.size(); ++g) groups_[g].reserve(sizes[g]);
    for (std::size_t k = 0; k < items.size(); ++k) groups_[ids[k]].push_back(std::move(items[k]));
  }
  std::vector<std::vector<TextItem>>& groups() { return groups_; }
  std::uint32_t page(std::size_t g) const { return pages_[g]; }
  float ref(std::size_t g) const { return refs_[g]; }

 private:
  // The group that `item` joins, opened for it when there is none.
  std::size_t place(const TextItem& item) {
    std::optional<std::size_t> best;
    auto page = index_.find(item.page);
    if (page != index_.end() && std::isfinite(item.y) && !item.tilted) {
      auto& refs = page->second;
      // The window is wider than 5 so that rounding of its bounds loses no candidate.
      for (auto it = refs.lower_bound(item.y - 6.0f); it != refs.end() && it->first <= item.y + 6.0f;
           ++it) {
        float diff = std::fabs(it->first - item.y);
        if (diff < 5.0f && (!best || it->second < *best)) best = it->second;
      }
    }
    if (best) return *best;
    std::size_t g = groups_.size();
    pages_.push_back(item.page);
    refs_.push_back(item.y);
    // A reference that is not finite can never be within 5 of an item.
    if (std::isfinite(item.y) && !item.tilted) index_[item.page].emplace(item.y, g);
    groups_.emplace_back();
    return g;
  }

  std::vector<std::vector<TextItem>> groups_;
  std::vector<std::uint32_t> pages_;
  std::vector<float> refs_;
  std::map<std::uint32_t, std::multimap<float, std::size_t>> index_;
};

// Stable: items at one x keep their order. The items move only when their
// order changes, each once.
void sort_by_x(std::vector<TextItem>& items, bool descending) {
  std::vector<std::pair<std::uint32_t, std::size_t>> keys(items.size());  // key, index
  for (std::size_t k = 0; k < items.size(); ++k) {
    const std::uint32_t key = total_order_key(items[k].x);
    keys[k] = {descending ? ~key : key, k};
  }
  if (std::is_sorted(keys.begin(), keys.end())) return;
  std::sort(keys.begin(), keys.end());
  std::vector<TextItem> sorted;
  sorted.reserve(items.size());
  for (const auto& [key, k] : keys) sorted.push_back(std::move(items[k]));
  items = std::move(sorted);
}

std::optional<char32_t> first_non_space(std::string_view s) {
  for (std::size_t i = 0, len = 0; i < s.size(); i += len) {
    char32_t c = utf8_at(s, i, len);
    if (!is_white_space(c)) return c;
  }
  return std::nullopt;
}

std::optional<char32_t> last_non_space(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    std::size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    std::size_t len = 0;
    char32_t c = utf8_at(s, i, len);
    if (!is_white_space(c)) return c;
    end = i;
  }
  return std::nullopt;
}

bool is_closing_punct(char32_t c) {
  return c == ')' || c == ',' || c == '.' || c == ';' || c == ']' || c == '}';
}
bool is_capital(char32_t c) { return c >= 'A' && c <= 'Z'; }

// Bytes of `s` other than spaces: the weight of a run's style in a merge.
std::size_t ink_bytes(std::string_view s) {
  return s.size() - static_cast<std::size_t>(std::count(s.begin(), s.end(), ' '));
}

// Whether `s` holds a letter: only words tell a run's face apart, not the
// figures or leader dots beside them.
bool has_letter(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 0;
    const char32_t c = utf8_at(s, i, len);
    if (is_alphabetic(c)) return true;
    i += len == 0 ? 1 : len;
  }
  return false;
}

// Another size that touches the run on its baseline continues the word:
// small capitals drawn as a larger first letter and a smaller rest.
bool touches_on_baseline(const TextItem& first, float size, const TextItem& n, float gap) {
  float smaller = std::fmin(size, n.font_size);
  float larger = std::fmax(size, n.font_size);
  if (!(smaller >= 0.5f * larger)) return false;
  if (!(std::fabs(n.y - first.y) <= 0.1f * smaller)) return false;
  return gap <= kInterpret.word_gap_ems * smaller && gap >= -0.5f * smaller;
}

// `after` opens a word of its own after the label that `before` ends: a
// colon, then a letter or figure. Across a change of size such text is two
// words however close ("Total:" and a larger "42"), not a word set in two
// sizes.
bool opens_after_label(std::string_view before, std::string_view after) {
  auto l = last_non_space(before);
  auto f = first_non_space(after);
  return l && f && *l == ':' && (is_alphabetic(*f) || (*f >= '0' && *f <= '9'));
}

// The combining form of an item that is a lone spacing accent, else 0.
char32_t lone_accent(const TextItem& item) {
  std::string_view t = trim_white_space(item.text);
  std::size_t len = 0;
  if (t.empty()) return 0;
  char32_t c = utf8_at(t, 0, len);
  return len == t.size() ? combining_accent(c) : 0;
}

// `text` with `mark` on its character at byte `at` (a dotless i or j under an
// accent is the plain letter), composed where Unicode has one character.
void put_accent(std::string& text, std::size_t at, char32_t mark) {
  std::size_t len = 0;
  char32_t c = utf8_at(text, at, len);
  if (c == 0x0131) c = 'i';
  if (c == 0x0237) c = 'j';
  std::string cluster;
  append_utf8(cluster, c);
  append_utf8(cluster, mark);
  text.replace(at, len, to_nfc(cluster));
}

// The byte offset in `text`, from `from` on, of the letter that a mark
// centred at `centre` stands over, the characters taken as evenly wide over
// `x` to `x + width`; the letter beside it where that character is none
// (a space, a figure). npos when there is no letter there.
std::size_t letter_under(std::string_view text, std::size_t from, float x, float width,
                         float centre) {
  std::vector<std::size_t> starts;
  for (std::size_t i = from, len = 0; i < text.size(); i += len == 0 ? 1 : len) {
    utf8_at(text, i, len);
    starts.push_back(i);
  }
  if (starts.empty() || !(width > 0.0f)) return std::string::npos;
  const float share = (centre - x) / width * static_cast<float>(starts.size());
  // A share off any finite scale has no letter under it; a finite one is
  // clamped as a float so the cast never sees a value it cannot hold.
  if (!std::isfinite(share)) return std::string::npos;
  const auto last = static_cast<std::ptrdiff_t>(starts.size()) - 1;
  const std::ptrdiff_t k = std::min(
      last, static_cast<std::ptrdiff_t>(
                std::clamp(std::floor(share), 0.0f, static_cast<float>(last))));
  for (std::ptrdiff_t d : {0, -1, 1}) {
    const std::ptrdiff_t at = k + d;
    if (at < 0 || at > last) continue;
    std::size_t len = 0;
    if (is_alphabetic(utf8_at(text, starts[static_cast<std::size_t>(at)], len))) {
      return starts[static_cast<std::size_t>(at)];
    }
  }
  return std::string::npos;
}

// Accents that TeX and others draw as glyphs of their own over a letter: one
// set over the next item moves onto the letter under its middle; the caller
// then skips the accent.
bool fold_accent_forward(std::vector<TextItem>& group, std::size_t k) {
  if (k + 1 >= group.size()) return false;
  const TextItem& accent = group[k];
  char32_t mark = lone_accent(accent);
  if (mark == 0 || !(accent.width > 0.0f)) return false;
  TextItem& next = group[k + 1];
  float centre = accent.x + accent.width / 2.0f;
  const float width = effective_item_width(next);
  if (!(next.x <= centre && centre < next.x + width)) return false;
  const std::size_t at = letter_under(next.text, 0, next.x, width, centre);
  if (at == std::string::npos) return false;
  put_accent(next.text, at, mark);
  return true;
}

// An accent drawn after its letter, its middle inside the run's end, goes
// onto the letter under its middle: in the last item joined (`last_x`,
// `last_width`, its text in `acc` from `last_from`) where it stands over
// that, else in the whole run from `start`.
bool fold_accent_back(std::string& acc, float start, float end, std::size_t last_from, float last_x,
                      float last_width, const TextItem& accent) {
  char32_t mark = lone_accent(accent);
  const float centre = accent.x + accent.width / 2.0f;
  if (mark == 0 || !(accent.width > 0.0f) || !(centre < end)) return false;
  const bool in_last = last_from < acc.size() && centre >= last_x;
  const std::size_t at = in_last ? letter_under(acc, last_from, last_x, last_width, centre)
                                 : letter_under(acc, 0, start, end - start, centre);
  if (at == std::string::npos) return false;
  put_accent(acc, at, mark);
  return true;
}

// Drops a glyph drawn again over itself (the same character at the same
// place and size, such as a clipped copy laid over a highlight): a lone glyph
// that the spacing set apart from its word would otherwise read twice.
// Longer runs drawn twice are left as they are. `group` is ordered by x, so
// the copies lie next to each other.
void drop_overprints(std::vector<TextItem>& group) {
  auto same = [](const TextItem& a, const TextItem& b) {
    float tolerance = 0.02f * a.font_size;
    return a.text == b.text && utf8_count(a.text) == 1 && a.font_size == b.font_size &&
           std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
  };
  group.erase(std::unique(group.begin(), group.end(), same), group.end());
}

// A run's face: weight, slant and typeface (viewed in the item that has it).
using StyleKey = std::tuple<bool, bool, std::string_view>;

// Walks one ordered line into runs. On a right-to-left line an item to the
// left of the run continues it from the run's left edge.
//
// An item set off the run's baseline by more than a raised mark rises (text
// of the next line up or down that a narrow leading brought near, such as a
// mark raised over that line) is passed over: the run goes on past it, and
// the items passed over make runs of their own after the line's, with the
// same rule a few times over (`depth` counts them), then as before.
constexpr int kPassDepth = 3;

// A run's styles are compared one by one up to this many.
constexpr std::size_t kStylesLookedThrough = 8;

// The tagged cell that `item` falls in; 0 for text outside every cell.
std::uint32_t cell_of(const TextItem& item, const CellOfMcid* cells) {
  if (cells == nullptr || !item.mcid) return 0;
  auto it = cells->find(*item.mcid);
  return it == cells->end() ? 0 : it->second;
}

// The run ends on a letter or figure set with letter spacing `tracking`.
bool ends_spaced_word(std::string_view acc, float tracking) {
  if (!(tracking > 0.0f)) return false;
  auto l = last_non_space(acc);
  return l && acc.back() != ' ' && (is_alphabetic(*l) || (*l >= '0' && *l <= '9'));
}

// Whether `text` ends in the letters that a typeface sets as one ligature
// glyph (fi, fl, ff, ffi, ffl, ft, fj, st, ct, Th).
bool ends_in_ligature(std::string_view text) {
  static constexpr std::string_view kLigatures[] = {"fi", "fl", "ff", "ft", "fj", "st", "ct", "Th"};
  for (std::string_view l : kLigatures) {
    if (text.size() >= l.size() && text.substr(text.size() - l.size()) == l) return true;
  }
  return false;
}

// The spaces that open `next`, when they stand for no word break: pages set
// by word processors show a ligature glyph, move the pen back inside it and
// show a space in place of the ligature's second letter before the rest of
// the word ("Infl" + " uenza"). Such a space starts well back inside the run
// before it, after a ligature's letters and before a letter; 0 otherwise.
std::size_t ligature_placeholder(std::string_view run, const TextItem& next, float gap,
                                 float size) {
  if (!(gap < -kInterpret.ligature_space_overlap_ems * size) || !ends_in_ligature(run)) return 0;
  std::size_t spaces = 0;
  while (spaces < next.text.size() && next.text[spaces] == ' ') ++spaces;
  if (spaces != 1 || spaces >= next.text.size()) return 0;
  std::size_t len = 0;
  return is_alphabetic(utf8_at(next.text, spaces, len)) ? spaces : 0;
}

// Accents that TeX shows inside a word's own string as a spacing glyph
// before the letter it stands over ("Mart\u00B4\u0131", "H`an"): the accent
// goes onto that letter where Unicode has one character for the two. An
// acute, grave, circumflex, diaeresis or tilde only goes onto a vowel (a
// tilde onto an n too), so a grave or acute set as an apostrophe between
// letters ("one`s") stays.
void fold_inline_accents(std::string& text) {
  if (text.size() < 2) return;
  // Plain ASCII without a grave (most runs) holds no accent to fold.
  if (std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || c == '`';
      })) {
    return;
  }
  auto vowel = [](char32_t c) {
    return c == 0x0131 ||
           std::string_view("aeiouyAEIOUY").find(static_cast<char>(c)) != std::string_view::npos;
  };
  // The text is copied out only from its first folded accent on: most runs
  // have none.
  std::string out;
  bool changed = false;
  for (std::size_t i = 0, len = 0; i < text.size(); i += len) {
    // An ASCII byte other than a grave is no accent: it is kept as it is.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80 && byte != '`') {
      len = 1;
      if (changed) out.push_back(text[i]);
      continue;
    }
    const char32_t c = utf8_at(text, i, len);
    if (len == 0) len = 1;
    const char32_t mark = c == '`' ? 0x0300 : combining_accent(c);
    std::size_t next_len = 0;
    const char32_t next = mark != 0 && i + len < text.size() ? utf8_at(text, i + len, next_len) : 0;
    bool fits = next != 0 && next_len != 0 && is_alphabetic(next);
    if (fits && (mark == 0x0300 || mark == 0x0301 || mark == 0x0302 || mark == 0x0308)) {
      fits = next < 0x80 ? vowel(next) : next == 0x0131;
    } else if (fits && mark == 0x0303) {
      fits = (next < 0x80 && vowel(next)) || next == 'n' || next == 'N';
    }
    if (fits) {
      std::string cluster;
      append_utf8(cluster, next == 0x0131 ? 'i' : next);
      append_utf8(cluster, mark);
      const std::string composed = to_nfc(cluster);
      std::size_t one = 0;
      utf8_at(composed, 0, one);
      if (one == composed.size()) {
        if (!changed) out.assign(text, 0, i);
        out += composed;
        len += next_len;
        changed = true;
        continue;
      }
    }
    if (changed) out.append(text, i, len);
  }
  if (changed) text = std::move(out);
}

// A heading set letter-spaced with a space shown between its capitals
// ("A N E X O", "E X P O N E:"): a run that holds nothing but five or more
// single capitals, one space apart (a closing colon or full stop after the
// last), is one word. Initials and a list of letters are fewer or stand
// among words.
void join_spaced_capitals(std::string& text) {
  const std::string_view t = trim_white_space(text);
  std::size_t letters = 0;
  std::size_t at = 0;
  std::string joined;
  while (at < t.size()) {
    std::size_t len = 0;
    const char32_t c = utf8_at(t, at, len);
    if (len == 0 || !is_uppercase(c)) break;
    joined.append(t.substr(at, len));
    ++letters;
    at += len;
    if (at < t.size() && t[at] == ' ') {
      ++at;
      if (at >= t.size() || t[at] == ' ') return;
      continue;
    }
    break;
  }
  if (at < t.size() && (t[at] == ':' || t[at] == '.') && at + 1 == t.size()) {
    joined.push_back(t[at]);
    ++at;
  }
  if (letters < kInterpret.spaced_capitals_min || at != t.size()) return;
  const std::size_t lead = static_cast<std::size_t>(t.data() - text.data());
  text.replace(lead, t.size(), joined);
}

void merge_group(std::vector<TextItem>& group, std::vector<TextItem>& out, bool rtl,
                 const std::vector<bool>& opens_column = {}, int depth = 0,
                 const CellOfMcid* cells = nullptr) {
  std::vector<std::size_t> passed;
  // A run's styles (the item that has each and the weight of its text),
  // whether each has letters, and, once a run has many, an index of them;
  // kept from run to run.
  std::vector<std::pair<const TextItem*, std::size_t>> styles;
  std::vector<bool> worded;
  std::map<StyleKey, std::size_t> style_index;
  std::size_t i = 0;
  while (i < group.size()) {
    if (fold_accent_forward(group, i)) {
      ++i;
      continue;
    }
    TextItem first = std::move(group[i]);
    // Measured before its text moves into the run: the effective width reads the text.
    float end = first.x + effective_item_width(first);
    const bool first_against = rtl ? reads_left_to_right(first) : holds_right_to_left_words(first);
    std::string acc = std::move(first.text);
    float start = first.x;
    float size = first.font_size;
    // The last item joined: where its text starts in the run and where it stands.
    std::size_t last_from = 0;
    float last_x = first.x;
    float last_width = end - first.x;
    // The tracking of the items at the run's two ends.
    float start_tracking = first.tracking;
    float end_tracking = first.tracking;
    // The merged run takes the style of most of its text, so a bold or code
    // word does not lend its face to the words after it.
    styles.assign(1, {&first, ink_bytes(acc)});
    worded.assign(1, has_letter(acc));
    style_index.clear();
    // A stretch that reads against the line: Latin words and numbers on a
    // right-to-left line, right-to-left words on a left-to-right one. Its
    // items come in visual order and keep their own order when read.
    // Where the run's trailing stretch begins (the run may open with one):
    std::size_t against_from = first_against ? 0 : std::string::npos;
    // Items met after the first of such a stretch, in the order met; they go
    // in front of it, the latest first, once the stretch ends, so a long
    // stretch costs one insert, not one per item.
    std::vector<std::string> against_before;
    auto close_against = [&] {
      if (against_before.empty()) return;
      std::string front;
      for (auto it = against_before.rbegin(); it != against_before.rend(); ++it) front += *it;
      acc.insert(against_from, front);
      against_before.clear();
    };
    bool small_caps = false;  // the last item joined was smaller, touching the word
    std::uint32_t last_cell = cell_of(first, cells);
    std::size_t j = i + 1;
    for (; j < group.size(); ++j) {
      if (!rtl && (fold_accent_forward(group, j) ||
                   fold_accent_back(acc, start, end, last_from, last_x, last_width, group[j]))) {
        continue;
      }
      const TextItem& n = group[j];
      // Text across a gutter belongs to the next column, however narrow the gutter.
      if (j < opens_column.size() && opens_column[j]) break;
      bool leftward = rtl && n.x < start;
      const bool against = rtl ? leftward && reads_left_to_right(n) : holds_right_to_left_words(n);
      if (!against) close_against();
      float gap = leftward ? start - (n.x + effective_item_width(n)) : n.x - end;
      // Letter spacing is no word gap: where the text on both sides keeps the
      // same tracking, the gap counts only beyond it (tracked text shown a
      // piece at a time is one word). A word whose letters are spaced out
      // keeps its spacing after its last letter too: text that goes on from
      // there, tracked or not, goes on with the word (spacing set back to
      // none inside a word). Spaced punctuation keeps its gap.
      gap -= leftward ? std::fmin(start_tracking, n.tracking)
                      : ends_spaced_word(acc, end_tracking)
                            ? end_tracking
                            : std::fmin(end_tracking, n.tracking);
      bool other_size = std::fabs(n.font_size - size) > kInterpret.merge_size_share * size;
      if (other_size && (!touches_on_baseline(first, size, n, gap) || opens_after_label(acc, n.text))) {
        break;
      }
      if (gap > kInterpret.merge_gap_ems * size) break;
      if (depth < kPassDepth && std::fabs(n.y - first.y) >= 0.6f * std::fmax(size, n.font_size)) {
        passed.push_back(j);
        continue;
      }
      // The text of another tagged cell starts a run of its own.
      if (cell_of(n, cells) != last_cell) break;
      if (!leftward && parts_after_figure(acc, n, gap, size)) break;
      if (gap < -0.5f * size) break;
      auto f = first_non_space(n.text);
      // A Latin stretch's first word (it holds a letter or digit) stays at the
      // run's end, so the run's last letter is read there.
      auto l = last_non_space(acc);
      float threshold = kInterpret.word_gap_ems * size;
      if (f && is_closing_punct(*f)) {
        threshold = kInterpret.word_gap_punct_ems * size;
      } else if (f && l && is_capital(*f) && is_capital(*l)) {
        threshold = kInterpret.word_gap_capitals_ems * size;
      }
      // A combining mark sits on the letter before it, whatever its offset.
      bool space = gap > threshold && !(f && is_nonspacing_mark(*f));
      // After small capitals a full-size capital starts the next word.
      if (small_caps && !other_size && f && is_uppercase(*f)) space = true;
      small_caps = other_size && n.font_size < size;
      if (against) {
        if (against_from != std::string::npos) {
          against_before.push_back(space ? n.text + ' ' : n.text);
        } else {
          if (space) acc.push_back(' ');
          against_from = acc.size();
          acc += n.text;
        }
      } else {
        if (space) acc.push_back(' ');
        last_from = acc.size();
        last_x = n.x;
        last_width = effective_item_width(n);
        const std::size_t placeholder = leftward ? 0 : ligature_placeholder(acc, n, gap, size);
        acc.append(n.text, placeholder);
        against_from = std::string::npos;
      }
      if (against) last_from = std::string::npos;
      if (leftward) {
        start = n.x;
        start_tracking = n.tracking;
      } else {
        end = n.x + effective_item_width(n);
        end_tracking = n.tracking;
      }
      // A run's few styles are looked through; past a handful, they are
      // found through a map: a run whose every word is in a face of its own
      // costs its length once.
      std::size_t at = styles.size();
      if (styles.size() <= kStylesLookedThrough) {
        for (std::size_t k = 0; k < styles.size(); ++k) {
          const TextItem& s = *styles[k].first;
          if (s.bold == n.bold && s.italic == n.italic && s.base_font == n.base_font) {
            at = k;
            break;
          }
        }
      } else {
        if (style_index.empty()) {
          for (std::size_t k = 0; k < styles.size(); ++k) {
            const TextItem& s = *styles[k].first;
            style_index.emplace(StyleKey{s.bold, s.italic, s.base_font}, k);
          }
        }
        at = style_index.try_emplace(StyleKey{n.bold, n.italic, n.base_font}, styles.size())
                 .first->second;
      }
      if (at == styles.size()) {
        styles.emplace_back(&n, ink_bytes(n.text));
        worded.push_back(has_letter(n.text));
      } else {
        styles[at].second += ink_bytes(n.text);
        worded[at] = worded[at] || has_letter(n.text);
      }
    }
    close_against();
    const TextItem* style = styles[0].first;
    std::size_t best = styles[0].second;
    for (const auto& [item, weight] : styles) {
      if (weight > best) {
        style = item;
        best = weight;
      }
    }
    // A run whose words differ in weight or slant is not wholly bold or
    // italic, whichever face most of it takes (a bold lead-in and the
    // sentence it opens).
    bool mixed_bold = first.mixed_bold;
    bool mixed_italic = first.mixed_italic;
    for (std::size_t k = 0; k < styles.size(); ++k) {
      if (!worded[k]) continue;
      const TextItem* item = styles[k].first;
      mixed_bold = mixed_bold || item->bold != style->bold || item->mixed_bold;
      mixed_italic = mixed_italic || item->italic != style->italic || item->mixed_italic;
    }
    if (style != &first) {
      first.bold = style->bold;
      first.italic = style->italic;
      first.base_font = style->base_font;
    }
    first.mixed_bold = mixed_bold;
    first.mixed_italic = mixed_italic;
    fold_inline_accents(acc);
    join_spaced_capitals(acc);
    first.text = std::move(acc);
    first.x = start;
    first.width = end - start;
    first.tracking = end_tracking;
    first.font_size = size;
    out.push_back(std::move(first));
    i = j;
  }
  if (passed.empty()) return;
  std::vector<TextItem> rest;
  rest.reserve(passed.size());
  for (std::size_t k : passed) rest.push_back(std::move(group[k]));
  merge_group(rest, out, rtl, {}, depth + 1, cells);
}

bool only_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// How many letters `s` ends in, counting up to `limit`.
std::size_t trailing_letters(std::string_view s, std::size_t limit) {
  std::size_t n = 0;
  std::size_t end = s.size();
  while (n < limit && end > 0) {
    std::size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    std::size_t len = 0;
    char32_t c = utf8_at(s, i, len);
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xAA && is_alphabetic(c));
    if (!letter) break;
    ++n;
    end = i;
  }
  return n;
}

bool ends_in_letter(std::string_view s) { return trailing_letters(s, 1) == 1; }

// One to three lower-case letters.
bool is_ordinal_suffix(std::string_view s) {
  std::vector<char32_t> cs = utf8_chars(s);
  if (cs.empty() || cs.size() > 3) return false;
  for (char32_t c : cs) {
    if (!is_lowercase(c) || !is_alphabetic(c)) return false;
  }
  return true;
}

bool ends_in_digit(std::string_view s) { return !s.empty() && s.back() >= '0' && s.back() <= '9'; }

void attach_digits(std::vector<TextItem>& items) {
  if (items.size() < 2) return;
  LineGrouper lines;
  lines.add_all(items);
  std::vector<TextItem> out;
  out.reserve(items.size());
  for (auto& group : lines.groups()) {
    if (group.size() < 2) {
      for (auto& it : group) out.push_back(std::move(it));
      continue;
    }
    sort_by_x(group, false);
    float max = 0.0f;
    for (const TextItem& it : group) {
      if (!std::isnan(it.font_size) && it.font_size > max) max = it.font_size;
    }
    if (max < 1.0f) {
      for (auto& it : group) out.push_back(std::move(it));
      continue;
    }
    float small = 0.75f * max;
    std::size_t line_start = out.size();
    for (auto& d : group) {
      if (out.size() > line_start) {
        TextItem& p = out.back();
        float gap = d.x - (p.x + p.width);
        // A footnote mark after a word or raised after a figure, or an
        // ordinal suffix raised after a number (1er, 2nd); the text tests run
        // only once the cheap ones pass. A mark after a figure keeps a space
        // before it: glued, the two would read as one other number.
        const bool raised = d.y - p.y > 0.1f * p.font_size;
        if (d.font_size > 0.0f && d.font_size < small && d.text.size() <= 4 &&
            p.font_size >= small && gap < 0.2f * p.font_size && gap > -0.3f * p.font_size &&
            ((only_digits(d.text) && (ends_in_letter(p.text) || (raised && ends_in_digit(p.text)))) ||
             (is_ordinal_suffix(d.text) && d.y > p.y && ends_in_digit(p.text)))) {
          if (digit_mark_set_apart(p, d) || (only_digits(d.text) && ends_in_digit(p.text))) {
            p.text.push_back(' ');
          }
          p.text += d.text;
          p.width = (d.x + d.width) - p.x;
          continue;
        }
      }
      out.push_back(std::move(d));
    }
  }
  items = std::move(out);
}

// Only letters set at the drop cap's ratio above the page's median size are
// looked at, and a named few of them: each costs a pass over the page.
constexpr std::size_t kDropCapsLookedAt = 16;

// A drop cap: the first letter of a paragraph set in a large size beside
// its first lines. Read at its own baseline it would stand in a lower line
// ("O" ... "ver the past"); it goes to the front of the first word of the
// topmost line beside it, which goes on in lower case, and is no item of
// its own. The lines beside it start just after it, two or more of them
// between its baseline and its top.
void join_drop_caps(std::vector<TextItem>& items) {
  if (items.size() < 3) return;
  std::vector<float> sizes;
  sizes.reserve(items.size());
  for (const TextItem& it : items) {
    if (it.font_size > 0.0f) sizes.push_back(it.font_size);
  }
  if (sizes.empty()) return;
  std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2),
                   sizes.end());
  const float least = kInterpret.drop_cap_size_ratio * sizes[sizes.size() / 2];
  std::vector<bool> dropped;
  std::size_t looked = 0;
  for (std::size_t c = 0; c < items.size() && looked < kDropCapsLookedAt; ++c) {
    const TextItem& cap = items[c];
    if (!(cap.font_size >= least) || !(cap.width > 0.0f)) continue;
    const std::string_view letter = trim_white_space(cap.text);
    std::size_t len = 0;
    if (letter.empty()) continue;
    const char32_t ch = utf8_at(letter, 0, len);
    if (len != letter.size() || !is_uppercase(ch) || !is_alphabetic(ch)) continue;
    ++looked;
    const float right = cap.x + cap.width;
    const float reach = kInterpret.drop_cap_reach_ems * cap.font_size;
    const float top = cap.y + cap.font_size;
    std::size_t first = items.size();
    std::size_t lines = 0;
    float last_y = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t k = 0; k < items.size(); ++k) {
      const TextItem& it = items[k];
      if (k == c || it.page != cap.page || !(it.x >= right - 0.1f * reach && it.x <= right + reach) ||
          !(it.y >= cap.y - 1.0f && it.y < top) ||
          !(it.font_size > 0.0f && kInterpret.drop_cap_size_ratio * it.font_size <= cap.font_size)) {
        continue;
      }
      if (!(std::fabs(it.y - last_y) < 1.0f)) ++lines;
      last_y = it.y;
      if (first == items.size() || it.y > items[first].y) first = k;
    }
    if (first == items.size() || lines < 2) continue;
    TextItem& word = items[first];
    const std::string_view rest = trim_white_space(word.text);
    if (rest.empty() || !is_lowercase(utf8_at(rest, 0, len))) continue;
    word.text = std::string(letter) + std::string(rest);
    word.width = (word.x + word.width) - cap.x;
    word.x = cap.x;
    if (dropped.empty()) dropped.assign(items.size(), false);
    dropped[c] = true;
  }
  if (dropped.empty()) return;
  std::size_t kept = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (dropped[k]) continue;
    if (kept != k) items[kept] = std::move(items[k]);
    ++kept;
  }
  items.resize(kept);
}

// Turns a page whose text runs up (a quarter turn clockwise) or down (a
// quarter turn counter-clockwise) so that its lines read left to right and
// follow each other down the page.
void turn_page(std::vector<TextItem>& items, std::vector<PdfRect>& rects,
               std::vector<PdfSegment>& segments, bool downward) {
  for (TextItem& it : items) {
    float x = it.x;
    float y = it.y;
    it.x = downward ? -y : y;
    it.y = downward ? x : -x;
    if (it.width < 0.5f) it.width = (static_cast<float>(utf8_count(it.text)) * it.font_size) * 0.5f;
  }
  for (PdfRect& r : rects) {
    PdfRect o = r;
    if (downward) {
      r.x = -(o.y + std::fabs(o.height));
      r.y = o.x;
    } else {
      r.x = o.y;
      r.y = -(o.x + std::fabs(o.width));
    }
    r.width = o.height;
    r.height = o.width;
  }
  for (PdfSegment& s : segments) {
    PdfSegment o = s;
    s.x1 = downward ? -o.y1 : o.y1;
    s.y1 = downward ? o.x1 : -o.x1;
    s.x2 = downward ? -o.y2 : o.y2;
    s.y2 = downward ? o.x2 : -o.x2;
  }
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The words of `text` that hold a letter.
std::size_t lettered_words(std::string_view text) {
  std::size_t words = 0;
  bool letter = false;
  for (std::size_t i = 0, len = 0; i < text.size(); i += len) {
    const char32_t c = utf8_at(text, i, len);
    if (len == 0) len = 1;
    if (is_white_space(c)) {
      words += letter;
      letter = false;
    } else {
      letter = letter || is_alphabetic(c);
    }
  }
  return words + letter;
}

// Whether the text the merge would join on one side of a gap, from item
// `from` walking in direction `dir`, reads as a column's line: two words or
// more with letters, at least four times the type size wide (its words
// as far apart as a narrow justified line sets them); or, not
// `full`, a word with letters at least (a justified line's word that its
// wide spaces set apart). A label, a number or a row of leader dots beside
// a gap is no column of prose.
bool prose_side(const std::vector<TextItem>& line, std::size_t from, int dir, float size,
                bool full) {
  std::size_t words = 0;
  float left = kInfinity;
  float right = -kInfinity;
  for (std::size_t k = from;;) {
    words += lettered_words(line[k].text);
    left = std::fmin(left, line[k].x);
    right = std::fmax(right, line[k].x + effective_item_width(line[k]));
    if ((dir < 0 && k == 0) || (dir > 0 && k + 1 >= line.size())) break;
    const std::size_t next = dir < 0 ? k - 1 : k + 1;
    const TextItem& a = line[std::min(k, next)];
    const TextItem& b = line[std::max(k, next)];
    if (!(b.x - (a.x + effective_item_width(a)) <= kInterpret.gutter_side_gap_ems * size)) break;
    k = next;
  }
  if (!full) return words >= 1;
  return words >= 2 && right - left >= kInterpret.gutter_side_ems * size;
}

// Gutters narrower than the gap the merge bridges (a tight two- to
// four-column setting, a table's cell gap): a gap of a line that opens a
// vertical band of white running through the lines above and below it, with
// the next column's text starting at the band's right edge on several of
// those lines, or the column's text before it ending where this line's does
// (right-aligned figures under a header), and text left of the band on
// several. Word spaces of running text do not line up so, and text across
// the columns (a title, a full-width paragraph) ends the band. The items of
// `groups` are in x order; `order` lists a page's groups top down (all
// pages, pages ascending). Returns, per group, which items open a column.
std::vector<std::vector<bool>> column_openings(const std::vector<std::vector<TextItem>>& groups,
                                               const std::vector<std::size_t>& order,
                                               const std::vector<bool>& rtl,
                                               const LineGrouper& lines) {
  std::vector<std::vector<bool>> opens(groups.size());
  for (std::size_t p = 0; p < order.size(); ++p) {
    const std::vector<TextItem>& line = groups[order[p]];
    if (rtl[order[p]] || line.size() < 2) continue;
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
      const TextItem& a = line[k];
      const TextItem& b = line[k + 1];
      const float size = a.font_size;
      const float l = a.x + effective_item_width(a);
      const float r = b.x;
      const float gap = r - l;
      // Only a gap the merge would bridge with a space needs the test.
      if (!(gap > kInterpret.word_gap_ems * size && gap <= kInterpret.merge_gap_ems * size)) {
        continue;
      }
      if (std::fabs(b.font_size - size) > kInterpret.merge_size_share * size) continue;
      // One side reads as a column's line, the other holds a word at least.
      if (!(prose_side(line, k, -1, size, true) && prose_side(line, k + 1, 1, size, false)) &&
          !(prose_side(line, k, -1, size, false) && prose_side(line, k + 1, 1, size, true))) {
        continue;
      }
      const float slack = std::fmin(kInterpret.gutter_slack_max, kInterpret.gutter_slack_share * gap);
      const float ink_end = ink_span(a).right;
      std::size_t through = 1;
      std::size_t starts = 1;
      std::size_t ends = 1;
      std::size_t left_ink = 1;
      for (int dir : {-1, 1}) {
        float prev_y = lines.ref(order[p]);
        for (std::size_t step = 1; step <= kInterpret.gutter_reach; ++step) {
          const std::ptrdiff_t q = static_cast<std::ptrdiff_t>(p) + dir * static_cast<std::ptrdiff_t>(step);
          if (q < 0 || q >= static_cast<std::ptrdiff_t>(order.size())) break;
          const std::size_t g = order[static_cast<std::size_t>(q)];
          if (lines.page(g) != lines.page(order[p]) || rtl[g]) break;
          const float y = lines.ref(g);
          if (!(std::fabs(y - prev_y) <= kInterpret.gutter_line_pitch_ems * size)) break;
          prev_y = y;
          bool crossed = false;
          bool starts_here = false;
          bool ends_here = false;
          bool left_here = false;
          for (const TextItem& it : groups[g]) {
            const float end = it.x + effective_item_width(it);
            if (it.x < r - slack && end > l + slack) {
              crossed = true;
              break;
            }
            starts_here = starts_here || std::fabs(it.x - r) <= kInterpret.gutter_edge_slack;
            ends_here =
                ends_here || std::fabs(ink_span(it).right - ink_end) <= kInterpret.gutter_edge_slack;
            left_here = left_here || end <= l + slack;
          }
          if (crossed) break;
          ++through;
          starts += starts_here;
          ends += ends_here;
          left_ink += left_here;
        }
      }
      if (through >= kInterpret.gutter_min_lines &&
          (starts >= kInterpret.gutter_edge_lines || ends >= kInterpret.gutter_edge_lines) &&
          left_ink >= kInterpret.gutter_edge_lines) {
        opens[order[p]].resize(line.size(), false);
        opens[order[p]][k + 1] = true;
      }
    }
  }
  return opens;
}

}  // namespace

bool parts_after_figure(std::string_view text, const TextItem& next, float gap, float size) {
  const std::string_view t = trim_white_space(text);
  if (t.empty() || t.back() < '0' || t.back() > '9') return false;
  return gap + (ink_span(next).left - next.x) > kInterpret.merge_gap_ems * size;
}

bool digit_mark_set_apart(const TextItem& word, const TextItem& mark) {
  const float size = word.font_size;
  if (!(size > 0.0f) || !(word.width > 0.0f) || !(mark.font_size < size)) return false;
  if (!only_digits(mark.text) || !(mark.y - word.y > 0.1f * size)) return false;
  float gap = mark.x - (word.x + word.width);
  return gap >= 0.08f * size && trailing_letters(word.text, 3) == 3;
}

float effective_item_width(const TextItem& item) {
  if (item.width <= 0.0f || item.font_size <= 0.0f) return item.width;
  if (item.text.find(' ') == std::string::npos) return item.width;
  if (has_cjk(item.text)) return item.width;
  auto n = static_cast<float>(utf8_count(item.text));
  if (item.width / n > 0.85f * item.font_size) {
    return std::min(item.width, (item.font_size * n) * 0.6f);
  }
  return item.width;
}

bool run_page_passes(std::vector<TextItem>& items, std::vector<PdfRect>& rects,
                     std::vector<PdfSegment>& segments, std::uint32_t vertical_shows,
                     std::uint32_t horizontal_shows, std::uint32_t downward_shows,
                     const CellOfMcid* cells) {
  std::uint32_t shows = vertical_shows + horizontal_shows;
  bool rotated = items.size() >= 2 && shows > 0 && 3u * vertical_shows >= 2u * shows;
  if (rotated) turn_page(items, rects, segments, downward_shows > vertical_shows - downward_shows);
  if (items.empty()) return rotated;

  LineGrouper lines;
  lines.add_all(items);
  auto& groups = lines.groups();
  std::vector<bool> rtl(groups.size(), false);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    rtl[g] = reads_right_to_left(groups[g]);
    if (groups[g].size() >= 2) {
      sort_by_x(groups[g], rtl[g]);
      drop_overprints(groups[g]);
    }
  }
  std::vector<std::size_t> order(groups.size());
  for (std::size_t g = 0; g < order.size(); ++g) order[g] = g;
  if (order.size() > 1) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (lines.page(a) != lines.page(b)) return lines.page(a) < lines.page(b);
      return total_order_key(lines.ref(b)) < total_order_key(lines.ref(a));
    });
  }
  std::vector<TextItem> merged;
  merged.reserve(items.size());
  const std::vector<std::vector<bool>> opens = column_openings(groups, order, rtl, lines);
  for (std::size_t g : order) merge_group(groups[g], merged, rtl[g], opens[g], 0, cells);
  attach_digits(merged);
  join_drop_caps(merged);
  items = std::move(merged);
  return rotated;
}

}  // namespace tarnwick::pdf::text
