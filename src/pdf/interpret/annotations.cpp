#include "pdf/interpret/annotations.hpp"

#include <cmath>
#include <unordered_set>

#include "pdf/load/text_strings.hpp"
#include "pdf/interpret/font_tables.hpp"

namespace tarnwick::pdf::text {

namespace {

// A dictionary given in place or by reference.
std::optional<Object> as_dict(const Object& o) {
  if (o.is_dictionary()) return o;
  return std::nullopt;
}

struct RectNumbers {
  float v[4] = {0, 0, 0, 0};
};

// Rect written in place as an array of at least four elements.
std::optional<RectNumbers> read_rect(const Object& dict) {
  Object rect = dict.get("Rect");
  if (rect.reference() || !rect.is_array() || rect.size() < 4) return std::nullopt;
  RectNumbers r;
  for (std::size_t i = 0; i < 4; ++i) r.v[i] = number_of(rect.at(i)).value_or(0.0f);
  return r;
}

std::optional<Object> resolve_array(const Object& o) {
  if (o.is_array()) return o;
  return std::nullopt;
}

// The page whose Annots array lists each annotation, for widgets that do
// not name their page: the lowest page number where one is listed twice.
// Entries examined are bounded, as one array may be shared by many pages.
PageMap annotation_pages(const PdfDocument& doc, const PageMap& pages) {
  PageMap out;
  std::size_t examined = 0;
  for (const auto& [page, number] : pages) {
    auto dict = doc.fetch_dictionary(page);
    if (!dict) continue;
    Object annots = dict->get("Annots");
    if (!annots.is_array()) continue;
    const std::size_t n = annots.size();
    for (std::size_t i = 0; i < n && examined < kMaxAnnotationEntries; ++i, ++examined) {
      auto ref = annots.at(i).reference();
      if (!ref) continue;
      auto [at, fresh] = out.emplace(*ref, number);
      if (!fresh && number < at->second) at->second = number;
    }
  }
  return out;
}

struct FieldWalk {
  const PdfDocument& doc;
  const PageMap& pages;
  std::vector<TextItem>& out;
  std::unordered_set<ObjectKey, ObjectKeyHash> path;
  std::size_t visits = 0;
  std::size_t text_bytes = 0;
  // Built on the first widget that does not name a page of the document.
  std::optional<PageMap> listed;

  std::optional<std::uint32_t> listing_page(ObjectKey widget) {
    if (!listed) listed = annotation_pages(doc, pages);
    return lookup_page_number(*listed, widget);
  }

  void walk(ObjectKey id, const std::optional<std::string>& type, const std::string& parent,
            std::size_t depth) {
    // Shared kids can make a small file name a huge tree: the walk has a budget.
    if (depth > kMaxFieldDepth || visits >= kMaxFieldVisits || text_bytes >= kMaxFieldTextBytes) {
      return;
    }
    ++visits;
    auto field = doc.fetch_dictionary(id);
    if (!field) return;
    if (!path.insert(id).second) return;  // a Kids loop back to an ancestor
    visit(id, *field, type, parent, depth);
    path.erase(id);
  }

  void visit(ObjectKey id, const Object& f, const std::optional<std::string>& inherited,
             const std::string& parent, std::size_t depth) {
    // The full name: the partial names down the tree, joined by full stops.
    std::string name = parent;
    if (auto t = f.get("T").string_bytes()) {
      std::string partial = decode_text_string(*t);
      if (!partial.empty()) name = name.empty() ? std::move(partial) : name + "." + partial;
      if (name.size() > kMaxFieldNameBytes) {
        std::size_t cut = kMaxFieldNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
      }
    }
    std::optional<std::string> type = inherited;
    if (auto ft = f.get("FT").name()) type = *ft;
    if (auto kids = resolve_array(f.get("Kids"))) {
      // Kids without a name of their own are the field's widgets: a radio
      // group, or a text shown in two places, keeps its value on the field.
      std::optional<std::pair<ObjectKey, Object>> first_widget;
      std::optional<std::pair<ObjectKey, Object>> chosen_widget;
      bool widget_has_value = false;
      const std::optional<std::string> on = f.get("V").name();
      std::size_t n = kids->size();
      for (std::size_t i = 0; i < n; ++i) {
        auto ref = kids->at(i).reference();
        if (!ref) continue;
        // Each kid counts against the budget once, in its own walk below.
        if (visits < kMaxFieldVisits) {
          if (auto kid = doc.fetch_dictionary(*ref);
              kid && !kid->has_key("T") && !kid->has_key("Kids")) {
            widget_has_value = widget_has_value || kid->has_key("V");
            if (!first_widget) first_widget.emplace(*ref, *kid);
            if (!chosen_widget && on && kid->get("AS").name() == on) chosen_widget.emplace(*ref, *kid);
          }
        }
        walk(*ref, type, name, depth + 1);
      }
      if (!first_widget || widget_has_value || !type) return;
      if (auto value = value_of(f, *type)) {
        const auto& [widget_id, widget] = chosen_widget ? *chosen_widget : *first_widget;
        emit(name, std::move(*value), widget_id, widget);
      }
      return;
    }
    if (!type) return;
    if (auto value = value_of(f, *type)) emit(name, std::move(*value), id, f);
  }

