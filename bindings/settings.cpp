/*
 * Turns an optional dict of keyword arguments into render settings in two stages. The dict is
 * first read into a raw struct in which the style is still text; then the style name is checked
 * and the values are copied into the core settings. Failure is passed up as false, and the first
 * failing step keeps the later ones from running.
 */
#include "settings.hpp"

#include "call.hpp"

namespace tarnwick::bindings {

bool get_bool_setting(PyObject* settings, const char* key, bool dflt, bool& out) {
  // Set first, so that a null dict or a missing key returns with the default already in place.
  out = dflt;
  if (settings == nullptr) return true;
  // The dict lends this reference, so there is nothing to release here.
  PyObject* value = PyDict_GetItemString(settings, key);
  if (value == nullptr) return !PyErr_Occurred();
  return convert_bool(value, out);
}

bool get_markdown_style_setting(PyObject* settings, std::optional<std::string>& out) {
  out.reset();
  if (settings == nullptr) return true;
  PyObject* value = PyDict_GetItemString(settings, "markdown_style");
  if (value == nullptr) return !PyErr_Occurred();
  // None counts as absent only for the style; a None under a bool key goes to convert_bool like
  // any other value.
  if (value == Py_None) return true;
  if (!PyUnicode_Check(value)) {
    raise_cannot_cast(value, "str");
    return false;
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(value, &size);
  // Null for a str that has no UTF-8 form, such as one holding a lone surrogate; the call has then
  // set the error.
  if (data == nullptr) return false;
  // The buffer belongs to the str object, so the text is copied out. Passing the size keeps
  // embedded NUL characters.
  out.emplace(data, static_cast<std::size_t>(size));
  return true;
}

bool parse_render_settings(PyObject* settings, RawRenderSettings& out) {
  out = RawRenderSettings{};
  if (settings == nullptr) return true;
  // These defaults repeat the initialisers of RawRenderSettings, which alone apply when there is
  // no dict. Change both together, or a null dict and an empty dict will give different results.
  return get_bool_setting(settings, "include_document_properties", false,
                          out.include_document_properties) &&
         get_bool_setting(settings, "use_first_row_as_header", true,
                          out.use_first_row_as_header) &&
         get_bool_setting(settings, "include_headers_footers", true,
                          out.include_headers_footers) &&
         get_bool_setting(settings, "include_formulas", true, out.include_formulas) &&
         get_bool_setting(settings, "include_frontmatter", true, out.include_frontmatter) &&
         get_bool_setting(settings, "force_extract", false, out.force_extract) &&
         get_markdown_style_setting(settings, out.markdown_style);
}

bool parse_markdown_style(const RawRenderSettings& raw, core::RenderSettings& out) {
  // Only an absent style becomes "compact"; an empty string is present and goes to the parser as
  // it is.
  const auto style = core::parse_markdown_style_name(raw.markdown_style.value_or("compact"));
  if (!style) {
    value_error_from("markdown_style must be one of: compact, human");
    return false;
  }
  // Written only after the style has parsed, so a failure leaves the caller's settings untouched.
  out.include_document_properties = raw.include_document_properties;
  out.include_headers_footers = raw.include_headers_footers;
  out.include_formulas = raw.include_formulas;
  out.include_frontmatter = raw.include_frontmatter;
  out.use_first_row_as_header = raw.use_first_row_as_header;
  out.markdown_style = *style;
  return true;
}

bool read_render_settings(PyObject* settings, core::RenderSettings& out, bool& force_extract) {
  RawRenderSettings raw;
  if (!parse_render_settings(settings, raw) || !parse_markdown_style(raw, out)) return false;
  force_extract = raw.force_extract;
  return true;
}

}  // namespace tarnwick::bindings
