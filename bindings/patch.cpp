// The patch functions: text edits in DOCX, PPTX and XLSX packages under a JSON
// request, for one document or a batch, with or without a report, and the raw
// part edits of apply_ooxml_patch_json.
#include "call.hpp"
#include "functions.hpp"

namespace tarnwick::bindings {
namespace {

enum class PatchTarget { Docx, Pptx, Xlsx };

// ---- workers ----

WorkerResult<Bytes> apply_ooxml_patch_worker(std::span<const std::byte>, std::string_view) {
  return not_implemented<Bytes>("apply_ooxml_patch_json");
}

// The new package.
WorkerResult<Bytes> patch_worker(PatchTarget, const char* name, std::span<const std::byte>,
                                 std::string_view) {
  return not_implemented<Bytes>(name);
}

// The JSON text holding the new package and its report.
WorkerResult<std::string> patch_with_report_worker(PatchTarget, const char* name,
                                                   std::span<const std::byte>,
                                                   std::string_view) {
  return not_implemented<std::string>(name);
}

// The new packages, in input order.
WorkerResult<std::vector<Bytes>> patch_batch_worker(PatchTarget, const char* name,
                                                    std::vector<Bytes>, std::string_view,
                                                    std::optional<std::uint64_t>) {
  return not_implemented<std::vector<Bytes>>(name);
}

// The JSON array of the report objects, in input order.
WorkerResult<std::string> patch_batch_with_report_worker(PatchTarget, const char* name,
                                                         std::vector<Bytes>, std::string_view,
                                                         std::optional<std::uint64_t>) {
  return not_implemented<std::string>(name);
}

// ---- entries ----

// (content, patch_json), both required.
template <class Convert>
PyObject* single(const FunctionSpec& spec, PyObject* const* args, Py_ssize_t nargs,
                 PyObject* kwnames, Convert run) {
  BoundArgs a;
  if (!bind_fast(spec, args, nargs, kwnames, a)) return nullptr;
  std::span<const std::byte> content;
  std::string_view patch_json;
  if (!arg_bytes(a[0], "content", content) || !arg_str(a[1], "patch_json", patch_json)) {
    return nullptr;
  }
  Bytes copy = copy_bytes(content);
  std::string request = copy_str(patch_json);
  return run(as_span(copy), std::string_view(request));
}

// (contents, patch_json, workers=None).
template <class Convert>
PyObject* batch(const FunctionSpec& spec, PyObject* const* args, Py_ssize_t nargs,
                PyObject* kwnames, Convert run) {
  BoundArgs a;
  if (!bind_fast(spec, args, nargs, kwnames, a)) return nullptr;
  std::vector<Bytes> documents;
  std::string_view patch_json;
  std::optional<std::uint64_t> workers;
  if (!extract_contents(a[0], "contents", documents) ||
      !arg_str(a[1], "patch_json", patch_json) || !arg_optional_u64(a[2], "workers", workers)) {
    return nullptr;
  }
  std::string request = copy_str(patch_json);
  return run(std::move(documents), std::string_view(request), workers);
}

#define TW_SINGLE_SPEC(fn) \
  FunctionSpec { #fn, #fn "(content, patch_json)\n--\n\n", {"content", "patch_json"}, 2, 2, CallKind::Fast }
#define TW_BATCH_SPEC(fn)                                                                    \
  FunctionSpec {                                                                             \
    #fn, #fn "(contents, patch_json, workers=None)\n--\n\n", {"contents", "patch_json", "workers"}, \
        3, 2, CallKind::Fast                                                                 \
  }

constexpr FunctionSpec kApplySpec = TW_SINGLE_SPEC(apply_ooxml_patch_json);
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
  return single(kApplySpec, args, nargs, kwnames,
                [](std::span<const std::byte> content, std::string_view request) {
                  return return_bytes(
                      without_gil([&] { return apply_ooxml_patch_worker(content, request); }));
                });
}

// One entry per target and result shape; the spec supplies the name.
template <const FunctionSpec& Spec, PatchTarget Target>
PyObject* py_patch(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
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
                 return return_bytes_list(without_gil([&] {
                   return patch_batch_worker(Target, Spec.name, std::move(documents), request,
                                             workers);
                 }));
               });
}

template <const FunctionSpec& Spec, PatchTarget Target>
PyObject* py_patch_batch_with_report(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
  return batch(Spec, args, nargs, kwnames,
               [](std::vector<Bytes> documents, std::string_view request,
                  std::optional<std::uint64_t> workers) {
                 return return_str(without_gil([&] {
                   return patch_batch_with_report_worker(Target, Spec.name, std::move(documents),
                                                         request, workers);
                 }));
               });
}

}  // namespace

const ModuleFunction kApplyOoxmlPatchJson{kApplySpec, entry_of(&py_apply_ooxml_patch_json)};
const ModuleFunction kPatchDocxJson{kDocxSpec,
                                    entry_of(&py_patch<kDocxSpec, PatchTarget::Docx>)};
const ModuleFunction kPatchPptxJson{kPptxSpec,
                                    entry_of(&py_patch<kPptxSpec, PatchTarget::Pptx>)};
const ModuleFunction kPatchXlsxJson{kXlsxSpec,
                                    entry_of(&py_patch<kXlsxSpec, PatchTarget::Xlsx>)};
const ModuleFunction kPatchDocxJsonWithReport{
    kDocxReportSpec, entry_of(&py_patch_with_report<kDocxReportSpec, PatchTarget::Docx>)};
const ModuleFunction kPatchPptxJsonWithReport{
    kPptxReportSpec, entry_of(&py_patch_with_report<kPptxReportSpec, PatchTarget::Pptx>)};
const ModuleFunction kPatchXlsxJsonWithReport{
    kXlsxReportSpec, entry_of(&py_patch_with_report<kXlsxReportSpec, PatchTarget::Xlsx>)};
const ModuleFunction kPatchDocxBatchJson{
    kDocxBatchSpec, entry_of(&py_patch_batch<kDocxBatchSpec, PatchTarget::Docx>)};
const ModuleFunction kPatchPptxBatchJson{
    kPptxBatchSpec, entry_of(&py_patch_batch<kPptxBatchSpec, PatchTarget::Pptx>)};
const ModuleFunction kPatchXlsxBatchJson{
    kXlsxBatchSpec, entry_of(&py_patch_batch<kXlsxBatchSpec, PatchTarget::Xlsx>)};
const ModuleFunction kPatchDocxBatchJsonWithReport{
    kDocxBatchReportSpec,
    entry_of(&py_patch_batch_with_report<kDocxBatchReportSpec, PatchTarget::Docx>)};
const ModuleFunction kPatchPptxBatchJsonWithReport{
    kPptxBatchReportSpec,
    entry_of(&py_patch_batch_with_report<kPptxBatchReportSpec, PatchTarget::Pptx>)};
const ModuleFunction kPatchXlsxBatchJsonWithReport{
    kXlsxBatchReportSpec,
    entry_of(&py_patch_batch_with_report<kXlsxBatchReportSpec, PatchTarget::Xlsx>)};

}  // namespace tarnwick::bindings
