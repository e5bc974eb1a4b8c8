// detect_format: the sniffed format of the content as its dotted name.
#include <algorithm>

#include "call.hpp"
#include "core/format.hpp"
#include "functions.hpp"

namespace tarnwick::bindings {
namespace {

constexpr FunctionSpec kSpec{"detect_format", "detect_format(content)\n--\n\n", {"content"}, 1, 1,
                             CallKind::Fast};

WorkerResult<std::string> detect_format_worker(std::span<const std::byte> content) {
  auto format = core::detect_document_format(content);
  if (!format) return unexpected(std::move(format).error());
  return std::string(core::format_extension(*format));
}

PyObject* py_detect_format(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  BoundArgs a;
  if (!bind_fast(kSpec, args, nargs, kwnames, a)) return nullptr;
  std::span<const std::byte> content;
  if (!arg_bytes(a[0], "content", content)) return nullptr;
  // A PDF is told by its first 1,024 bytes: copy those first, so that the
  // answer for a PDF costs the same whatever its size.
  Bytes window = copy_bytes(content.first(std::min(content.size(), core::kSniffWindow)));
  auto is_pdf = without_gil([&]() -> WorkerResult<bool> { return core::has_pdf_header(as_span(window)); });
  if (!is_pdf) return nullptr;
  if (*is_pdf) return to_py_str(core::format_extension(core::DocumentFormat::Pdf));
  Bytes copy = copy_bytes(content);
  return return_str(without_gil([&] { return detect_format_worker(as_span(copy)); }));
}

}  // namespace

const ModuleFunction kDetectFormat{kSpec, entry_of<&py_detect_format>()};

}  // namespace tarnwick::bindings
