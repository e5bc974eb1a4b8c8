// create_document_from_markdown: a new DOCX, XLSX or PPTX package from Markdown.
#include "call.hpp"
#include "core/format.hpp"
#include "functions.hpp"

namespace tarnwick::bindings {
namespace {

// ---- workers ----

// Stand-in for the Markdown parser: every text fails as one whose kind cannot be told.
WorkerResult<bool> parse_markdown_stand_in(std::string_view) {
  return unexpected(std::string("cannot determine document kind from markdown content"));
}

WorkerResult<Bytes> create_worker(std::string_view markdown, std::string_view format_text) {
  auto parsed = parse_markdown_stand_in(markdown);
  if (!parsed) return unexpected("failed to parse markdown: " + parsed.error());
  const auto format = core::parse_format_name(format_text);
  if (!format || (*format != core::DocumentFormat::Docx && *format != core::DocumentFormat::Xlsx &&
                  *format != core::DocumentFormat::Pptx)) {
    return unexpected("format must be one of: docx, xlsx, pptx (got " + std::string(format_text) +
                      ")");
  }
  return not_implemented<Bytes>("create_document_from_markdown");
}

// ---- entry ----

constexpr FunctionSpec kSpec{"create_document_from_markdown",
                             "create_document_from_markdown(markdown, format)\n--\n\n",
                             {"markdown", "format"},
                             2,
                             2,
                             CallKind::Fast};

PyObject* py_create_document_from_markdown(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
  BoundArgs a;
  if (!bind_fast(kSpec, args, nargs, kwnames, a)) return nullptr;
  std::string_view markdown;
  std::string_view format;
  if (!arg_str(a[0], "markdown", markdown) || !arg_str(a[1], "format", format)) return nullptr;
  std::string markdown_copy = copy_str(markdown);
  std::string format_copy = copy_str(format);
  return return_bytes(without_gil([&] { return create_worker(markdown_copy, format_copy); }));
}

}  // namespace

const ModuleFunction kCreateDocumentFromMarkdown{kSpec,
                                                 entry_of(&py_create_document_from_markdown)};

}  // namespace tarnwick::bindings
