// The module functions, one record each, defined in the group files
// (detect.cpp, convert.cpp, tables.cpp, pdf.cpp, patch.cpp, create.cpp) and
// registered by module.cpp in the order of kModuleFunctions.
#pragma once

#include <exception>

#include "binder.hpp"
#include "call.hpp"

namespace tarnwick::bindings {

// One registered function: its parameter table and its C entry point, a
// vectorcall function (CallKind::Fast) or a tuple/dict function (VarKeywords).
struct ModuleFunction {
  FunctionSpec spec;
  PyCFunction entry;
};

using FastEntry = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
using VarKeywordsEntry = PyObject* (*)(PyObject*, PyObject*, PyObject*);

// The registered entry of F: F behind a guard that turns a C++ exception
// thrown with the lock held (an input copy that exhausts memory, say) into the
// same Python exception as a worker's fault, so none unwinds into the
// interpreter. Written entry_of<&py_name>().
template <FastEntry F>
PyObject* guarded(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  try {
    return F(self, args, nargs, kwnames);
  } catch (...) {
    raise_fault(std::current_exception());
    return nullptr;
  }
}
template <VarKeywordsEntry F>
PyObject* guarded(PyObject* self, PyObject* args, PyObject* kwargs) noexcept {
  try {
    return F(self, args, kwargs);
  } catch (...) {
    raise_fault(std::current_exception());
    return nullptr;
  }
}
template <auto F>
PyCFunction entry_of() {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&guarded<F>));
}

extern const ModuleFunction kDetectFormat;
extern const ModuleFunction kInspectPdfJson;
extern const ModuleFunction kInspectPdfFontsJson;
extern const ModuleFunction kExtractIrJson;
extern const ModuleFunction kDoclingFromBytes;
extern const ModuleFunction kCreateDocumentFromMarkdown;
extern const ModuleFunction kApplyOoxmlPatchJson;
extern const ModuleFunction kPatchDocxJson;
extern const ModuleFunction kPatchPptxJson;
extern const ModuleFunction kPatchXlsxJson;
extern const ModuleFunction kPatchDocxJsonWithReport;
extern const ModuleFunction kPatchPptxJsonWithReport;
extern const ModuleFunction kPatchXlsxJsonWithReport;
extern const ModuleFunction kPatchDocxBatchJson;
extern const ModuleFunction kPatchPptxBatchJson;
extern const ModuleFunction kPatchXlsxBatchJson;
extern const ModuleFunction kPatchDocxBatchJsonWithReport;
extern const ModuleFunction kPatchPptxBatchJsonWithReport;
extern const ModuleFunction kPatchXlsxBatchJsonWithReport;
extern const ModuleFunction kMarkdownFromBytes;
extern const ModuleFunction kMarkdownFromBytesBatch;
extern const ModuleFunction kExtractSheetNames;
extern const ModuleFunction kExtractTablesIrJson;
extern const ModuleFunction kExtractCsvTablesIrJson;

}  // namespace tarnwick::bindings
