// The PDF inspection functions: diagnostics, and diagnostics with the fonts report, as JSON.
#include "call.hpp"
#include "functions.hpp"
#include "pdf/load/fonts_report.hpp"
#include "pdf/load/pipeline.hpp"

namespace tarnwick::bindings {
namespace {

// ---- workers ----

std::string_view as_text(std::span<const std::byte> content) {
  // Reinterprets the bytes in place without copying, so the view is good only while the storage
  // behind the span lives.
  return {reinterpret_cast<const char*>(content.data()), content.size()};
}

// The diagnostics of a full run with the default options.
WorkerResult<std::string> inspect_pdf_worker(std::span<const std::byte> content) {
  auto result = pdf::inspect_pdf(as_text(content), pdf::PdfOptions{});
  // The error leaves as plain text, because no Python exception may be raised while the worker
  // runs without the interpreter lock.
  if (!result) return unexpected(pdf::fmt_pdf_error(result.error()));
  std::string out;
  out.reserve(128);
  pdf::append_diagnostics_json(out, pdf::diagnostics_of(*result));
  return out;
}

// The diagnostics and the fonts report.
WorkerResult<std::string> inspect_pdf_fonts_worker(std::span<const std::byte> content) {
  auto report = pdf::build_fonts_report(as_text(content));
  if (!report) return unexpected(pdf::fmt_pdf_error(report.error()));
  std::string out;
  out.reserve(128);
  pdf::append_fonts_report_json(out, *report);
  return out;
}

// ---- entries ----

constexpr FunctionSpec kInspectSpec{"inspect_pdf_json", "inspect_pdf_json(content)\n--\n\n",
                                    {"content"}, 1, 1, CallKind::Fast};
// In both specs the text up to the "--" line follows CPython's form for __text_signature__. It has
// to begin with the function's own name, so a rename must change both strings.
constexpr FunctionSpec kFontsSpec{"inspect_pdf_fonts_json",
                                  "inspect_pdf_fonts_json(content)\n--\n\n", {"content"}, 1, 1,
                                  CallKind::Fast};

// Shared body of both entries; they differ only in the spec and the worker. The worker gets bytes
// and no Python object, since it runs with the lock released.
template <class Worker>
PyObject* inspect(const FunctionSpec& spec, PyObject* const* args, Py_ssize_t nargs,
                  PyObject* kwnames, Worker worker) {
  BoundArgs a;
  if (!bind_fast(spec, args, nargs, kwnames, a)) return nullptr;
  std::span<const std::byte> content;
  if (!arg_bytes(a[0], "content", content)) return nullptr;
  // Must happen before the lock is released: the span does not own its bytes, and other Python
  // threads may run during the work. The copy lives until the return expression is finished, so
  // the worker's views into it stay valid.
  Bytes copy = copy_bytes(content);
  return return_str(without_gil([&] { return worker(as_span(copy)); }));
}

PyObject* py_inspect_pdf_json(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
  return inspect(kInspectSpec, args, nargs, kwnames, inspect_pdf_worker);
}

PyObject* py_inspect_pdf_fonts_json(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
  return inspect(kFontsSpec, args, nargs, kwnames, inspect_pdf_fonts_worker);
}

}  // namespace

const ModuleFunction kInspectPdfJson{kInspectSpec, entry_of<&py_inspect_pdf_json>()};
const ModuleFunction kInspectPdfFontsJson{kFontsSpec, entry_of<&py_inspect_pdf_fonts_json>()};

}  // namespace tarnwick::bindings
