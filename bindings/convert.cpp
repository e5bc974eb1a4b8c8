// The conversion functions: IR JSON, DoclingDocument JSON, Markdown (single and
// batch) and sheet names. Each entry binds and converts its arguments, copies
// the input and calls a plain C++ worker without the interpreter lock.
#include "call.hpp"
#include "core/docling.hpp"
#include "core/errors.hpp"
#include "core/format.hpp"
#include "core/free_memory.hpp"
#include "core/ir_json.hpp"
#include "core/markdown_render.hpp"
#include "core/thread_pool.hpp"
#include "docx/extract.hpp"
#include "functions.hpp"
#include "pdf/load/pdf_ir.hpp"
#include "pptx/extract.hpp"
#include "settings.hpp"
#include "spreadsheet.hpp"

namespace tarnwick::bindings {
namespace {

constexpr std::string_view kBadFormat = "format must be one of: .docx, .xlsx, .csv, .pptx, .pdf";

// The format named by the caller, or sniffed from the content when none is given.
WorkerResult<core::DocumentFormat> choose_format(std::span<const std::byte> content,
                                           const std::optional<std::string>& name) {
  if (name) {
    if (auto format = core::parse_format_name(*name)) return *format;
    return unexpected(std::string(kBadFormat));
  }
  return core::detect_document_format(content);
}

std::string_view as_text(std::span<const std::byte> content) {
  return {reinterpret_cast<const char*>(content.data()), content.size()};
}

// The PDF reader of the IR; its error is shown with the PDF error texts.
// With `owned` (the buffer `content` views), the buffer is released as soon
// as the reader no longer reads it: a long document's input is not held
// beside its text while the Markdown is written.
WorkerResult<core::DocumentIr> read_pdf(std::span<const std::byte> content, bool force_extract,
                                        Bytes* owned = nullptr) {
  std::function<void()> input_done;
  if (owned != nullptr) input_done = [owned] { Bytes().swap(*owned); };
  auto doc = pdf::pdf_to_document(as_text(content), force_extract, std::move(input_done));
  if (!doc) return unexpected(pdf::fmt_pdf_error(doc.error()));
  return std::move(doc).value();
}

// ---- workers ----

// The Markdown of `doc`, which is let go before the text is returned: with
// what it held handed back to the system, a long document's text is not made
// into a str on top of the memory that its conversion left behind.
std::string render_and_release(core::DocumentIr doc, const core::RenderSettings& settings) {
  std::string md = core::render_document_markdown(doc, settings);
  { core::DocumentIr done = std::move(doc); }
  if (md.size() >= core::kReturnMemoryFromBytes) core::return_free_memory();
  return md;
}

// The reader error texts, as the caller shows them.
std::string error_text(const core::DocxError& e) { return core::format_docx_error(e); }
std::string error_text(const core::ExtractError& e) { return core::format_extract_error(e); }

WorkerResult<std::string> extract_ir_json_worker(std::span<const std::byte> content,
                                                 core::DocumentFormat format) {
  switch (format) {
    case core::DocumentFormat::Docx: {
      auto json = docx::docx_ir_json(content);
      if (!json) return unexpected(error_text(json.error()));
      return std::move(json).value();
    }
    case core::DocumentFormat::Xlsx: return xlsx_outline_ir_json(content);
    case core::DocumentFormat::Csv: return csv_outline_ir_json();
    case core::DocumentFormat::Pptx: {
      auto json = pptx::extract_pptx_ir_json(content);
      if (!json) return unexpected(error_text(json.error()));
      return std::move(json).value();
    }
    case core::DocumentFormat::Pdf: {
      auto doc = read_pdf(content, false);
      if (!doc) return unexpected(std::move(doc).error());
      return core::write_ir_json(*doc);
    }
  }
  return unexpected(std::string(kBadFormat));
}

WorkerResult<std::string> docling_worker(std::span<const std::byte> content,
                                         core::DocumentFormat format) {
  switch (format) {
    case core::DocumentFormat::Docx: {
      auto doc = docx::extract_docx(content);
      if (!doc) return unexpected(error_text(doc.error()));
      return core::write_docling_json(*doc);
    }
    case core::DocumentFormat::Xlsx: return xlsx_outline_docling(content);
    case core::DocumentFormat::Csv: return csv_outline_docling();
    case core::DocumentFormat::Pptx: {
      auto doc = pptx::extract_pptx(content);
      if (!doc) return unexpected(error_text(doc.error()));
      return core::write_docling_json(*doc);
    }
    case core::DocumentFormat::Pdf: {
      auto doc = read_pdf(content, false);
      if (!doc) return unexpected(std::move(doc).error());
      return core::write_docling_json(*doc);
    }
  }
  return unexpected(std::string(kBadFormat));
}

// One document to Markdown: the format is chosen here, after the lock was
// released, then the reader of that format runs and its result is rendered.
// Reentrant: the batch runs it on several threads at once. `owned` (the
// input buffer, or null) may be released before the call returns; `content`
// is not read after that.
WorkerResult<std::string> render_markdown(std::span<const std::byte> content,
                                          const std::optional<std::string>& format_name,
                                          const core::RenderSettings& settings,
                                          bool force_extract, Bytes* owned = nullptr) {
  auto format = choose_format(content, format_name);
  if (!format) return unexpected(std::move(format).error());
  switch (*format) {
    case core::DocumentFormat::Docx: {
      auto doc = docx::extract_docx(content);
      if (!doc) return unexpected(error_text(doc.error()));
      return core::render_document_markdown(*doc, settings);
    }
    case core::DocumentFormat::Xlsx: return xlsx_markdown(content, settings);
    case core::DocumentFormat::Csv: return csv_markdown(content, settings);
    case core::DocumentFormat::Pptx: {
      auto doc = pptx::extract_pptx(content);
      if (!doc) return unexpected(error_text(doc.error()));
      return core::render_document_markdown(*doc, settings);
    }
    case core::DocumentFormat::Pdf: {
      auto doc = read_pdf(content, force_extract, owned);
      if (!doc) return unexpected(std::move(doc).error());
      return render_and_release(std::move(*doc), settings);
    }
  }
  return unexpected(std::string(kBadFormat));
}

// Every document with the same format and settings, results in input order.
// A pool of its own runs them when there are at least two documents and two
// threads; the first error fails the whole batch. Each input is released as
// soon as its document is converted. With an `interruption` (null: none) the
// batch may stop early, returning an error text that the caller replaces by
// the interrupting exception.
WorkerResult<std::vector<std::string>> markdown_batch_worker(
    std::vector<Bytes> documents, const std::optional<std::string>& format_name,
    std::optional<std::uint64_t> workers, const core::RenderSettings& settings,
    bool force_extract, const core::Interruption* interruption) {
  const std::size_t threads =
      core::batch_thread_count(workers, core::ZeroWorkers::ProcessorCount, documents.size());
  auto out = core::run_ordered<std::string, std::string>(
      threads, documents.size(), [&](std::size_t i) -> WorkerResult<std::string> {
        Bytes document = std::move(documents[i]);
        return render_markdown(as_span(document), format_name, settings, force_extract, &document);
      },
      interruption);
  if (!out) {
    if (auto* text = std::get_if<std::string>(&out.error())) return unexpected(std::move(*text));
    if (auto* start = std::get_if<core::ThreadStartError>(&out.error())) {
      return unexpected(std::move(start->message));
    }
    return unexpected(std::string("batch interrupted"));
  }
  return std::move(out).value();
}

WorkerResult<std::vector<std::string>> sheet_names_worker(std::span<const std::byte> content) {
  return xlsx_sheet_names(content);
}

// ---- entries ----

constexpr FunctionSpec kExtractIrJsonSpec{"extract_ir_json",
                                          "extract_ir_json(content, format=None)\n--\n\n",
                                          {"content", "format"},
                                          2,
                                          1,
                                          CallKind::Fast};
constexpr FunctionSpec kDoclingSpec{"docling_from_bytes",
                                    "docling_from_bytes(content, format=None)\n--\n\n",
                                    {"content", "format"},
                                    2,
                                    1,
                                    CallKind::Fast};
constexpr FunctionSpec kMarkdownSpec{
    "markdown_from_bytes",
    "markdown_from_bytes(content, format=None, **render_settings)\n--\n\n",
    {"content", "format"},
    2,
    1,
    CallKind::VarKeywords};
constexpr FunctionSpec kMarkdownBatchSpec{
    "markdown_from_bytes_batch",
    "markdown_from_bytes_batch(contents, format=None, workers=None, **render_settings)\n--\n\n",
    {"contents", "format", "workers"},
    3,
    1,
    CallKind::VarKeywords};
constexpr FunctionSpec kSheetNamesSpec{"extract_sheet_names",
                                       "extract_sheet_names(content)\n--\n\n",
                                       {"content"},
                                       1,
                                       1,
                                       CallKind::Fast};

// extract_ir_json and docling_from_bytes choose the format, sniffing included,
// before the lock is released.
template <class Worker>
PyObject* convert_one(const FunctionSpec& spec, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kwnames, Worker worker) {
  BoundArgs a;
  if (!bind_fast(spec, args, nargs, kwnames, a)) return nullptr;
  std::span<const std::byte> content;
  std::optional<std::string_view> format_name;
  if (!arg_bytes(a[0], "content", content) || !arg_optional_str(a[1], "format", format_name)) {
    return nullptr;
  }
  Bytes copy = copy_bytes(content);
  const std::optional<std::string> name = copy_str(format_name);
  auto format = with_gil([&] { return choose_format(as_span(copy), name); });
  if (!format) return nullptr;
  return return_str(without_gil([&] { return worker(as_span(copy), *format); }));
}

PyObject* py_extract_ir_json(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
  return convert_one(kExtractIrJsonSpec, args, nargs, kwnames, extract_ir_json_worker);
}

PyObject* py_docling_from_bytes(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                PyObject* kwnames) {
  return convert_one(kDoclingSpec, args, nargs, kwnames, docling_worker);
}

PyObject* py_markdown_from_bytes(PyObject*, PyObject* args, PyObject* kwargs) {
  BoundArgs a;
  if (!bind_var_keywords(kMarkdownSpec, args, kwargs, a)) return nullptr;
  std::span<const std::byte> content;
  std::optional<std::string_view> format_name;
  if (!arg_bytes(a[0], "content", content) || !arg_optional_str(a[1], "format", format_name)) {
    return nullptr;
  }
  Bytes copy = copy_bytes(content);
  const std::optional<std::string> name = copy_str(format_name);
  core::RenderSettings settings;
  bool force_extract = false;
  if (!read_render_settings(a.extra_keywords(), settings, force_extract)) return nullptr;
  return return_str(without_gil(
      [&] { return render_markdown(as_span(copy), name, settings, force_extract, &copy); }));
}

PyObject* py_markdown_from_bytes_batch(PyObject*, PyObject* args, PyObject* kwargs) {
  BoundArgs a;
  if (!bind_var_keywords(kMarkdownBatchSpec, args, kwargs, a)) return nullptr;
  std::vector<Bytes> documents;
  std::optional<std::string_view> format_name;
  std::optional<std::uint64_t> workers;
  if (!extract_contents(a[0], "contents", documents) ||
      !arg_optional_str(a[1], "format", format_name) ||
      !arg_optional_u64(a[2], "workers", workers)) {
    return nullptr;
  }
  const std::optional<std::string> name = copy_str(format_name);
  // Every document honours force_extract as a single conversion does.
  core::RenderSettings settings;
  bool force_extract = false;
  if (!read_render_settings(a.extra_keywords(), settings, force_extract)) return nullptr;
  return return_str_list(without_gil_interruptible([&](const core::Interruption* interruption) {
    return markdown_batch_worker(std::move(documents), name, workers, settings, force_extract,
                                 interruption);
  }));
}

PyObject* py_extract_sheet_names(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
  BoundArgs a;
  if (!bind_fast(kSheetNamesSpec, args, nargs, kwnames, a)) return nullptr;
  std::span<const std::byte> content;
  if (!arg_bytes(a[0], "content", content)) return nullptr;
  Bytes copy = copy_bytes(content);
  return return_str_list(without_gil([&] { return sheet_names_worker(as_span(copy)); }));
}

}  // namespace

const ModuleFunction kExtractIrJson{kExtractIrJsonSpec, entry_of<&py_extract_ir_json>()};
const ModuleFunction kDoclingFromBytes{kDoclingSpec, entry_of<&py_docling_from_bytes>()};
const ModuleFunction kMarkdownFromBytes{kMarkdownSpec, entry_of<&py_markdown_from_bytes>()};
const ModuleFunction kMarkdownFromBytesBatch{kMarkdownBatchSpec,
                                             entry_of<&py_markdown_from_bytes_batch>()};
const ModuleFunction kExtractSheetNames{kSheetNamesSpec, entry_of<&py_extract_sheet_names>()};

}  // namespace tarnwick::bindings
