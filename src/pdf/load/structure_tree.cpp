#include "pdf/load/structure_tree.hpp"

#include <algorithm>
#include <array>

#include "pdf/load/plain_object.hpp"
#include "pdf/load/text_strings.hpp"

namespace tarnwick::pdf {
namespace {

using Kind = StructRole::Kind;

constexpr std::array<std::string_view, 49> kStandardNames = {
    "Document", "Part",  "Art",     "Sect",      "Div",      "BlockQuote", "Caption",
    "TOC",      "TOCI",  "Index",   "NonStruct", "Private",  "H",          "H1",
    "H2",       "H3",    "H4",      "H5",        "H6",       "P",          "L",
    "LI",       "Lbl",   "LBody",   "Table",     "TR",       "TH",         "TD",
    "THead",    "TBody", "TFoot",   "Span",      "Quote",    "Note",       "Reference",
    "BibEntry", "Code",  "Link",    "Annot",     "Figure",   "Formula",    "Form",
    "Ruby",     "RB",    "RT",      "RP",        "Warichu",  "WT",         "WP"};

// Reads inside a subtree reached a second time (a shared element or /K
// array) count against the budget; a tree without sharing is read whole.
bool budget_left(StructReadState& state) {
  if (state.shared_depth == 0) return true;
  if (state.reads >= kMaxStructReads) return false;
  ++state.reads;
  return true;
}

// Marks `key` as read; true when it was read before (shared).
bool seen_before(StructReadState& state, std::optional<ObjectKey> key) {
  return key && !state.seen.insert(*key);
}

// What a dictionary met in the tree stands for, by its direct /Type name.
enum class DictKind : std::uint8_t { Mcr, Objr, Other };

// The entries the tree is read by, in byte order, and where each lands in
// `Entries`.
constexpr std::array<std::string_view, 8> kEntryKeys = {"ActualText", "Alt", "K",  "Lang",
                                                        "MCID",       "Pg",  "S", "Type"};
enum Entry : std::size_t { kActualText, kAlt, kK, kLang, kMcid, kPg, kS, kType };
// A lookup of several keys at once finds them only in byte order.
static_assert(std::ranges::is_sorted(kEntryKeys));

// A dictionary of the tree with its entries looked up once.
struct Entries {
  explicit Entries(const PlainHandle& dict) { dict.get_sorted(kEntryKeys, values); }
  const PlainHandle& operator[](Entry e) const { return values[e]; }
  std::array<PlainHandle, kEntryKeys.size()> values;
};

DictKind dict_kind(const Entries& dict) {
  // An indirect /Type does not count.
  const PlainHandle& t = dict[kType];
  if (t.reference()) return DictKind::Other;
  DictKind kind = DictKind::Other;
  t.with_name([&](std::string_view name) {
    if (name == "MCR") kind = DictKind::Mcr;
    if (name == "OBJR") kind = DictKind::Objr;
  });
  return kind;
}

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

StructElement span_element(std::int64_t mcid, std::optional<ObjectKey> page) {
  StructElement e;
  e.role = StructRole::standard(Kind::Span);
  e.mcids.push_back({mcid, page});
  return e;
}

// A direct text string entry; an indirect one does not count.
std::optional<std::string> direct_text(const PlainHandle& v) {
  if (v.reference()) return std::nullopt;
  auto bytes = v.string_bytes();
  if (!bytes) return std::nullopt;
  return decode_pdf_text_string(*bytes);
}

// An MCR's reference: its /MCID and its own /Pg, else the current page.
std::optional<McidRef> mcr_ref(const Entries& mcr, std::optional<ObjectKey> page) {
  auto mcid = mcr[kMcid].integer();
  if (!mcid) return std::nullopt;
  if (auto own = mcr[kPg].reference()) page = own;
  return McidRef{*mcid, page};
}

void read_element(const PlainHandle& dict, std::optional<ObjectKey> key,
                  const StructRoleNames& roles, std::optional<ObjectKey> page, unsigned depth,
                  std::vector<StructElement>& out, StructReadState& state,
                  const Entries* known = nullptr);

// While alive, and when `shared`, the reading is inside a shared subtree.
class SharedScope {
 public:
  SharedScope(StructReadState& state, bool shared) : state_(state), shared_(shared) {
    if (shared_) ++state_.shared_depth;
  }
  ~SharedScope() {
    if (shared_) --state_.shared_depth;
  }
  SharedScope(const SharedScope&) = delete;
  SharedScope& operator=(const SharedScope&) = delete;

