/*
 * Works out what a page holds: its text, path and image counts, the byte values its text scans
 * collect, and whether its fonts lead back to Unicode. A page scan reads the content streams
 * first, resolves the font names they select against the page's resources, then walks nested forms
 * and images, and draws its verdicts from the totals at the end. Stream scans and font verdicts
 * are cached in the scanner across pages, so shared objects cost little after their first use. A
 * separate, cheaper check looks at font dictionaries alone and reads no content.
 */
#include "pdf/load/page_scan.hpp"

#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/fonts/cid_widths.hpp"
#include "pdf/fonts/face.hpp"

namespace tarnwick::pdf {

namespace {

using KeySet = std::unordered_set<ObjectKey, ObjectKeyHash>;
using FontInfoMap = std::unordered_map<ObjectKey, FontInfo, ObjectKeyHash>;

// A dictionary entry that must be a dictionary, held directly or by reference.
std::optional<Object> dict_entry(const Object& dict, std::string_view key) {
  Object v = dict.get(key);
  if (!v.is_dictionary()) return std::nullopt;
  return v;
}

// Gives nothing for a font written directly in the dictionary, because fonts are tracked by object
// key from here on.
std::optional<ObjectKey> font_id_by_name(const Object& resources, const std::string& name) {
  auto fonts = dict_entry(resources, "Font");
  if (!fonts) return std::nullopt;
  return fonts->get(name).reference();
}

// Resolves a form's font names against that form's own resources only; a name missing there is not
// looked up in the page's resources.
void mark_form_fonts(const Object& resources, const FontNameSet& names, KeySet& used) {
  auto fonts = dict_entry(resources, "Font");
  if (!fonts) return;
  for (const std::string& name : names) {
    if (auto id = fonts->get(name).reference()) used.insert(*id);
  }
}

// Records the fonts listed, used or not; scan_page later looks up the used ones here. Keys already
// present are skipped, so a font shared by the page and its forms is read once per page.
void collect_font_info(const PdfDocument& doc, const Object& resources, FontInfoMap& info) {
  auto fonts = dict_entry(resources, "Font");
  if (!fonts) return;
  for (auto& [name, value] : fonts->entries()) {
    auto id = value.reference();
    if (!id || info.count(*id)) continue;
    auto dict = doc.fetch_dictionary(*id);
    if (!dict) continue;
    FontInfo fi;
    fi.subtype = dict->get("Subtype").name();
    fi.encoding = dict->get("Encoding").name();
    fi.has_to_unicode = dict->has_key("ToUnicode");
    // Moved last, since the reads above still need the dictionary.
    fi.font_dict = std::move(*dict);
    info.emplace(*id, std::move(fi));
  }
}

// Per-page working state shared by the walks.
struct PageState {
  // Union of the byte sets of the page's streams and forms, so a value seen in several of them
  // counts once.
  ByteSet bytes;
  // Fonts selected by content. A key here may have no entry in font_info, when its dictionary
  // could not be read or the walk over resources was skipped.
  KeySet used_fonts;
  FontInfoMap font_info;
};

using ContentCache = PageScanner::ContentScans;

// The decoded content of filtered streams that the scan leaves kept for the
// extraction, which reads the same streams again: past it, a long document's
// content is let go as it is scanned (and inflated again when read), not all
// held at once.
constexpr std::size_t kKeptScannedBytes = std::size_t{4} << 20;

// The scan of one content stream, from the cache when another page or form
// already scanned it whole. With a goal, the scan may stop short; a stream
// met again after that is read whole (read twice at most, however many pages
// share it).
const ContentCache::Entry& scanned_content(const PdfDocument& doc, ContentCache& cache,
                                           ObjectKey id, const Object& stream,
                                           const ScanGoal* goal = nullptr) {
  // Three cases follow: a new entry may be scanned up to the goal, a whole one is returned as it
  // is, and one that stopped short is scanned again without a goal.
  auto [it, fresh] = cache.by_stream.try_emplace(id);
  ContentCache::Entry& entry = it->second;
  if (entry.whole) return entry;
  if (!fresh) goal = nullptr;
  // Clears the partial result of an earlier short scan, which would otherwise be counted twice.
  entry.scan = ScannedContent{};
  std::size_t size = 0;
  if (auto content = doc.content_or_raw(stream)) {
    if (goal != nullptr) {
      // scan_content_until returns true when it stopped early, hence the negation.
      entry.whole = !scan_content_until(*content, *goal, entry.scan);
    } else {
      entry.scan.counts = scan_content_bytes(*content, entry.scan.bytes, entry.scan.names);
      entry.whole = true;
    }
    size = content->size();
  } else {
    // Content that cannot be obtained counts as a whole, empty scan, so later pages do not try it
    // again.
    entry.whole = true;
  }
  // The budget is charged only on the first scan; a second, whole read of the same stream keeps
  // the earlier decision.
  if (fresh) {
    // An unfiltered stream is read again at the cost of a copy: never kept.
    const bool filtered = stream.stream_dict().has_key("Filter");
    // The subtraction cannot wrap, because kept_bytes grows only by sizes that passed this test.
    // With 3 MiB kept, a 1 MiB stream still fits and a larger one is dropped.
    entry.kept = filtered && size <= kKeptScannedBytes - cache.kept_bytes;
    if (entry.kept) cache.kept_bytes += size;
  }
  if (!entry.kept) doc.drop_kept_bytes(stream);
  return entry;
}

// Visits every Form and Image XObject reachable from `resources` whose object
// is not yet in `visited`: `visit(id, stream, stream_dict, is_form)`, and then
// the Form's own Resources. A work list, not recursion: forms nest as deep as
// the file likes.
template <class Visit>
void walk_xobjects(const Object& resources, KeySet& visited, Visit&& visit) {
  // The caller owns `visited` and may pass it to several walks, so an object reachable from two
  // resource dictionaries is visited once overall.
  std::vector<Object> work{resources};
  while (!work.empty()) {
    Object res = std::move(work.back());
    work.pop_back();
    auto xobjects = dict_entry(res, "XObject");
    if (!xobjects) continue;
    for (auto& [name, value] : xobjects->entries()) {
      auto id = value.reference();
      // Marking the key before looking at the object is what ends the walk when forms refer to
      // themselves or to each other.
      if (!id || !visited.insert(*id).second) continue;
      if (!value.is_stream()) continue;
      Object sd = value.stream_dict();
      auto subtype = sd.get("Subtype").name();
      if (!subtype) continue;
      bool is_form = *subtype == "Form";
      if (!is_form && *subtype != "Image") continue;
      visit(*id, value, sd, is_form);
      if (!is_form) continue;
      if (auto form_res = dict_entry(sd, "Resources")) work.push_back(std::move(*form_res));
    }
  }
}

// Text and path counts of the forms reachable from a resources dictionary,
// and the number of images among them.
ContentCounts scan_xobjects(const PdfDocument& doc, const Object& resources, KeySet& visited,
                            PageState& st, ContentCache& cache) {
  ContentCounts counts;
  walk_xobjects(resources, visited, [&](ObjectKey id, const Object& stream, const Object& sd,
                                        bool is_form) {
    if (!is_form) {
      ++counts.image_count;
      return;
    }
    // No goal is passed, so forms are scanned whole.
    const ScannedContent& sc = scanned_content(doc, cache, id, stream).scan;
    counts.add(sc.counts);
    st.bytes |= sc.bytes;
    if (auto form_res = dict_entry(sd, "Resources")) {
      mark_form_fonts(*form_res, sc.names, st.used_fonts);
      collect_font_info(doc, *form_res, st.font_info);
    }
  });
  return counts;
}

// Totals over one or more walks; area is the sum of width times height in pixels.
struct ImageWalk {
  bool has_image = false;
  std::uint64_t area = 0;
  bool large = false;
};

void scan_image_xobjects(const Object& resources, ImageWalk& walk, KeySet& visited) {
  walk_xobjects(resources, visited, [&](ObjectKey, const Object&, const Object& sd, bool is_form) {
    if (is_form) return;
    walk.has_image = true;
    auto width = sd.get("Width").integer();
    auto height = sd.get("Height").integer();
    // Without a height the image adds no area but still counts as present; a missing width gives
    // an area of 0.
    if (height) {
      // Signed 64-bit product taken as unsigned: the same bits as an
      // unsigned product, without signed overflow.
      std::uint64_t area = static_cast<std::uint64_t>(width.value_or(0)) *
                           static_cast<std::uint64_t>(*height);
      walk.area += area;
      // One image of 1000 by 500 reaches the limit exactly; 800 by 600, or 480000, does not.
      if (area >= 500000) walk.large = true;
    }
  });
}

bool is_alnum_byte(std::size_t b) {
  return (b >= 0x30 && b <= 0x39) || (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A);
}

}  // namespace

// A program that is no stream or cannot be decoded gives false, and that answer is cached too.
bool PageScanner::embedded_font_has_cmap(ObjectKey program) {
  if (auto it = program_cache_.find(program); it != program_cache_.end()) return it->second;
  bool result = false;
  Object stream = pdf_.document.fetch(program);
  if (stream.is_stream()) {
    if (auto data = pdf_.document.decoded(stream)) {
      result = fonts::font_program_maps_unicode(*data);
    }
  }
  program_cache_.emplace(program, result);
  return result;
}

// Tries the cheap evidence first, the width table of the first descendant, and decodes the
// embedded font program only when that fails. Without a key the result is computed on each call.
bool PageScanner::type0_font_has_unicode(const Object& font_dict,
                                         std::optional<ObjectKey> font_key) {
  if (font_key) {
    if (auto it = type0_cache_.find(*font_key); it != type0_cache_.end()) return it->second;
  }
  auto compute = [&]() -> bool {
    Object descendants = font_dict.get("DescendantFonts");
    if (!descendants.is_array() || descendants.size() == 0) return false;
    Object first = descendants.at(0);
    if (!first.is_dictionary()) return false;
    if (fonts::w_cids_look_like_unicode(first)) return true;
    auto descriptor = dict_entry(first, "FontDescriptor");
    if (!descriptor) return false;
    auto program = fonts::font_file_of(descriptor->get("FontFile2").reference(), *descriptor);
    if (!program) return false;
    return embedded_font_has_cmap(*program);
  };
  bool result = compute();
  if (font_key) type0_cache_.emplace(*font_key, result);
  return result;
}

// Tells whether a listed font could make scan_page set undecodable_fonts_only or type3_only. Both
// need at least one font without ToUnicode that is Type3 or Type0 with an Identity encoding, so
// false rules both out. True is only a possibility, as the font may go unused. Page numbers start
// at 1.
bool PageScanner::fonts_may_flag(std::uint32_t page_number) {
  if (page_number == 0 || page_number > pdf_.pages.size()) return false;
  const PdfDocument& doc = pdf_.document;
  PageResources resources = page_resources(doc, pdf_.pages, page_number - 1);
  bool may_flag = false;
  // The fonts of one resources dictionary, each judged once per scanner. A
  // font whose dictionary cannot be read is left out of the scan's tests.
  auto judge_fonts = [&](const Object& res) {
    auto fonts = dict_entry(res, "Font");
    if (!fonts) return;
    for (auto& [name, value] : fonts->entries()) {
      if (may_flag) return;
      auto id = value.reference();
      if (!id) continue;
      // Starts as false, which stays the cached answer when the dictionary cannot be read.
      auto [it, fresh] = font_flag_cache_.try_emplace(*id, false);
      if (fresh) {
        if (auto dict = doc.fetch_dictionary(*id)) {
          auto subtype = dict->get("Subtype").name();
          auto encoding = dict->get("Encoding").name();
          const bool to_unicode = dict->has_key("ToUnicode");
          const bool type3 = subtype && *subtype == "Type3";
          const bool identity_type0 = subtype && *subtype == "Type0" && encoding &&
                                      (*encoding == "Identity-H" || *encoding == "Identity-V");
          it->second = !to_unicode && (type3 || identity_type0);
        }
      }
      may_flag = it->second;
    }
  };
  KeySet visited;
  auto walk = [&](const Object& dict) {
    judge_fonts(dict);
    walk_xobjects(dict, visited, [&](ObjectKey, const Object&, const Object& sd, bool is_form) {
      if (!is_form || may_flag) return;
      if (auto form_res = dict_entry(sd, "Resources")) judge_fonts(*form_res);
    });
  };
  if (resources.own) walk(*resources.own);
  for (std::size_t i = 0; !may_flag && i < resources.inherited.size(); ++i) {
    if (auto dict = doc.fetch_dictionary(resources.inherited[i])) walk(*dict);
  }
  return may_flag;
}

PageScan PageScanner::scan_page(std::uint32_t page_number, const ScanGoal* goal) {
  PageScan scan;
  if (page_number == 0 || page_number > pdf_.pages.size()) return scan;
  const PdfDocument& doc = pdf_.document;
  ObjectKey page_key = pdf_.pages.pages[page_number - 1].key;
  PageResources resources = page_resources(doc, pdf_.pages, page_number - 1);
  PageState st;
  ContentCounts counts;

  Object page = doc.fetch(page_key);
  std::optional<ScanGoal> page_goal;
  // A copy, because the running page totals are written into it between streams and the caller's
  // goal must stay unchanged.
  if (goal != nullptr) page_goal = *goal;
  bool reached = false;
  for (ObjectKey id : page_content_ids(page)) {
    if (reached) break;
    Object stream = doc.fetch(id);
    if (!stream.is_stream()) continue;
    const ContentCache::Entry& entry =
        scanned_content(doc, content_cache_, id, stream, page_goal ? &*page_goal : nullptr);
    const ScannedContent& sc = entry.scan;
    counts.add(sc.counts);
    st.bytes |= sc.bytes;
    if (page_goal) {
      // An entry that is not whole means the goal stopped the scan, so the remaining streams are
      // not read.
      reached = !entry.whole;
      // Hands the totals so far to the next stream's scan, which then continues from the page's
      // state, not from zero.
      page_goal->page_text_ops = counts.text_ops;
      page_goal->page_bytes = st.bytes;
    }
    for (const std::string& name : sc.names) {
      std::optional<ObjectKey> found;
      // The page's own resources take precedence; inherited ones are tried in order until one has
      // the font by reference.
      if (resources.own) found = font_id_by_name(*resources.own, name);
      for (std::size_t i = 0; !found && i < resources.inherited.size(); ++i) {
        if (auto dict = doc.fetch_dictionary(resources.inherited[i])) {
          found = font_id_by_name(*dict, name);
        }
      }
      if (found) st.used_fonts.insert(*found);
    }
  }

  // Forms and images of the page's own and inherited resources.
  KeySet visited;
  auto walk = [&](const Object& dict) {
    collect_font_info(doc, dict, st.font_info);
    ContentCounts c = scan_xobjects(doc, dict, visited, st, content_cache_);
    if (c.image_count != 0) scan.has_images = true;
    counts.add(c);
  };
  // After an early stop the forms are not scanned and font_info stays empty, so the three font
  // verdicts at the end remain false and the counts cover only the content read.
  if (!reached) {
    if (resources.own) walk(*resources.own);
    for (ObjectKey id : resources.inherited) {
      if (auto dict = doc.fetch_dictionary(id)) walk(*dict);
    }
  }

  // Image area: the page's own resources and the tiling patterns in them.
  if (page.is_dictionary()) {
    if (auto res = dict_entry(page, "Resources")) {
      ImageWalk iw;
      // A fresh set is needed: `visited` already holds the images met above, and sharing it would
      // skip them. Pattern keys go in as well, so a pattern listed under two names adds its images
      // once.
      KeySet image_visited;
      scan_image_xobjects(*res, iw, image_visited);
      if (auto patterns = dict_entry(*res, "Pattern")) {
        for (auto& [name, value] : patterns->entries()) {
          auto id = value.reference();
          if (!id || !image_visited.insert(*id).second) continue;
          if (!value.is_stream()) continue;
          if (auto pres = dict_entry(value.stream_dict(), "Resources")) {
            scan_image_xobjects(*pres, iw, image_visited);
          }
        }
      }
      scan.image_area = iw.area;
      if (iw.has_image) scan.has_images = true;
      // Many middling images also qualify: five of 800 by 600 sum to 2400000, though none is large
      // alone.
      scan.large_images = iw.large || iw.area >= 2000000;
    }
  }

  scan.text_ops = counts.text_ops;
  scan.image_count = counts.image_count;
  scan.path_ops = counts.path_ops;
  scan.font_selects = counts.font_selects;
  for (std::size_t b = 0; b < 256; ++b) {
    if (!st.bytes.test(b)) continue;
    ++scan.distinct_bytes;
    if (is_alnum_byte(b)) ++scan.distinct_alnum;
  }
  // Suggests glyphs drawn as outlines. With 4 text operators 1000 paths suffice, since 1000 > 800;
  // with 5 they do not, since 1000 > 1000 fails.
  scan.vector_text = scan.path_ops >= 1000 &&
                     std::uint64_t{scan.path_ops} > 200 * std::uint64_t{scan.text_ops} &&
                     scan.distinct_alnum < 30;

  if (scan.text_ops > 0 && !st.used_fonts.empty()) {
    bool any_undecodable = false, any_decodable = false;
    bool any_found = false, all_type3 = true, any_unicode = false;
    for (const ObjectKey& id : st.used_fonts) {
      auto it = st.font_info.find(id);
      if (it == st.font_info.end()) continue;
      const FontInfo& fi = it->second;
      any_found = true;
      const std::string* sub = fi.subtype ? &*fi.subtype : nullptr;
      bool type0 = sub && *sub == "Type0";
      bool type3 = sub && *sub == "Type3";
      // Holds the answer for this font so that the two tests below ask at most once, and only if
      // the cheaper conditions leave it open.
      std::optional<bool> t0_unicode;
      auto type0_unicode = [&] {
        if (!t0_unicode) t0_unicode = type0_font_has_unicode(fi.font_dict, id);
        return *t0_unicode;
      };
      bool undecodable = type0 && fi.encoding &&
                         (*fi.encoding == "Identity-H" || *fi.encoding == "Identity-V") &&
                         !fi.has_to_unicode && !type0_unicode();
      if (undecodable) any_undecodable = true;
      // A font with no subtype counts as decodable. A Type3 font counts as neither, so it does not
      // prevent undecodable_fonts_only when an undecodable Type0 font is used beside it.
      if (!sub || (!type0 && !type3) || (type0 && !undecodable)) any_decodable = true;
      // A Type3 font that has ToUnicode also ends the all-Type3 case.
      if (!(type3 && !fi.has_to_unicode)) all_type3 = false;
      if (fi.has_to_unicode ||
          (sub && (*sub == "Type1" || *sub == "MMType1" || *sub == "TrueType")) ||
          (type0 && type0_unicode())) {
        any_unicode = true;
      }
    }
    scan.undecodable_fonts_only = any_undecodable && !any_decodable;
    // all_type3 starts true, so any_found is needed to keep a page whose used fonts all lack an
    // entry from passing.
    scan.type3_only = any_found && all_type3;
    scan.has_unicode_font = any_unicode;
  }
  return scan;
}

}  // namespace tarnwick::pdf
