// The page map of a loaded document, read by our own walker: page number
// (1-based, page-tree order) to the page object's id, with each page's place
// in the tree for inherited resources. The walk is iterative and read-only:
// a node met twice is skipped (loops, shared subtrees) and nodes deeper
// than kMaxPageTreeDepth are left out, so hostile trees cost linear time and
// bounded stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf {

inline constexpr std::size_t kMaxPageTreeDepth = 256;

struct PageTree {
  struct Node {
    std::optional<ObjectKey> resources;  // /Resources given by reference
    std::int32_t parent = -1;            // index into nodes, -1 at the root
  };
  struct Page {
    ObjectKey key;
    std::int32_t parent = -1;  // index into nodes
  };
  std::vector<Node> nodes;
  std::vector<Page> pages;

  std::size_t size() const { return pages.size(); }
  // The page object's id for a 1-based page number; absent outside 1..size().
  std::optional<ObjectKey> find(std::uint64_t number) const {
    if (number == 0 || number > pages.size()) return std::nullopt;
    return pages[number - 1].key;
  }
};

// Walks /Root /Pages. Never fails: whatever cannot be read is left out.
PageTree walk_page_tree(const PdfDocument& doc);

// A page's resources: its own /Resources dictionary when given directly, and
// the ids of the resources dictionaries that the page and its ancestors give
// by reference, nearest first.
struct PageResources {
  std::optional<Object> own;
  std::vector<ObjectKey> inherited;
};

// `index` is 0-based into tree.pages.
PageResources page_resources(const PdfDocument& doc, const PageTree& tree, std::size_t index);

// The Resources of a page's ancestors, reached through /Parent, nearest
// first, for the nodes that have one. The walk ends at a node that is no
// dictionary, at a /Parent that is no reference or was met before, and after
// `max_nodes` nodes, the page counted. The nodes are read as plain values
// (they often share an object stream with hundreds of structure elements);
// a Resources dictionary written inside a node comes through the library.
std::vector<Object> ancestor_resources(const PdfDocument& doc, const Object& page,
                                       std::size_t max_nodes);

// The ids of a page's content streams in /Contents order (one reference or
// an array of references).
std::vector<ObjectKey> page_content_ids(const Object& page);

}  // namespace tarnwick::pdf
