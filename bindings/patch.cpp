// The patch functions: text edits in DOCX, PPTX and XLSX packages under a JSON
// request, for one document or a batch, with or without a report, and the raw
// part edits of apply_ooxml_patch_json.
#include "call.hpp"
#include "functions.hpp"
#include "patch/batch.hpp"
#include "patch/drivers.hpp"
#include "patch/request.hpp"
#include "patch/xlsx.hpp"

namespace tarnwick::bindings {
namespace {

// The one value that tells the entries apart: with_request picks the JSON reader from it, and the
// type of the decoded request then picks the drive overload.
enum class PatchTarget { Docx, Pptx, Xlsx };

// ---- workers ----

Bytes to_bytes(const std::string& s) {
  const auto* p = reinterpret_cast<const std::byte*>(s.data());
  return Bytes(p, p + s.size());
}

// Used for every request that fails to decode, except in the single-document report worker, which
// returns the bare text.
std::string json_error(const patch::JsonError& e) { return "json error: " + e.display(); }

// Raw part edits have a request format of their own that depends on no PatchTarget, so this worker
// decodes it directly instead of going through with_request. Only decoding errors carry the "json
// error: " prefix; an error from applying the edits is shown as its own text.
WorkerResult<Bytes> apply_ooxml_patch_worker(std::span<const std::byte> content,
                                             std::string_view request) {
  auto parsed = patch::parse_ooxml_patch_request(request);
  if (!parsed) return unexpected(json_error(parsed.error()));
  auto out = patch::apply_ooxml_patch(content, *parsed);
  if (!out) return unexpected(out.error().display());
  return to_bytes(*out);
}

// Decodes the request of `target` and hands it to `run`; a decoding error is
// returned as the JSON reader's text, framed by "json error: " when `framed`.
template <class Out, class Run>
WorkerResult<Out> with_request(PatchTarget target, std::string_view text, bool framed, Run&& run) {
  // The return type is spelled out so that both branches become a WorkerResult<Out>. For a reader
  // text "X", the caller gets "json error: X" when framed and "X" otherwise.
  auto fail = [&](const patch::JsonError& e) -> WorkerResult<Out> {
    return unexpected(framed ? json_error(e) : e.display());
  };
  // Each case decodes into a different type, so `run` must be callable with all three and return
  // WorkerResult<Out> for each; the workers pass generic lambdas. Exactly one case runs, hence
  // `run` is called at most once, and not at all when decoding fails. The request `r` lives only
  // inside its case, so a result must not refer to it.
  switch (target) {
    case PatchTarget::Docx: {
      auto r = patch::parse_docx_patch(text);
      if (!r) return fail(r.error());
      return run(*r);
    }
    case PatchTarget::Pptx: {
      auto r = patch::parse_pptx_patch(text);
      if (!r) return fail(r.error());
      return run(*r);
    }
    case PatchTarget::Xlsx: {
      auto r = patch::parse_xlsx_patch(text);
      if (!r) return fail(r.error());
      return run(*r);
    }
  }
  // Reached only by a value outside the three enumerators; it gives the function a result on every
  // path.
  return unexpected(std::string("unknown patch target"));
}

// Overload resolution on the request type selects the driver, so the worker lambdas need no second
// switch on the target. A new target needs an enumerator, a case in with_request and an overload
// here.
Result<patch::PatchOutcome, core::PatchError> drive(std::span<const std::byte> content,
                                                    const patch::DocxPatch& r) {
  return patch::patch_docx(content, r);
}
Result<patch::PatchOutcome, core::PatchError> drive(std::span<const std::byte> content,
                                                    const patch::PptxPatch& r) {
  return patch::patch_pptx(content, r);
}
Result<patch::PatchOutcome, core::PatchError> drive(std::span<const std::byte> content,
                                                    const patch::XlsxPatch& r) {
  return patch::patch_xlsx(content, r);
}

// The new package.
WorkerResult<Bytes> patch_worker(PatchTarget target, const char*,
                                 std::span<const std::byte> content, std::string_view request) {
  return with_request<Bytes>(target, request, true, [&](const auto& r) -> WorkerResult<Bytes> {
    auto out = drive(content, r);
    if (!out) return unexpected(out.error().display());
    // Only the package is kept; the rest of the outcome is dropped with `out`.
    return to_bytes(out->content);
  });
}

// The JSON text holding the new package and its report. A request that does
// not decode is reported by the reader's text alone.
WorkerResult<std::string> patch_with_report_worker(PatchTarget target, const char*,
                                                   std::span<const std::byte> content,
                                                   std::string_view request) {
  return with_request<std::string>(
      target, request, false, [&](const auto& r) -> WorkerResult<std::string> {
        auto out = drive(content, r);
        if (!out) return unexpected(out.error().display());
        // The writer gets the whole outcome, not just its content, because the text carries both
        // the package and the report.
        std::string json = patch::write_patch_report_json(*out);
        return json;
      });
}

// The new packages, in input order.
WorkerResult<std::vector<Bytes>> patch_batch_worker(PatchTarget target, const char*,
                                                    std::vector<Bytes> documents,
                                                    std::string_view request,
                                                    std::optional<std::uint64_t> workers,
                                                    const core::Interruption* interruption) {
  return with_request<std::vector<Bytes>>(
      target, request, true, [&](const auto& r) -> WorkerResult<std::vector<Bytes>> {
        // The request is decoded once for the whole batch, so a malformed one fails before a
        // document is handed over. Moving `documents` out of the enclosing scope is sound because
        // with_request calls this lambda at most once; a second call would find the vector
        // emptied.
        auto out = patch::run_patch_batch(std::move(documents), r, workers, interruption);
        // The batch yields a single error or all the outcomes; a partial list is not returned.
        if (!out) return unexpected(out.error().display());
        std::vector<Bytes> packages;
        packages.reserve(out->size());
        for (auto& o : *out) {
          packages.push_back(to_bytes(o.content));
          // Swapping with an empty string gives the buffer back at once, where clear() would keep
          // its capacity. For three packages of 10 MB the loop then holds at most about 40 MB (the
          // three plus one copy); without it, old and new together would reach 60 MB.
          std::string().swap(o.content);
        }
        return packages;
      });
}

// The JSON array of the report objects, in input order.
WorkerResult<std::string> patch_batch_with_report_worker(PatchTarget target, const char*,
                                                         std::vector<Bytes> documents,
                                                         std::string_view request,
                                                         std::optional<std::uint64_t> workers,
                                                         const core::Interruption* interruption) {
  // Unlike the single-document report worker, this one asks for the "json error: " prefix.
  return with_request<std::string>(
      target, request, true, [&](const auto& r) -> WorkerResult<std::string> {
        auto out = patch::run_patch_batch(std::move(documents), r, workers, interruption);
        if (!out) return unexpected(out.error().display());
        // All outcomes go to the writer in one call, so the result is one text for the batch and
        // not a list of texts.
        std::string json = patch::write_patch_reports_json(*out);
        return json;
      });
}

// ---- entries ----

// (content, patch_json), both required.
template <class Convert>
PyObject* single(const FunctionSpec& spec, PyObject* const* args, Py_ssize_t nargs,
                 PyObject* kwnames, Convert run) {
  BoundArgs a;
  // A null return tells the interpreter that an exception is set, so each failed step here leaves
  // at once, before anything is copied.
  if (!bind_fast(spec, args, nargs, kwnames, a)) return nullptr;
  std::span<const std::byte> content;
  std::string_view patch_json;
  if (!arg_bytes(a[0], "content", content) || !arg_str(a[1], "patch_json", patch_json)) {
    return nullptr;
  }
  // Both views refer to memory of the caller's Python objects. They are copied with the lock held
  // because `run` releases it, after which other threads may run Python code.
  Bytes copy = copy_bytes(content);
  std::string request = copy_str(patch_json);
  // `run` receives views of these two locals, so it must be done with them when it returns. It is
  // entered with the lock held, releases it around the worker, and builds the Python result after
  // the lock is taken back.
  return run(as_span(copy), std::string_view(request));
}

// (contents, patch_json, workers=None).
template <class Convert>
PyObject* batch(const FunctionSpec& spec, PyObject* const* args, Py_ssize_t nargs,
                PyObject* kwnames, Convert run) {
  BoundArgs a;
  if (!bind_fast(spec, args, nargs, kwnames, a)) return nullptr;
  // extract_contents fills buffers that this function owns, so the documents need no further copy
  // here; only the request text does.
  std::vector<Bytes> documents;
  std::string_view patch_json;
  std::optional<std::uint64_t> workers;
  if (!extract_contents(a[0], "contents", documents) ||
      !arg_str(a[1], "patch_json", patch_json) || !arg_optional_u64(a[2], "workers", workers)) {
    return nullptr;
  }
  std::string request = copy_str(patch_json);
  // Ownership of the documents passes to `run`, while the request stays here and is lent as a
  // view. `workers` is handed on as read: no thread count is chosen at this level.
  return run(std::move(documents), std::string_view(request), workers);
}

// The function name is written once and turned into a string for both the name and the signature
// line, so they cannot drift apart: _patch_docx_json gives the doc "_patch_docx_json(content,
// patch_json)" followed by the "--" marker, from which CPython builds __text_signature__. The two
// numbers are the parameter count and how many of them are required.
#define TW_SINGLE_SPEC(fn) \
  FunctionSpec { #fn, #fn "(content, patch_json)\n--\n\n", {"content", "patch_json"}, 2, 2, CallKind::Fast }
// Three parameters of which two are required: `workers` may be left out.
#define TW_BATCH_SPEC(fn)                                                                    \
  FunctionSpec {                                                                             \
    #fn, #fn "(contents, patch_json, workers=None)\n--\n\n", {"contents", "patch_json", "workers"}, \
        3, 2, CallKind::Fast                                                                 \
  }

constexpr FunctionSpec kApplySpec = TW_SINGLE_SPEC(apply_ooxml_patch_json);
// The specs from here on also serve as template arguments by reference below, which requires
// objects with static storage duration; a local or temporary spec would not compile there.
constexpr FunctionSpec kDocxSpec = TW_SINGLE_SPEC(_patch_docx_json);
constexpr FunctionSpec kPptxSpec = TW_SINGLE_SPEC(_patch_pptx_json);
constexpr FunctionSpec kXlsxSpec = TW_SINGLE_SPEC(_patch_xlsx_json);
constexpr FunctionSpec kDocxReportSpec = TW_SINGLE_SPEC(_patch_docx_json_with_report);
constexpr FunctionSpec kPptxReportSpec = TW_SINGLE_SPEC(_patch_pptx_json_with_report);
constexpr FunctionSpec kXlsxReportSpec = TW_SINGLE_SPEC(_patch_xlsx_json_with_report);
constexpr FunctionSpec kDocxBatchSpec = TW_BATCH_SPEC(_patch_docx_batch_json);
constexpr FunctionSpec kPptxBatchSpec = TW_BATCH_SPEC(_patch_pptx_batch_json);
constexpr FunctionSpec kXlsxBatchSpec = TW_BATCH_SPEC(_patch_xlsx_batch_json);
constexpr FunctionSpec kDocxBatchReportSpec = TW_BATCH_SPEC(_patch_docx_batch_json_with_report);
constexpr FunctionSpec kPptxBatchReportSpec = TW_BATCH_SPEC(_patch_pptx_batch_json_with_report);
constexpr FunctionSpec kXlsxBatchReportSpec = TW_BATCH_SPEC(_patch_xlsx_batch_json_with_report);

#undef TW_SINGLE_SPEC
#undef TW_BATCH_SPEC

PyObject* py_apply_ooxml_patch_json(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
  // There is one worker and one spec for raw part edits, so this entry is a plain function and not
  // a template like the others.
  return single(kApplySpec, args, nargs, kwnames,
                [](std::span<const std::byte> content, std::string_view request) {
                  return return_bytes(
                      without_gil([&] { return apply_ooxml_patch_worker(content, request); }));
                });
}

// One entry per target and result shape; the spec supplies the name.
template <const FunctionSpec& Spec, PatchTarget Target>
PyObject* py_patch(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  // Spec and Target are template parameters, so the lambda can use them without capturing
  // anything.
  return single(Spec, args, nargs, kwnames,
                [](std::span<const std::byte> content, std::string_view request) {
                  return return_bytes(without_gil(
                      [&] { return patch_worker(Target, Spec.name, content, request); }));
                });
}

template <const FunctionSpec& Spec, PatchTarget Target>
PyObject* py_patch_with_report(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
  return single(Spec, args, nargs, kwnames,
                [](std::span<const std::byte> content, std::string_view request) {
                  // The result is JSON text, so it becomes a str, where the entry without a report
                  // returns bytes.
                  return return_str(without_gil([&] {
                    return patch_with_report_worker(Target, Spec.name, content, request);
                  }));
                });
}

template <const FunctionSpec& Spec, PatchTarget Target>
PyObject* py_patch_batch(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return batch(Spec, args, nargs, kwnames,
               [](std::vector<Bytes> documents, std::string_view request,
                  std::optional<std::uint64_t> workers) {
                 // The interruptible form hands the worker an Interruption, which goes on to
                 // run_patch_batch so that a long batch can be stopped early. The single-document
                 // entries use the plain without_gil.
                 return return_bytes_list(
                     without_gil_interruptible([&](const core::Interruption* interruption) {
                       // `documents` is the lambda's own by-value parameter, captured by reference
                       // and moved on from here, so this callable is good for one call only.
                       return patch_batch_worker(Target, Spec.name, std::move(documents),
                                                 request, workers, interruption);
                     }));
               });
}

template <const FunctionSpec& Spec, PatchTarget Target>
PyObject* py_patch_batch_with_report(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
  return batch(Spec, args, nargs, kwnames,
               [](std::vector<Bytes> documents, std::string_view request,
                  std::optional<std::uint64_t> workers) {
                 // The whole batch comes back as one str holding a JSON array, not as a Python
                 // list.
                 return return_str(
                     without_gil_interruptible([&](const core::Interruption* interruption) {
                       return patch_batch_with_report_worker(Target, Spec.name,
                                                             std::move(documents), request,
                                                             workers, interruption);
                     }));
               });
}

}  // namespace

const ModuleFunction kApplyOoxmlPatchJson{kApplySpec, entry_of<&py_apply_ooxml_patch_json>()};
// The spec appears twice in each record: the first copy gives the registered name, flags and doc,
// the template argument binds the call's arguments. Both must be the same spec, and the target
// must match it; a mix still compiles but would register one name with the behaviour of another.
const ModuleFunction kPatchDocxJson{kDocxSpec,
                                    entry_of<&py_patch<kDocxSpec, PatchTarget::Docx>>()};
const ModuleFunction kPatchPptxJson{kPptxSpec,
                                    entry_of<&py_patch<kPptxSpec, PatchTarget::Pptx>>()};
const ModuleFunction kPatchXlsxJson{kXlsxSpec,
                                    entry_of<&py_patch<kXlsxSpec, PatchTarget::Xlsx>>()};
const ModuleFunction kPatchDocxJsonWithReport{
    kDocxReportSpec, entry_of<&py_patch_with_report<kDocxReportSpec, PatchTarget::Docx>>()};
const ModuleFunction kPatchPptxJsonWithReport{
    kPptxReportSpec, entry_of<&py_patch_with_report<kPptxReportSpec, PatchTarget::Pptx>>()};
const ModuleFunction kPatchXlsxJsonWithReport{
    kXlsxReportSpec, entry_of<&py_patch_with_report<kXlsxReportSpec, PatchTarget::Xlsx>>()};
// The batch specs must go with the batch templates: py_patch_batch reads a third argument, which
// the two-parameter specs do not declare.
const ModuleFunction kPatchDocxBatchJson{
    kDocxBatchSpec, entry_of<&py_patch_batch<kDocxBatchSpec, PatchTarget::Docx>>()};
const ModuleFunction kPatchPptxBatchJson{
    kPptxBatchSpec, entry_of<&py_patch_batch<kPptxBatchSpec, PatchTarget::Pptx>>()};
const ModuleFunction kPatchXlsxBatchJson{
    kXlsxBatchSpec, entry_of<&py_patch_batch<kXlsxBatchSpec, PatchTarget::Xlsx>>()};
const ModuleFunction kPatchDocxBatchJsonWithReport{
    kDocxBatchReportSpec,
    entry_of<&py_patch_batch_with_report<kDocxBatchReportSpec, PatchTarget::Docx>>()};
const ModuleFunction kPatchPptxBatchJsonWithReport{
    kPptxBatchReportSpec,
    entry_of<&py_patch_batch_with_report<kPptxBatchReportSpec, PatchTarget::Pptx>>()};
// A further function needs, besides its record here, an extern declaration in functions.hpp and a
// slot in kModuleFunctions, whose array size is written out.
const ModuleFunction kPatchXlsxBatchJsonWithReport{
    kXlsxBatchReportSpec,
    entry_of<&py_patch_batch_with_report<kXlsxBatchReportSpec, PatchTarget::Xlsx>>()};

}  // namespace tarnwick::bindings
