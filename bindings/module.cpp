// The extension module _tarnwick: initialisation and the table of its 24
// functions. The module is built once per process and belongs to the first
// interpreter that imports it; other interpreters are refused.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "call.hpp"
#include "functions.hpp"

namespace tarnwick::bindings {
namespace {

// Registration order; also the order of __all__.
const std::array<const ModuleFunction*, 24> kModuleFunctions{
    &kDetectFormat,
    &kInspectPdfJson,
    &kInspectPdfFontsJson,
    &kExtractIrJson,
    &kDoclingFromBytes,
    &kCreateDocumentFromMarkdown,
    &kApplyOoxmlPatchJson,
    &kPatchDocxJson,
    &kPatchPptxJson,
    &kPatchXlsxJson,
    &kPatchDocxJsonWithReport,
    &kPatchPptxJsonWithReport,
    &kPatchXlsxJsonWithReport,
    &kPatchDocxBatchJson,
    &kPatchPptxBatchJson,
    &kPatchXlsxBatchJson,
    &kPatchDocxBatchJsonWithReport,
    &kPatchPptxBatchJsonWithReport,
    &kPatchXlsxBatchJsonWithReport,
    &kMarkdownFromBytes,
    &kMarkdownFromBytesBatch,
    &kExtractSheetNames,
    &kExtractTablesIrJson,
    &kExtractCsvTablesIrJson,
};

// The interpreter keeps pointers to the method records, so they live for the process.
std::array<PyMethodDef, kModuleFunctions.size()> g_method_defs{};

PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT,
    "_tarnwick",
    "",
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

std::atomic<std::int64_t> g_owner_interpreter{-1};
std::mutex g_build_mutex;
PyObject* g_module = nullptr;  // guarded by g_build_mutex

// Appends `name` to the module's __all__, creating the list when it is missing.
bool append_to_all(PyObject* module, PyObject* name) {
  PyObject* all = PyObject_GetAttrString(module, "__all__");
  if (all == nullptr) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
    PyErr_Clear();
    all = PyList_New(0);
    if (all == nullptr) return false;
    if (PyObject_SetAttrString(module, "__all__", all) < 0) {
      Py_DECREF(all);
      return false;
    }
  }
  if (!PyList_Check(all)) {
    PyErr_SetString(PyExc_TypeError, "__all__ must be a list");
    Py_DECREF(all);
    return false;
  }
  const int rc = PyList_Append(all, name);
  Py_DECREF(all);
  if (rc < 0) {
    PyErr_Clear();
    raise_panic("could not append __name__ to __all__");
    return false;
  }
  return true;
}

bool init_module_functions(PyObject* module) {
  PyObject* module_name = PyModule_GetNameObject(module);
  if (module_name == nullptr) return false;
  bool ok = true;
  for (std::size_t i = 0; i < kModuleFunctions.size() && ok; ++i) {
    const ModuleFunction& f = *kModuleFunctions[i];
    PyMethodDef& def = g_method_defs[i];
    def.ml_name = f.spec.name;
    def.ml_meth = f.entry;
    def.ml_flags = f.spec.kind == CallKind::Fast ? (METH_FASTCALL | METH_KEYWORDS)
                                                 : (METH_VARARGS | METH_KEYWORDS);
    def.ml_doc = f.spec.doc;
    PyObject* function = PyCMethod_New(&def, module, module_name, nullptr);
    if (function == nullptr) {
      ok = false;
      break;
    }
    PyObject* name = PyObject_GetAttrString(function, "__name__");
    if (name == nullptr || !PyUnicode_Check(name)) {
      if (name != nullptr) PyErr_SetString(PyExc_TypeError, "__name__ must be a str");
      ok = false;
    } else {
      ok = append_to_all(module, name) && PyObject_SetAttr(module, name, function) == 0;
    }
    Py_XDECREF(name);
    Py_DECREF(function);
  }
  Py_DECREF(module_name);
  return ok;
}

PyObject* init() {
  PyInterpreterState* interpreter = PyInterpreterState_Get();
  const std::int64_t id = PyInterpreterState_GetID(interpreter);
  if (id == -1) {
    if (!PyErr_Occurred()) {
      PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    }
    return nullptr;
  }
  std::int64_t expected = -1;
  if (!g_owner_interpreter.compare_exchange_strong(expected, id) && expected != id) {
    PyErr_SetString(PyExc_ImportError,
                    "_tarnwick is already loaded in another interpreter of this process; "
                    "sub-interpreters are not supported");
    return nullptr;
  }
  // Wait for a builder on another thread without holding the interpreter lock.
  std::unique_lock<std::mutex> lock(g_build_mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    Py_BEGIN_ALLOW_THREADS lock.lock();
    Py_END_ALLOW_THREADS
  }
  if (g_module == nullptr) {
    PyObject* module = PyModule_Create(&g_module_def);
    if (module == nullptr) return nullptr;
    if (!init_module_functions(module)) {
      Py_DECREF(module);
      return nullptr;
    }
    g_module = module;  // kept for the life of the process
  }
  Py_INCREF(g_module);
  return g_module;
}

}  // namespace
}  // namespace tarnwick::bindings

PyMODINIT_FUNC PyInit__tarnwick(void) {
  try {
    return tarnwick::bindings::init();
  } catch (...) {
    tarnwick::bindings::raise_fault(std::current_exception());
    return nullptr;
  }
}
