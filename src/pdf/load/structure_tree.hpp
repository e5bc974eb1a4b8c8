// The structure tree of a tagged PDF. Reading turns the tree into plain
// elements (role after /RoleMap mapping, marked-content references, children);
// from those come the role of every marked-content sequence by page and MCID
// (`StructRoleMap`, for line classification) and the tables of the tree with
// the MCIDs of every cell (`TaggedTable`, for the tagged-table detector).
// Nothing here fails or prints: a missing or ill-typed entry is skipped where
// it occurs. Element nesting is capped at kMaxStructDepth levels and an
// element object is never read again inside its own subtree. A tree without
// sharing is read whole, whatever its size (it is as large as the file); an
// element or /K array met a second time is read again, and everything read
// below such a shared reference counts against kMaxStructReads, so hostile
// trees (shared subtrees, huge shared /K arrays) cost bounded work.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/load/loader.hpp"
#include "pdf/load/plain_object.hpp"
#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf {

// Levels of elements read below the root's kids (depths 0 to 63).
inline constexpr unsigned kMaxStructDepth = 63;
// Elements and kid entries read below shared references, per document; a
// tree that shares subtrees many times over stops growing here instead of
// growing exponentially.
inline constexpr std::size_t kMaxStructReads = 1'000'000;
// Role-map lookups per element before giving up on a mapping chain.
inline constexpr unsigned kMaxRoleLookups = 8;

// The type of a structure element: a standard type or a custom name.
struct StructRole {
  enum class Kind : std::uint8_t {
    Document, Part, Art, Sect, Div, BlockQuote, Caption, TOC, TOCI, Index, NonStruct,
    Private, H, H1, H2, H3, H4, H5, H6, P, L, LI, Lbl, LBody, Table, TR, TH, TD, THead,
    TBody, TFoot, Span, Quote, Note, Reference, BibEntry, Code, Link, Annot, Figure,
    Formula, Form, Ruby, RB, RT, RP, Warichu, WT, WP,
    Custom,
  };
  Kind kind = Kind::Custom;
  std::string custom;  // the type name when kind is Custom, else empty

  static StructRole standard(Kind k) { return StructRole{k, {}}; }
  static StructRole custom_name(std::string name) { return StructRole{Kind::Custom, std::move(name)}; }
  bool is(Kind k) const { return kind == k; }
  friend bool operator==(const StructRole&, const StructRole&) = default;
};

// The standard type of this exact name (byte for byte, case-sensitive).
std::optional<StructRole::Kind> standard_struct_kind(std::string_view name);

// One marked-content reference: the MCID and the page object it belongs to.
struct McidRef {
  std::int64_t mcid = 0;
  std::optional<ObjectKey> page;
};

struct StructElement {
  std::vector<McidRef> mcids;
  std::vector<StructElement> children;
  std::optional<std::string> alt;
  std::optional<std::string> actual_text;
  std::optional<std::string> lang;
  StructRole role;
};

// Custom type name -> the name it stands for.
using StructRoleNames = std::unordered_map<std::string, std::string>;
// Page object -> page number (from 1).
using PageNumberMap = std::unordered_map<ObjectKey, std::uint32_t, ObjectKeyHash>;
// Page number -> MCID -> role of the element that owns the MCID.
using StructRoleMap =
    std::unordered_map<std::uint32_t, std::unordered_map<std::int64_t, StructRole>>;

// One TH or TD cell: the (MCID, page number) pairs of its whole subtree whose
// page is known, in tree order.
struct TaggedCell {
  std::vector<std::pair<std::int64_t, std::uint32_t>> mcids;
  bool is_header = false;
};

// One Table element: its TR rows (THead, TBody, TFoot descended into), each
// with its TH and TD cells in order.
struct TaggedTable {
  std::vector<std::vector<TaggedCell>> rows;
};

// What the pipeline keeps of a document's structure tree.
struct StructureTree {
  std::optional<StructRoleMap> roles;  // absent when no page has a role
  std::vector<TaggedTable> tables;
};

// A set of object ids: a bit per object number for the usual ids
// (generation 0, numbers below 2^24), a hash set for the rest.
class ObjectKeySet {
 public:
  // Adds `key`; false when it was there already.
  bool insert(ObjectKey key) {
    if (key.generation != 0 || key.number >= kDenseNumbers) return others_.insert(key).second;
    if (key.number >= dense_.size()) {
      dense_.resize(std::max<std::size_t>(key.number + 1, 2 * dense_.size()));
    }
    if (dense_[key.number]) return false;
    dense_[key.number] = true;
    return true;
  }

 private:
  static constexpr std::uint32_t kDenseNumbers = 1u << 24;
  std::vector<bool> dense_;
  std::unordered_set<ObjectKey, ObjectKeyHash> others_;
};

// Bookkeeping of one reading: the element objects on the current path, the
// element and /K array objects read so far, how many shared references the
// current path is below, and the elements and kid entries read below them.
struct StructReadState {
  std::vector<ObjectKey> path;
  ObjectKeySet seen;
  unsigned shared_depth = 0;
  std::size_t reads = 0;
};

// Reads the catalog's /StructTreeRoot of `pdf`. A document without a usable
// tree gives no roles and no tables.
StructureTree read_structure_tree(const LoadedPdf& pdf);

// The page map of a page tree: each page object's id to its page number.
PageNumberMap page_number_map(const PageTree& pages);

// The role map of a /RoleMap dictionary (names only; other values skipped).
StructRoleNames read_role_names(const PlainHandle& role_map);

// Appends what one kid of the tree root yields to `out`.
void read_struct_kid(const PlainHandle& kid, const StructRoleNames& roles,
                     std::optional<ObjectKey> page, std::vector<StructElement>& out,
                     StructReadState& state);

// Appends at most one element read from `dict` to `out`. `page` is the
// current page, which the element's /Pg may replace for its subtree.
void read_struct_element(const PlainHandle& dict, const StructRoleNames& roles,
                         std::optional<ObjectKey> page, unsigned depth,
                         std::vector<StructElement>& out, StructReadState& state);

// The role of an /S name after mapping through `roles`.
StructRole map_struct_role(std::string_view name, const StructRoleNames& roles);

// Fills `out` with the role of every referenced MCID whose page is known;
// a later element in pre-order wins.
void walk_structure(const std::vector<StructElement>& elements, const PageNumberMap& pages,
                    StructRoleMap& out);

// Appends the tables of the tree (not those nested in another table) that
// have more than one row and at least one cell.
void collect_tagged_tables(const std::vector<StructElement>& elements, const PageNumberMap& pages,
                           std::vector<TaggedTable>& out);

// Appends the rows found among a Table's (or THead/TBody/TFoot's) children.
void collect_table_cells(const std::vector<StructElement>& children, const PageNumberMap& pages,
                         std::vector<std::vector<TaggedCell>>& rows);

// Appends the (MCID, page number) pairs of `cell`'s subtree.
void collect_cell_mcids(const StructElement& cell, const PageNumberMap& pages,
                        std::vector<std::pair<std::int64_t, std::uint32_t>>& out);

// A PDF text string as UTF-8: FE FF starts big-endian UTF-16 (an odd last
// byte ignored, unpaired surrogates U+FFFD); otherwise each byte is the code
// point of the same value.
std::string decode_pdf_text_string(std::string_view bytes);

// The /Pg entry's id when it is a reference.
std::optional<ObjectKey> read_page_ref(const PlainHandle& dict);

}  // namespace tarnwick::pdf
