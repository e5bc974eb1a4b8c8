// The call frame shared by every module function: argument readers that check
// types with the module's error texts, owned copies of the inputs, running a
// worker with the interpreter lock released, mapping worker errors and C++
// faults to Python exceptions, and building the results.
//
// Every reader returns false with a Python exception set when it fails. A
// TypeError raised while reading a parameter carries the "argument '<name>': "
// prefix; other errors (OverflowError, UnicodeEncodeError) pass unchanged.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "core/thread_pool.hpp"

namespace tarnwick::bindings {

// An owned byte buffer: the call's copy of an input, or a worker's output.
using Bytes = std::vector<std::byte>;

// What a worker returns: its value or an error text that becomes ValueError.
template <class T>
using WorkerResult = Result<T, std::string>;

// ---- argument readers (interpreter lock held) ----

// `bytes` or an instance of a subclass; the view borrows the object's buffer.
[[nodiscard]] bool arg_bytes(PyObject* obj, const char* param, std::span<const std::byte>& out);

// `str`, as a view of its UTF-8 form (owned by the str object).
[[nodiscard]] bool arg_str(PyObject* obj, const char* param, std::string_view& out);

// `str`, or absent / None, which give nullopt.
[[nodiscard]] bool arg_optional_str(PyObject* obj, const char* param,
                                    std::optional<std::string_view>& out);

// `bool` (or a NumPy boolean); absent gives `dflt`. None is a type error.
[[nodiscard]] bool arg_bool(PyObject* obj, const char* param, bool dflt, bool& out);

// An integer (directly or through __index__) as unsigned 64-bit; absent or None
// give nullopt. A negative or too large value raises the interpreter's OverflowError.
[[nodiscard]] bool arg_optional_u64(PyObject* obj, const char* param,
                                    std::optional<std::uint64_t>& out);

// The `contents` argument of the batch functions: a sequence (not a str) whose
// items are bytes, bytearray, or sequences of integers 0..255; each item copied.
[[nodiscard]] bool extract_contents(PyObject* obj, const char* param, std::vector<Bytes>& out);

// Unprefixed conversion of a value to bool: True/False, or a NumPy boolean
// through its __bool__. Used by the argument reader and the keyword settings.
[[nodiscard]] bool convert_bool(PyObject* value, bool& out);

// Raises TypeError "'<type>' object cannot be cast as '<expected>'" (no prefix).
void raise_cannot_cast(PyObject* value, const char* expected);

// If the pending exception is exactly TypeError, replaces it with
// TypeError "argument '<param>': <message>" that keeps its __cause__.
void prefix_type_error(const char* param);

// ---- copies ----

inline Bytes copy_bytes(std::span<const std::byte> view) { return Bytes(view.begin(), view.end()); }
inline std::string copy_str(std::string_view view) { return std::string(view); }
inline std::optional<std::string> copy_str(std::optional<std::string_view> view) {
  if (!view) return std::nullopt;
  return std::string(*view);
}
inline std::span<const std::byte> as_span(const Bytes& b) { return {b.data(), b.size()}; }

// ---- errors ----

// Sets ValueError whose single argument is exactly `message`.
void value_error_from(std::string_view message);

// Raises the module's panic exception (derived from BaseException) after writing
// the fault report to stderr. `message` may be empty.
void raise_panic(std::string_view message);

// Turns a C++ exception that escaped a worker into a Python exception:
// std::bad_alloc becomes MemoryError, anything else the panic exception.
void raise_fault(std::exception_ptr fault);

// The stand-in error of a function whose worker is not built yet.
template <class T>
WorkerResult<T> not_implemented(std::string_view name) {
  return unexpected(std::string("not implemented: ") + std::string(name));
}

// ---- running the worker ----

template <class R>
struct WorkerValue;
template <class T>
struct WorkerValue<Result<T, std::string>> {
  using type = T;
};

// With the interpreter lock held, after a worker ran: its value, or nullopt
// with a Python exception set. A C++ fault becomes MemoryError or the panic
// exception; else an exception `raised` meanwhile (by a signal handler, owned
// here) is set, or ValueError for the worker's error text. A fault keeps
// `raised` as its context.
template <class R>
auto finish_worker(std::optional<R>& result, std::exception_ptr fault, PyObject* raised)
    -> std::optional<typename WorkerValue<R>::type> {
  if (fault) {
    raise_fault(fault);
    if (raised != nullptr) {
      PyObject* exc = PyErr_GetRaisedException();
      if (exc != nullptr) {
        PyException_SetContext(exc, raised);  // steals `raised`
        PyErr_SetRaisedException(exc);
      } else {
        Py_DECREF(raised);
      }
    }
    return std::nullopt;
  }
  if (raised != nullptr) {
    PyErr_SetRaisedException(raised);
    return std::nullopt;
  }
  if (!result->has_value()) {
    value_error_from(result->error());
    return std::nullopt;
  }
  return std::move(*result).value();
}

// Releases the interpreter lock, runs `work` (which returns WorkerResult<T>)
// on this thread, takes the lock back. Returns the value, or nullopt with a
// Python exception set: ValueError for an error text, MemoryError or the panic
// exception for a C++ exception that escaped the worker.
template <class F>
auto without_gil(F&& work)
    -> std::optional<typename WorkerValue<std::invoke_result_t<F&>>::type> {
  using R = std::invoke_result_t<F&>;
  std::optional<R> result;
  std::exception_ptr fault;
  PyThreadState* state = PyEval_SaveThread();
  {
    core::RunningConversion running;
    try {
      result.emplace(work());
    } catch (...) {
      fault = std::current_exception();
    }
  }
  PyEval_RestoreThread(state);
  return finish_worker(result, fault, nullptr);
}

// Whether the calling thread is the interpreter's main thread: the one that
// runs signal handlers, and the one not ended when it takes the lock back
// while the interpreter shuts down (which would tear through a running pool).
bool on_main_thread();

// The poll of an interruptible batch: takes the interpreter lock back for a
// moment (`state` is the calling thread's saved state, renewed) and runs the
// interpreter's signal handlers. An exception one of them raises
// (KeyboardInterrupt on Ctrl-C) is moved into `raised` and stops the batch.
bool poll_signals(PyThreadState*& state, PyObject*& raised);

// without_gil for the batch functions: `work` receives the Interruption to
// hand to its pool (null off the main thread), so that Ctrl-C is seen while
// the batch runs. After an interruption the batch's own result is dropped and
// the exception of the signal handler is raised; a C++ fault still wins, with
// that exception as its context.
template <class F>
auto without_gil_interruptible(F&& work) -> std::optional<
    typename WorkerValue<std::invoke_result_t<F&, const core::Interruption*>>::type> {
  using R = std::invoke_result_t<F&, const core::Interruption*>;
  std::optional<R> result;
  std::exception_ptr fault;
  PyObject* raised = nullptr;
  const bool main_thread = on_main_thread();
  PyThreadState* state = PyEval_SaveThread();
  const core::Interruption interruption{[&] { return poll_signals(state, raised); }};
  {
    core::RunningConversion running;
    try {
      result.emplace(work(main_thread ? &interruption : nullptr));
    } catch (...) {
      fault = std::current_exception();
    }
  }
  PyEval_RestoreThread(state);
  return finish_worker(result, fault, raised);
}

// Runs `work` (which returns WorkerResult<T>) with the interpreter lock held,
// for the steps that must happen before the release (format choice of the IR
// functions). Errors are mapped as in without_gil.
template <class F>
auto with_gil(F&& work) -> std::optional<typename WorkerValue<std::invoke_result_t<F&>>::type> {
  using R = std::invoke_result_t<F&>;
  std::optional<R> result;
  std::exception_ptr fault;
  try {
    result.emplace(work());
  } catch (...) {
    fault = std::current_exception();
  }
  return finish_worker(result, fault, nullptr);
}

// ---- results (interpreter lock held; nullptr passes an error through) ----

PyObject* to_py_str(std::string_view text);
PyObject* to_py_bytes(std::span<const std::byte> bytes);
PyObject* to_py_str_list(const std::vector<std::string>& items);
PyObject* to_py_bytes_list(const std::vector<Bytes>& items);

// The str of a text that `produce` hands to its argument in pieces while it
// runs without the interpreter lock: each piece is decoded and appended to
// the str with the lock taken for that moment only, so that a result of
// hundreds of megabytes is never held whole as UTF-8 beside its str. Pieces
// are valid UTF-8 that end on character boundaries. `produce` returns a
// WorkerResult, whose error becomes ValueError as in without_gil.
using TextPiece = std::function<void(std::string_view)>;
PyObject* str_from_pieces(const std::function<WorkerResult<bool>(const TextPiece&)>& produce);

inline PyObject* return_str(const std::optional<std::string>& r) {
  return r ? to_py_str(*r) : nullptr;
}
inline PyObject* return_bytes(const std::optional<Bytes>& r) {
  return r ? to_py_bytes(as_span(*r)) : nullptr;
}
inline PyObject* return_str_list(const std::optional<std::vector<std::string>>& r) {
  return r ? to_py_str_list(*r) : nullptr;
}
inline PyObject* return_bytes_list(const std::optional<std::vector<Bytes>>& r) {
  return r ? to_py_bytes_list(*r) : nullptr;
}

}  // namespace tarnwick::bindings