  // The value a field of `type` shows, or nothing.
  static std::optional<std::string> value_of(const Object& f, const std::string& type) {
    if (type == "Sig" || !f.has_key("V")) return std::nullopt;
    Object v = f.get("V");
    std::string value;
    if (type == "Btn") {
      auto name = v.name();
      if (!name || *name == "Off") return std::nullopt;
      value = *name == "1" ? std::string("Yes") : lossy_utf8(*name);
    } else if (type == "Ch" || type == "Tx") {
      if (auto s = v.string_bytes()) {
        value = decode_text_string(*s);
        if (value.empty()) return std::nullopt;
      } else if (v.is_array()) {
        auto texts = collect_string_array(v);
        if (texts.empty()) return std::nullopt;
        for (std::size_t i = 0; i < texts.size(); ++i) {
          if (i) value += ", ";
          value += texts[i];
        }
      } else {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
    return value;
  }

  // Appends the item of a field's value, "{full name}: {value}" (the value
  // alone for a field without a name), placed at `widget` (the field itself
  // when field and widget are one dictionary).
  void emit(const std::string& name, std::string value, ObjectKey widget_id, const Object& widget) {
    TextItem item;
    item.kind = TextItemKind::FormField;
    item.text = name.empty() ? std::move(value) : name + ": " + value;
    if (auto r = read_rect(widget)) {
      item.x = r->v[0];
      item.y = std::fmin(r->v[1], r->v[3]);
      item.width = std::fabs(r->v[2] - r->v[0]);
      item.height = std::fabs(r->v[3] - r->v[1]);
    }
    // The widget's page: the one its P entry names, else the one whose
    // Annots array lists it (P is optional), else the first.
    std::optional<std::uint32_t> page;
    if (auto p = widget.get("P").reference()) page = lookup_page_number(pages, *p);
    if (!page) page = listing_page(widget_id);
    item.page = page.value_or(1);
    text_bytes += item.text.size();
    out.push_back(std::move(item));
  }
};

}  // namespace

std::vector<TextItem> collect_link_items(const PdfDocument& doc, ObjectKey page,
                                         std::uint32_t page_number, ExtractionBudget& budget) {
  std::vector<TextItem> out;
  auto dict = doc.fetch_dictionary(page);
  if (!dict) return out;
  Object annots = dict->get("Annots");
  if (!annots.is_array()) return out;
  std::size_t n = annots.size();
  for (std::size_t i = 0; i < n && !budget.spent(); ++i) {
    auto annot = as_dict(annots.at(i));
    if (!annot) continue;
    if (annot->get("Subtype").name() != std::optional<std::string>("Link")) continue;
    auto rect = read_rect(*annot);
    auto action = as_dict(annot->get("A"));
    if (!action) continue;
    auto uri = action->get("URI").string_bytes();
    if (!uri || !rect) continue;
    TextItem item;
    item.kind = TextItemKind::Link;
    item.text = lossy_utf8(*uri);
    item.x = rect->v[0];
    item.y = rect->v[1];
    item.width = rect->v[2] - rect->v[0];
    item.height = rect->v[3] - rect->v[1];
    item.page = page_number;
    if (budget.take(item)) out.push_back(std::move(item));
  }
  return out;
}

std::vector<TextItem> collect_form_field_items(const PdfDocument& doc, const PageMap& pages) {
  std::vector<TextItem> out;
  Object root = doc.trailer().get("Root");
  if (!root.reference() || !root.is_dictionary()) return out;
  auto acroform = as_dict(root.get("AcroForm"));
  if (!acroform) return out;
  auto fields = resolve_array(acroform->get("Fields"));
  if (!fields) return out;
  FieldWalk walk{doc, pages, out, {}};
  std::size_t n = fields->size();
  for (std::size_t i = 0; i < n; ++i) {
    if (auto ref = fields->at(i).reference()) walk.walk(*ref, std::nullopt, std::string(), 0);
  }
  return out;
}

std::vector<std::string> collect_string_array(const Object& array) {
  std::vector<std::string> out;
  std::size_t n = array.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (auto s = array.at(i).string_bytes()) out.push_back(decode_text_string(*s));
  }
  return out;
}

std::optional<std::uint32_t> lookup_page_number(const PageMap& pages, ObjectKey id) {
  auto it = pages.find(id);
  if (it == pages.end()) return std::nullopt;
  return it->second;
}

}  // namespace tarnwick::pdf::text
