// DoclingDocument JSON (schema "DoclingDocument", version "1.9.0") from a
// DocumentIr of any kind, so that tools built around that format can take the
// output of every reader. The mapping is shallow: groups, plain-text items,
// tables and page entries; no layout, provenance, pictures or key-value
// items; document properties and PDF diagnostics are not carried over.
#pragma once

#include <string>

#include "core/ir.hpp"

namespace tarnwick::core {

// Builds the item tree for `doc` and serialises it compactly. Deterministic
// and total: never fails, does not change `doc`.
std::string write_docling_json(const DocumentIr& doc);

}  // namespace tarnwick::core
