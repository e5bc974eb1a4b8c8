// Reading the free keyword arguments of the two Markdown functions (the
// render settings) while the interpreter lock is held. Errors carry no
// "argument" prefix: the keys are not parameters of the function.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <optional>
#include <string>

#include "core/render_settings.hpp"

namespace tarnwick::bindings {

// The settings as given: bools with their defaults applied, the style text not
// yet validated (absent when missing or None).
struct RawRenderSettings {
  std::optional<std::string> markdown_style;
  bool include_document_properties = false;
  bool include_headers_footers = true;
  bool include_formulas = true;
  bool include_frontmatter = true;
  bool use_first_row_as_header = true;
  bool force_extract = false;
};

// `settings` may be nullptr (no extra keywords). A missing key gives `dflt`;
// a present one must be a bool or a NumPy boolean. False with an error set.
[[nodiscard]] bool get_bool_setting(PyObject* settings, const char* key, bool dflt, bool& out);

// "markdown_style": absent or None give nullopt, else it must be a str.
[[nodiscard]] bool get_markdown_style_setting(PyObject* settings,
                                              std::optional<std::string>& out);

// Reads the bool keys in their fixed order, then "markdown_style"; the first
// failure ends the parse. Unknown keys are ignored.
[[nodiscard]] bool parse_render_settings(PyObject* settings, RawRenderSettings& out);

// Completes the settings with the parsed style (absent means compact); an
// unknown style raises ValueError "markdown_style must be one of: compact, human".
[[nodiscard]] bool parse_markdown_style(const RawRenderSettings& raw, core::RenderSettings& out);

// parse_render_settings, then parse_markdown_style; `force_extract` travels apart.
[[nodiscard]] bool read_render_settings(PyObject* settings, core::RenderSettings& out,
                                        bool& force_extract);

}  // namespace tarnwick::bindings
