#include "pdf/load/page_tree.hpp"

#include <unordered_set>
#include <utility>

#include "pdf/load/plain_object.hpp"

namespace tarnwick::pdf {

namespace {

// The walk, over library objects or plain values alike.
template <class Handle>
PageTree walk_nodes(const Handle& root) {
  PageTree tree;
  if (!root.is_dictionary()) return tree;

  struct Pending {
    Handle node;
    std::size_t depth;
    std::int32_t parent;
  };
  std::vector<Pending> stack;
  std::unordered_set<ObjectKey, ObjectKeyHash> visited;
  stack.push_back({root.get("Pages"), 0, -1});
  while (!stack.empty()) {
    Pending item = std::move(stack.back());
    stack.pop_back();
    std::optional<ObjectKey> key = item.node.reference();
    if (key && !visited.insert(*key).second) continue;
    if (!item.node.is_dictionary()) continue;
    Handle kids = item.node.get("Kids");
    if (kids.is_array()) {
      if (tree.nodes.size() >= static_cast<std::size_t>(INT32_MAX)) continue;
      auto index = static_cast<std::int32_t>(tree.nodes.size());
      tree.nodes.push_back({item.node.get("Resources").reference(), item.parent});
      if (item.depth + 1 > kMaxPageTreeDepth) continue;
      // Reverse push keeps the kids in document order when popped.
      for (std::size_t i = kids.size(); i-- > 0;) {
        stack.push_back({kids.at(i), item.depth + 1, index});
      }
    } else if (key && tree.pages.size() < UINT32_MAX) {
      tree.pages.push_back({*key, item.parent});
    }
  }
  return tree;
}

}  // namespace

PageTree walk_page_tree(const PdfDocument& doc) {
  Object root = doc.trailer().get("Root");
  // In a document with object streams the nodes are read as plain values: a
  // tree node often shares an object stream with hundreds of other objects
  // (structure elements) that the library would parse whole to read the one
  // node. Elsewhere the library reads them as well as any.
  if (!doc.has_object_streams()) return walk_nodes(root);
  return walk_nodes(doc.plain_reader().wrap(root));
}

PageResources page_resources(const PdfDocument& doc, const PageTree& tree, std::size_t index) {
  PageResources res;
  if (index >= tree.pages.size()) return res;
  const PageTree::Page& page = tree.pages[index];
  Object dict = doc.fetch(page.key);
  if (dict.is_dictionary()) {
    Object r = dict.get("Resources");
    if (auto id = r.reference()) {
      res.inherited.push_back(*id);
    } else if (r.is_dictionary()) {
      res.own = std::move(r);
    }
  }
  // Parent indices always point to earlier nodes, so this walk ends.
  for (std::int32_t n = page.parent; n >= 0; n = tree.nodes[static_cast<std::size_t>(n)].parent) {
    const auto& node = tree.nodes[static_cast<std::size_t>(n)];
    if (node.resources) res.inherited.push_back(*node.resources);
  }
  return res;
}

std::vector<Object> ancestor_resources(const PdfDocument& doc, const Object& page,
                                       std::size_t max_nodes) {
  std::vector<Object> out;
  if (!page.is_dictionary()) return out;
  PlainReader& reader = doc.plain_reader();
  std::unordered_set<ObjectKey, ObjectKeyHash> seen;
  std::optional<ObjectKey> parent = page.get("Parent").reference();
  for (std::size_t depth = 1; depth < max_nodes && parent && seen.insert(*parent).second; ++depth) {
    PlainHandle node = reader.object(*parent);
    if (!node.is_dictionary()) break;
    PlainHandle resources = node.get("Resources");
    if (auto id = resources.reference()) {
      out.push_back(doc.fetch(*id));
    } else if (resources.is_dictionary()) {
      out.push_back(doc.fetch(*parent).get("Resources"));
    }
    parent = node.get("Parent").reference();
  }
  return out;
}

std::vector<ObjectKey> page_content_ids(const Object& page) {
  std::vector<ObjectKey> ids;
  Object contents = page.get("Contents");
  if (auto id = contents.reference(); id && !contents.is_array()) {
    ids.push_back(*id);
    return ids;
  }
  if (contents.is_array()) {
    std::size_t n = contents.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (auto id = contents.at(i).reference()) ids.push_back(*id);
    }
  }
  return ids;
}

}  // namespace tarnwick::pdf