 private:
  StructReadState& state_;
  bool shared_;
};

// A kid met inside an element's /K array (or as the /K itself) that is read
// as a child element; `known` holds its entries when they were looked up.
void read_child(const PlainHandle& kid, const StructRoleNames& roles,
                std::optional<ObjectKey> page, unsigned depth, std::vector<StructElement>& out,
                StructReadState& state, const Entries* known = nullptr) {
  if (kid.is_stream()) {
    read_element(kid.stream_dict(), kid.reference(), roles, page, depth, out, state);
  } else {
    read_element(kid, kid.reference(), roles, page, depth, out, state, known);
  }
}

// A dictionary among an element's kids: a marked-content reference joins
// the element's own, anything else is read as a child element. An object
// reference in a /K array is passed over; as the /K itself it is read as a
// child (and so counted as read) that yields nothing.
void read_kid_dict(const PlainHandle& kid, StructElement& e, const StructRoleNames& roles,
                   std::optional<ObjectKey> page, unsigned depth, StructReadState& state,
                   bool in_array) {
  const Entries entries(kid);
  const DictKind kind = dict_kind(entries);
  if (kind == DictKind::Mcr) {
    if (auto ref = mcr_ref(entries, page)) e.mcids.push_back(*ref);
  } else if (kind == DictKind::Other || !in_array) {
    read_child(kid, roles, page, depth + 1, e.children, state, &entries);
  }
}

void read_element(const PlainHandle& dict, std::optional<ObjectKey> key,
                  const StructRoleNames& roles, std::optional<ObjectKey> page, unsigned depth,
                  std::vector<StructElement>& out, StructReadState& state,
                  const Entries* known) {
  if (depth > kMaxStructDepth || !dict.is_dictionary()) return;
  // An element that refers back to one of its ancestors is not read again.
  if (key && std::find(state.path.begin(), state.path.end(), *key) != state.path.end()) return;
  SharedScope shared(state, seen_before(state, key));
  if (!budget_left(state)) return;

  std::optional<Entries> own;
  if (!known) known = &own.emplace(dict);
  const Entries& entries = *known;
  const DictKind kind = dict_kind(entries);
  if (kind == DictKind::Mcr) {
    if (auto ref = mcr_ref(entries, page)) out.push_back(span_element(ref->mcid, ref->page));
    return;
  }
  if (kind == DictKind::Objr) return;
  StructElement e;
  // An ASCII name is its own UTF-8 (most are standard and need no copy).
  const bool named = entries[kS].with_name([&](std::string_view s) {
    e.role = is_ascii(s) ? map_struct_role(s, roles) : map_struct_role(lossy_utf8(s), roles);
  });
  if (!named) return;
  if (auto own_page = entries[kPg].reference()) page = own_page;
  e.alt = direct_text(entries[kAlt]);
  e.actual_text = direct_text(entries[kActualText]);
  e.lang = direct_text(entries[kLang]);

  if (key) state.path.push_back(*key);
  // The handle resolves on access and keeps its object id for the path check.
  const PlainHandle& k = entries[kK];
  SharedScope shared_kids(state, k.is_array() && seen_before(state, k.reference()));
  switch (k.type()) {
    case ObjectType::Integer:
      e.mcids.push_back({*k.integer(), page});
      break;
    case ObjectType::Dictionary:
      read_kid_dict(k, e, roles, page, depth, state, false);
      break;
    case ObjectType::Array: {
      const std::size_t n = k.size();
      for (std::size_t i = 0; i < n; ++i) {
        if (!budget_left(state)) break;
        PlainHandle item = k.at(i);
        switch (item.type()) {
          case ObjectType::Integer:
            e.mcids.push_back({*item.integer(), page});
            break;
          case ObjectType::Dictionary:
            read_kid_dict(item, e, roles, page, depth, state, true);
            break;
          case ObjectType::Stream:
            read_child(item, roles, page, depth + 1, e.children, state);
            break;
          default:
            break;
        }
      }
      break;
    }
    default:
      break;
  }
  if (key) state.path.pop_back();
  out.push_back(std::move(e));
}

// The page number of a page object, the last one asked kept: the marked
// content of neighbouring elements mostly lies on one page.
class PageNumbers {
 public:
  explicit PageNumbers(const PageNumberMap& pages) : pages_(pages) {}
  std::optional<std::uint32_t> of(ObjectKey page) {
    if (!last_ || last_->first != page) {
      auto it = pages_.find(page);
      if (it == pages_.end()) return std::nullopt;
      last_ = &*it;
    }
    return last_->second;
  }

