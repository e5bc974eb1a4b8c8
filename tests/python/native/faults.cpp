// Test-only extension module _tarnwick_faults: a worker that fails on purpose
// in each way a worker can, run through the module's own call frame, so that
// the tests can check how faults reach Python.
#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <stdexcept>
#include <string>

#include "binder.hpp"
#include "call.hpp"
#include "core/thread_pool.hpp"

namespace tarnwick::bindings {
namespace {

// Set by "unblock"; "block" waits for it, which only works when the
// interpreter lock is released while workers run.
std::atomic<bool> g_unblocked{false};
std::atomic<bool> g_blocking{false};

WorkerResult<std::string> faulty_worker(const std::string& kind) {
  if (kind == "blocking") return std::string(g_blocking ? "yes" : "no");
  if (kind == "block") {
    g_blocking = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!g_unblocked.exchange(false)) {
      if (std::chrono::steady_clock::now() > deadline) {
        g_blocking = false;
        return std::string("timed out");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    g_blocking = false;
    return std::string("unblocked");
  }
  if (kind == "unblock") {
    g_unblocked = true;
    return std::string("ok");
  }
  if (kind == "runtime") throw std::runtime_error("broken invariant: widths disagree");
  if (kind == "bad_alloc") throw std::bad_alloc();
  if (kind == "unknown") throw 42;
  if (kind == "pool") {
    auto r = core::run_ordered<int, std::string>(4, 64, [](std::size_t i) -> Result<int, std::string> {
      if (i == 41) throw std::logic_error("fault on a pool thread");
      return static_cast<int>(i);
    });
    return std::string(r ? "no fault" : "error");
  }
  if (kind == "error") return unexpected(std::string("plain error text"));
  return std::string("ok");
}

constexpr FunctionSpec kSpec{"fault", "fault(kind)\n--\n\n", {"kind"}, 1, 1, CallKind::Fast};

PyObject* py_fault(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  BoundArgs a;
  if (!bind_fast(kSpec, args, nargs, kwnames, a)) return nullptr;
  std::string_view kind;
  if (!arg_str(a[0], "kind", kind)) return nullptr;
  const std::string copy = copy_str(kind);
  return return_str(without_gil([&] { return faulty_worker(copy); }));
}

PyMethodDef g_methods[] = {
    {"fault", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&py_fault)),
     METH_FASTCALL | METH_KEYWORDS, kSpec.doc},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef g_def = {PyModuleDef_HEAD_INIT, "_tarnwick_faults", "", 0, g_methods,
                     nullptr, nullptr, nullptr, nullptr};

}  // namespace
}  // namespace tarnwick::bindings

PyMODINIT_FUNC PyInit__tarnwick_faults(void) {
  return PyModule_Create(&tarnwick::bindings::g_def);
}
