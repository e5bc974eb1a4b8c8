// Line grouping and page layout on hostile item lists, built by hand: each
// case at two sizes, so that a cost that grows faster than the items shows
// as a ratio far above the ratio of their counts.
//
// marks_under: a line, a line of many small raised marks set under it, and
//   many words that carry on the line above past the marks.
// marks_over: three columns of cells read in rows, and on one row many lines
//   across two columns under a line of many raised marks in the third, each
//   mark over the end of the row's last item only.
// marks_inside: one long run of words, and many small raised marks set
//   inside it, each at a space of the run.
//
// line_faces: a paragraph whose last line at the foot of a column holds
//   many words, each in a face of its own, and the next column's first line
//   that may carry on its sentence (Markdown conversion of the lines).
// run_faces: one line of n touching words, each in a face of its own, that
//   the run merge makes one run (its style is counted per face).
// caption_spans: a tagged table of n / 8 columns whose short last row calls
//   for header lines, under a line of n items that each span all columns.
// tall_boxes: a page of n words in rows and n painted rectangles, each as
//   tall as the page and narrow, so that every box stands over every row:
//   the boxed-note search must stay bounded however many boxes there are.
//
// Usage: layout_hostile_bench [n=20000] [rounds=3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/layout_fixtures.hpp"
#include "pdf/markdown/convert.hpp"
#include "pdf/markdown_fixtures.hpp"
#include "pdf/tables/detect_struct.hpp"
#include "pdf/layout/boxed_notes.hpp"
#include "pdf/layout/page.hpp"
#include "pdf/layout/lines.hpp"
#include "pdf/interpret/run_merge.hpp"

using namespace tarnwick::pdf::text;