 private:
  const PageNumberMap& pages_;
  const PageNumberMap::value_type* last_ = nullptr;
};

// The roles of one page's marked content, the last page's kept.
class PageRoles {
 public:
  explicit PageRoles(StructRoleMap& out) : out_(out) {}
  std::unordered_map<std::int64_t, StructRole>& of(std::uint32_t page) {
    if (!last_ || last_page_ != page) {
      last_ = &out_[page];
      last_page_ = page;
    }
    return *last_;
  }

 private:
  StructRoleMap& out_;
  std::unordered_map<std::int64_t, StructRole>* last_ = nullptr;
  std::uint32_t last_page_ = 0;
};

void walk(const StructElement& e, PageNumbers& pages, PageRoles& out) {
  for (const auto& ref : e.mcids) {
    if (!ref.page) continue;
    auto page = pages.of(*ref.page);
    if (!page) continue;
    out.of(*page)[ref.mcid] = e.role;
  }
  for (const auto& child : e.children) walk(child, pages, out);
}

void collect_mcids(const StructElement& cell, PageNumbers& pages,
                   std::vector<std::pair<std::int64_t, std::uint32_t>>& out) {
  for (const auto& ref : cell.mcids) {
    if (!ref.page) continue;
    if (auto page = pages.of(*ref.page)) out.emplace_back(ref.mcid, *page);
  }
  for (const auto& child : cell.children) collect_mcids(child, pages, out);
}

}  // namespace

std::optional<StructRole::Kind> standard_struct_kind(std::string_view name) {
  // The names' indexes grouped by first byte: a name is compared with the
  // few that start as it does (nine at most).
  struct ByFirst {
    std::array<std::uint8_t, kStandardNames.size()> order{};
    std::array<std::uint8_t, 257> start{};
  };
  static const ByFirst by_first = [] {
    ByFirst t;
    std::array<std::uint8_t, 256> count{};
    for (std::string_view n : kStandardNames) ++count[static_cast<unsigned char>(n[0])];
    for (std::size_t c = 0; c < 256; ++c) t.start[c + 1] = static_cast<std::uint8_t>(t.start[c] + count[c]);
    std::array<std::uint8_t, 256> next{};
    for (std::size_t i = 0; i < kStandardNames.size(); ++i) {
      const auto c = static_cast<unsigned char>(kStandardNames[i][0]);
      t.order[t.start[c] + next[c]++] = static_cast<std::uint8_t>(i);
    }
    return t;
  }();
  if (name.empty()) return std::nullopt;
  const auto c = static_cast<unsigned char>(name[0]);
  for (std::size_t i = by_first.start[c]; i < by_first.start[c + 1]; ++i) {
    if (name_equal(kStandardNames[by_first.order[i]], name)) return static_cast<Kind>(by_first.order[i]);
  }
  return std::nullopt;
}

StructRole map_struct_role(std::string_view name, const StructRoleNames& roles) {
  if (auto k = standard_struct_kind(name)) return StructRole::standard(*k);
  std::string current(name);
  unsigned lookups = 0;
  while (true) {
    if (auto k = standard_struct_kind(current)) return StructRole::standard(*k);
    if (roles.empty()) return StructRole::custom_name(current);
    ++lookups;
    auto it = roles.find(current);
    if (it == roles.end()) return StructRole::custom_name(current);
    current = it->second;
    if (lookups == kMaxRoleLookups) return StructRole::custom_name(std::string(name));
  }
}

std::string decode_pdf_text_string(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    return utf16_to_utf8(utf16be_units(bytes.substr(2)));
  }
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::optional<ObjectKey> read_page_ref(const PlainHandle& dict) { return dict.get("Pg").reference(); }

StructRoleNames read_role_names(const PlainHandle& role_map) {
  StructRoleNames out;
  role_map.for_each_entry([&](std::string_view k, const PlainHandle& v) {
    if (auto name = v.name()) out.emplace(lossy_utf8(k), lossy_utf8(*name));
  });
  return out;
}

PageNumberMap page_number_map(const PageTree& pages) {
  PageNumberMap out;
  for (std::size_t i = 0; i < pages.pages.size(); ++i) {
    out.emplace(pages.pages[i].key, static_cast<std::uint32_t>(i + 1));
  }
  return out;
}

void read_struct_kid(const PlainHandle& kid, const StructRoleNames& roles,
                     std::optional<ObjectKey> page, std::vector<StructElement>& out,
                     StructReadState& state) {
  switch (kid.type()) {
    case ObjectType::Integer:
      if (budget_left(state)) out.push_back(span_element(*kid.integer(), page));
      break;
    case ObjectType::Dictionary:
    case ObjectType::Stream:
      read_child(kid, roles, page, 0, out, state);
      break;
    default:
      break;
  }
}

void read_struct_element(const PlainHandle& dict, const StructRoleNames& roles,
                         std::optional<ObjectKey> page, unsigned depth,
                         std::vector<StructElement>& out, StructReadState& state) {
  read_element(dict, dict.reference(), roles, page, depth, out, state);
}

void walk_structure(const std::vector<StructElement>& elements, const PageNumberMap& pages,
                    StructRoleMap& out) {
  if (pages.empty()) return;
  PageNumbers numbers(pages);
  PageRoles roles(out);
  for (const auto& e : elements) walk(e, numbers, roles);
}

void collect_cell_mcids(const StructElement& cell, const PageNumberMap& pages,
                        std::vector<std::pair<std::int64_t, std::uint32_t>>& out) {
  if (pages.empty()) return;
  PageNumbers numbers(pages);
  collect_mcids(cell, numbers, out);
}

void collect_table_cells(const std::vector<StructElement>& children, const PageNumberMap& pages,
                         std::vector<std::vector<TaggedCell>>& rows) {
  for (const auto& e : children) {
    if (e.role.is(Kind::THead) || e.role.is(Kind::TBody) || e.role.is(Kind::TFoot)) {
      collect_table_cells(e.children, pages, rows);
    } else if (e.role.is(Kind::TR)) {
      auto& row = rows.emplace_back();
      for (const auto& c : e.children) {
        if (!c.role.is(Kind::TH) && !c.role.is(Kind::TD)) continue;
        TaggedCell cell;
        cell.is_header = c.role.is(Kind::TH);
        collect_cell_mcids(c, pages, cell.mcids);
        row.push_back(std::move(cell));
      }
    }
  }
}

void collect_tagged_tables(const std::vector<StructElement>& elements, const PageNumberMap& pages,
                           std::vector<TaggedTable>& out) {
  for (const auto& e : elements) {
    if (!e.role.is(Kind::Table)) {
      collect_tagged_tables(e.children, pages, out);
      continue;
    }
    TaggedTable t;
    collect_table_cells(e.children, pages, t.rows);
    bool any_cell = false;
    for (const auto& row : t.rows) any_cell = any_cell || !row.empty();
    if (t.rows.size() > 1 && any_cell) out.push_back(std::move(t));
  }
}

StructureTree read_structure_tree(const LoadedPdf& pdf) {
  StructureTree out;
  // The tree's objects are read as plain values: the library would parse
  // every object stream that holds an element, and each element with its
  // slower parser.
  PlainReader reader(pdf.document, true);
  Object entry = pdf.document.trailer().get("Root").get("StructTreeRoot");
  const PlainHandle root = reader.wrap(entry);
  if (!root.is_dictionary()) return out;
  PlainHandle role_map = root.get("RoleMap");
  StructRoleNames roles =
      role_map.is_dictionary() ? read_role_names(role_map) : StructRoleNames{};
  PlainHandle k = root.get("K");
  if (k.is_null()) return out;
  const std::optional<ObjectKey> page = read_page_ref(root);

  std::vector<StructElement> elements;
  StructReadState state;
  if (k.is_array()) {
    const std::size_t n = k.size();
    for (std::size_t i = 0; i < n; ++i) {
      read_struct_kid(k.at(i), roles, page, elements, state);
    }
  } else {
    read_struct_kid(k, roles, page, elements, state);
  }
  if (elements.empty()) return out;
  PageNumberMap pages = page_number_map(pdf.pages);
  StructRoleMap role_of;
  walk_structure(elements, pages, role_of);
  collect_tagged_tables(elements, pages, out.tables);
  if (!role_of.empty()) out.roles = std::move(role_of);
  return out;
}

}  // namespace tarnwick::pdf
