// create_document_from_markdown: a new DOCX, XLSX or PPTX package from Markdown.
#include "call.hpp"
#include "markdown/create_document.hpp"
#include "functions.hpp"

namespace tarnwick::bindings {
namespace {

// ---- workers ----

WorkerResult<Bytes> create_worker(std::string_view markdown, std::string_view format_text) {
  // The Markdown and the format text go to the core unchanged; its error is already a text and is
  // moved out as it stands.
  auto package = markdown::create_document_from_markdown(markdown, format_text);
  if (!package) return unexpected(std::move(package).error());
  // The package arrives as a std::string used as a byte container. The copy takes its length from
  // size(), so zero bytes inside the ZIP data do not cut it short.
  const std::string& bytes = *package;
  const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
  return Bytes(data, data + bytes.size());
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
  // The views point into memory owned by the caller's str objects, so both texts are copied while
  // the lock is still held; the worker then reads only these locals, which outlive the call.
  std::string markdown_copy = copy_str(markdown);
  std::string format_copy = copy_str(format);
  return return_bytes(without_gil([&] { return create_worker(markdown_copy, format_copy); }));
}

}  // namespace

const ModuleFunction kCreateDocumentFromMarkdown{kSpec,
                                                 entry_of<&py_create_document_from_markdown>()};

}  // namespace tarnwick::bindings