namespace {

using Clock = std::chrono::steady_clock;

// The items of the layout tests, by size: `size` stands last here.
TextItem item(std::string text, float x, float y, float width, float size) {
  return testing::item(std::move(text), x, y, width, 1, size);
}

std::vector<TextItem> marks_under(std::size_t n) {
  std::vector<TextItem> items;
  items.push_back(item("Word", 0.0f, 700.0f, 20.0f, 10.0f));
  // The first mark at the line's left margin opens a line of its own.
  for (std::size_t k = 0; k < n; ++k) {
    items.push_back(item("*", 2.0f + 40.0f * static_cast<float>(k), 699.0f, 2.5f, 5.0f));
  }
  for (std::size_t k = 0; k < n; ++k) {
    items.push_back(item("go", 21.0f + 40.0f * static_cast<float>(k), 698.0f, 10.0f, 10.0f));
  }
  return items;
}

std::vector<TextItem> marks_over(std::size_t n) {
  std::vector<TextItem> items;
  // Three columns of short cells read in rows. On row 5 many lines run
  // across the first two, one of them as far as the third, where many
  // raised marks stand over its end: each mark is matched against the
  // line's items until the one it follows.
  for (int r = 0; r < 10; ++r) {
    const float y = 700.0f - 14.0f * static_cast<float>(r);
    const std::string k = std::to_string(r);
    if (r == 5) {
      for (std::size_t i = 0; i < n; ++i) {
        items.push_back(item("a wide line of text          ", 50.0f, y, 268.8f, 10.0f));
      }
      items.push_back(item("a wide line of text here", 50.0f, y, 268.8f, 10.0f));
      for (std::size_t i = 0; i < n; ++i) items.push_back(item("4", 319.0f, y + 3.5f, 4.0f, 7.0f));
    } else {
      items.push_back(item("a" + k, 50.0f, y, 20.0f, 10.0f));
      items.push_back(item("b" + k, 200.0f, y, 40.0f, 10.0f));
    }
    items.push_back(item("c" + k, 400.0f, y, 50.0f, 10.0f));
  }
  return items;
}

std::vector<TextItem> marks_inside(std::size_t n) {
  std::vector<TextItem> items;
  std::string words;
  for (std::size_t k = 0; k < n; ++k) words += "ab ";
  // Each word and its space are 12 units wide at size 10.
  items.push_back(item(words, 0.0f, 700.0f, 12.0f * static_cast<float>(n), 10.0f));
  for (std::size_t k = 0; k + 1 < n; ++k) {
    items.push_back(item("1", 9.0f + 12.0f * static_cast<float>(k), 703.0f, 3.0f, 5.0f));
  }
  return items;
}

std::vector<TextLine> line_faces(std::size_t n) {
  const float right = 50.0f + 25.0f * static_cast<float>(n);
  std::vector<TextItem> words;
  for (std::size_t k = 0; k < n; ++k) {
    words.push_back(item("word", 50.0f + 25.0f * static_cast<float>(k), 100.0f, 20.0f, 10.0f));
    words.back().base_font = "Face" + std::to_string(k);
  }
  std::vector<TextLine> lines;
  using tarnwick::pdf::markdown::testing::line;
  lines.push_back(
      line({item("The opening line of the paragraph", 50.0f, 114.0f, right - 50.0f, 10.0f)}));
  lines.push_back(line(std::move(words)));
  lines.push_back(line({item("and so it goes on", right + 10.0f, 700.0f, 100.0f, 10.0f)}));
  return lines;
}

struct TaggedPage {
  std::vector<TextItem> items;
  std::vector<tarnwick::pdf::TaggedTable> tables;
};

TaggedPage caption_spans(std::size_t n) {
  TaggedPage page;
  const std::size_t cols = std::max<std::size_t>(n / 8, 3);
  tarnwick::pdf::TaggedTable table;
  std::int64_t mcid = 0;
  for (int r = 0; r < 2; ++r) {
    auto& row = table.rows.emplace_back();
    for (std::size_t c = 0; c < cols; ++c) {
      const float x = 100.0f + 20.0f * static_cast<float>(c);
      page.items.push_back(item("9", x, 700.0f - 20.0f * static_cast<float>(r), 5.0f, 10.0f));
      page.items.back().mcid = mcid;
      row.push_back({{{mcid++, 1u}}, false});
    }
  }
  page.items.push_back(item("short", 100.0f, 660.0f, 20.0f, 10.0f));
  page.items.back().mcid = mcid;
  table.rows.push_back({{{{mcid, 1u}}, false}});
  page.tables.push_back(std::move(table));
  for (std::size_t k = 0; k < n; ++k) {
    const float width = 20.0f * static_cast<float>(cols) + 20.0f;
    page.items.push_back(item("across", 90.0f, 710.0f, width, 10.0f));
  }
  return page;
}

template <class Fn>
double best_ms(int rounds, Fn&& fn) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

// Times `run(input)` on the inputs that `make` builds at n / 4 and n.
template <class Make, class Run>
void report(const char* name, std::size_t n, int rounds, Make&& make, Run&& run) {
  double times[2];
  const std::size_t sizes[2] = {n / 4, n};
  for (int s = 0; s < 2; ++s) {
    const auto input = make(sizes[s]);
    times[s] = best_ms(rounds, [&] {
      if (run(input)) std::printf("(no output)\n");
    });
  }
  std::printf("%-13s n=%7zu: %9.1f ms   n=%7zu: %9.1f ms   ratio %.1f (items x4)\n", name, sizes[0],
              times[0], sizes[1], times[1], times[1] / std::max(times[0], 1e-3));
}

// Each returns true when its result is not what its input must give (most
// give nothing only when broken).
bool lines_of(const std::vector<TextItem>& items) {
  return group_items_into_lines(items, 0.1f).empty();
}

bool page_of(const std::vector<TextItem>& items) { return layout_page(items, {}, {}).empty(); }

bool runs_of(const std::vector<TextItem>& items) {
  std::vector<TextItem> work = items;
  std::vector<PdfRect> rects;
  std::vector<PdfSegment> segments;
  run_page_passes(work, rects, segments, 0, 1);
  return work.empty();
}

std::vector<TextItem> run_faces(std::size_t n) {
  std::vector<TextItem> items;
  for (std::size_t k = 0; k < n; ++k) {
    items.push_back(item("ab", 10.0f * static_cast<float>(k), 700.0f, 10.0f, 10.0f));
    items.back().base_font = "Face" + std::to_string(k);
  }
  return items;
}

struct BoxedPage {
  std::vector<TextItem> items;
  std::vector<NoteBox> boxes;
};

BoxedPage tall_boxes(std::size_t n) {
  BoxedPage page;
  const std::size_t rows = std::max<std::size_t>(n / 10, 1);
  for (std::size_t k = 0; k < n; ++k) {
    const float x = 50.0f + 50.0f * static_cast<float>(k % 10);
    const float y = 50.0f + 12.0f * static_cast<float>(k / 10);
    page.items.push_back(item("word", x, y, 20.0f, 10.0f));
  }
  const float top = 60.0f + 12.0f * static_cast<float>(rows);
  for (std::size_t k = 0; k < n; ++k) {
    const float left = 45.0f + 0.01f * static_cast<float>(k);
    page.boxes.push_back({left, left + 30.0f, 40.0f, top});
  }
  return page;
}

bool markdown_of(const std::vector<TextLine>& lines) {
  return tarnwick::pdf::markdown::convert_lines(lines, {}, {}, {}, {}, nullptr).empty();
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  report("marks_under", n, rounds, marks_under, lines_of);
  report("marks_over", n, rounds, marks_over, page_of);
  report("marks_inside", n, rounds, marks_inside, lines_of);
  report("line_faces", n, rounds, line_faces, markdown_of);
  report("run_faces", n, rounds, run_faces, runs_of);
  report("caption_spans", n, rounds, caption_spans, [](const TaggedPage& p) {
    return tarnwick::pdf::tables::detect_struct_tables(p.items, p.tables, 1).empty();
  });
  // No box frames a note here; the search must still end quickly.
  report("tall_boxes", n, rounds, tall_boxes, [](const BoxedPage& p) {
    return !find_boxed_notes(p.items, p.boxes).empty();
  });
  return 0;
}
