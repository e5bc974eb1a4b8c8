/*
 * Turns Python arguments into C++ views or copies, and turns worker results, error texts and C++
 * faults back into Python objects or exceptions. The readers first raise a plain error, which
 * prefix_type_error then rewrites to name the parameter. Code here that touches Python objects
 * needs the interpreter lock: most functions expect the caller to hold it, while poll_signals and
 * the piece callback of str_from_pieces take it themselves for a moment. Views from arg_bytes and
 * arg_str borrow from the Python object, whereas extract_contents copies.
 */
#include "call.hpp"

#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>
#include <thread>

namespace tarnwick::bindings {
namespace {

// Message of the TypeError for a `str` given where documents or bytes are expected.
constexpr const char* kStrRefused = "a 'str' is not accepted as a sequence of bytes";

// Compares for the exact type; an instance of a subclass does not match.
bool type_is(PyObject* value, PyObject* type) {
  return Py_TYPE(value) == reinterpret_cast<PyTypeObject*>(type);
}

// True when `type` is NumPy's boolean scalar type ("numpy.bool_" or "numpy.bool").
bool is_numpy_bool_type(PyTypeObject* type) {
  PyObject* module = PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__module__");
  // A failed lookup only means "not NumPy". The error is cleared so that the caller can raise its
  // own.
  if (module == nullptr) {
    PyErr_Clear();
    return false;
  }
  const bool in_numpy =
      PyUnicode_Check(module) && PyUnicode_CompareWithASCIIString(module, "numpy") == 0;
  Py_DECREF(module);
  if (!in_numpy) return false;
  PyObject* name = PyType_GetName(type);
  if (name == nullptr) {
    PyErr_Clear();
    return false;
  }
  const bool is_bool = PyUnicode_CompareWithASCIIString(name, "bool_") == 0 ||
                       PyUnicode_CompareWithASCIIString(name, "bool") == 0;
  Py_DECREF(name);
  return is_bool;
}

// Appends one item of `contents` to `out`; false with an unprefixed error set.
bool read_contents_item(PyObject* item, std::vector<Bytes>& out) {
  // bytes and bytearray are sequences too, so they are tested first and copied in one go instead
  // of element by element.
  if (PyBytes_Check(item)) {
    const char* data = PyBytes_AsString(item);
    const Py_ssize_t size = PyBytes_Size(item);
    if (data == nullptr || size < 0) return false;
    const auto* p = reinterpret_cast<const std::byte*>(data);
    out.emplace_back(p, p + size);
    return true;
  }
  if (PyByteArray_Check(item)) {
    const char* data = PyByteArray_AsString(item);
    const Py_ssize_t size = PyByteArray_Size(item);
    if (data == nullptr || size < 0) return false;
    const auto* p = reinterpret_cast<const std::byte*>(data);
    out.emplace_back(p, p + size);
    return true;
  }
  // A str also passes PySequence_Check, so it has to be refused before that test.
  if (PyUnicode_Check(item)) {
    PyErr_SetString(PyExc_TypeError, kStrRefused);
    return false;
  }
  if (!PySequence_Check(item)) {
    raise_cannot_cast(item, "Sequence");
    return false;
  }
  Bytes bytes;
  // The length is only a reservation hint. An object that cannot report one is still read, since
  // the iterator decides how many elements there are.
  const Py_ssize_t hint = PySequence_Size(item);
  if (hint < 0) {
    PyErr_Clear();
  } else {
    bytes.reserve(static_cast<std::size_t>(hint));
  }
  PyObject* iter = PyObject_GetIter(item);
  if (iter == nullptr) return false;
  while (PyObject* element = PyIter_Next(iter)) {
    const long value = PyLong_AsLong(element);
    Py_DECREF(element);
    // PyLong_AsLong returns -1 both for an error and for a real -1. Without a pending error the
    // value goes on to the range check, so -1 gives the OverflowError just as 256 does.
    if (value == -1 && PyErr_Occurred()) {
      Py_DECREF(iter);
      return false;
    }
    if (value < 0 || value > 255) {
      Py_DECREF(iter);
      PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
      return false;
    }
    bytes.push_back(static_cast<std::byte>(value));
  }
  Py_DECREF(iter);
  // PyIter_Next returns nullptr at the end and on failure alike; only the pending exception tells
  // them apart. `out` gets the item after this check, so never a partial one.
  if (PyErr_Occurred()) return false;
  out.push_back(std::move(bytes));
  return true;
}

}  // namespace

void raise_cannot_cast(PyObject* value, const char* expected) {
  PyObject* name = PyType_GetQualName(Py_TYPE(value));
  if (name == nullptr) return;
  PyErr_Format(PyExc_TypeError, "'%U' object cannot be cast as '%s'", name, expected);
  Py_DECREF(name);
}

void prefix_type_error(const char* param) {
  // Fetching the exception clears it and hands over its reference, so each path below must either
  // set it again or release it.
  PyObject* exc = PyErr_GetRaisedException();
  if (exc == nullptr) return;
  // Subclasses of TypeError and other types, such as OverflowError, go back unchanged.
  if (!type_is(exc, PyExc_TypeError)) {
    PyErr_SetRaisedException(exc);
    return;
  }
  PyObject* text = PyObject_Str(exc);
  // If building the new message fails, the error from that step stays pending in place of the
  // original.
  if (text == nullptr) {
    Py_DECREF(exc);
    return;
  }
  PyObject* message = PyUnicode_FromFormat("argument '%s': %U", param, text);
  Py_DECREF(text);
  if (message == nullptr) {
    Py_DECREF(exc);
    return;
  }
  PyObject* replacement = PyObject_CallFunctionObjArgs(PyExc_TypeError, message, nullptr);
  Py_DECREF(message);
  if (replacement == nullptr) {
    Py_DECREF(exc);
    return;
  }
  // PyException_GetCause returns a new reference and PyException_SetCause steals it, so `cause`
  // needs no release here.
  if (PyObject* cause = PyException_GetCause(exc)) PyException_SetCause(replacement, cause);
  Py_DECREF(exc);
  PyErr_SetRaisedException(replacement);
}

bool arg_bytes(PyObject* obj, const char* param, std::span<const std::byte>& out) {
  if (!PyBytes_Check(obj)) {
    raise_cannot_cast(obj, "bytes");
    prefix_type_error(param);
    return false;
  }
  const char* data = PyBytes_AsString(obj);
  const Py_ssize_t size = PyBytes_Size(obj);
  if (data == nullptr || size < 0) return false;
  out = {reinterpret_cast<const std::byte*>(data), static_cast<std::size_t>(size)};
  return true;
}

bool arg_str(PyObject* obj, const char* param, std::string_view& out) {
  if (!PyUnicode_Check(obj)) {
    raise_cannot_cast(obj, "str");
    prefix_type_error(param);
    return false;
  }
  Py_ssize_t size = 0;
  // The UTF-8 form is cached inside the str object, which keeps the view valid as long as `obj`
  // lives. A lone surrogate cannot be encoded and raises UnicodeEncodeError, which the prefixing
  // leaves alone.
  const char* data = PyUnicode_AsUTF8AndSize(obj, &size);
  if (data == nullptr) {
    prefix_type_error(param);
    return false;
  }
  out = {data, static_cast<std::size_t>(size)};
  return true;
}

bool arg_optional_str(PyObject* obj, const char* param, std::optional<std::string_view>& out) {
  if (obj == nullptr || obj == Py_None) {
    out.reset();
    return true;
  }
  std::string_view view;
  if (!arg_str(obj, param, view)) return false;
  out = view;
  return true;
}

bool convert_bool(PyObject* value, bool& out) {
  // True and False are singletons, so identity is enough. Integers such as 1 are refused further
  // down rather than tested for truth.
  if (value == Py_True || value == Py_False) {
    out = value == Py_True;
    return true;
  }
  PyTypeObject* type = Py_TYPE(value);
  if (!is_numpy_bool_type(type)) {
    raise_cannot_cast(value, "bool");
    return false;
  }
  // The method is looked up on the type, not the instance, so `value` is passed explicitly as
  // self.
  PyObject* method = PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__bool__");
  if (method == nullptr) {
    // Only a missing attribute gets the message below; another error from the lookup is passed on.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
    PyErr_Clear();
    PyObject* name = PyType_GetQualName(type);
    if (name == nullptr) return false;
    PyErr_Format(PyExc_TypeError, "object of type '%U' does not define a '__bool__' conversion",
                 name);
    Py_DECREF(name);
    return false;
  }
  PyObject* result = PyObject_CallFunctionObjArgs(method, value, nullptr);
  Py_DECREF(method);
  if (result == nullptr) return false;
  // The name in this error is that of the type `__bool__` returned, not of the argument.
  if (result != Py_True && result != Py_False) {
    raise_cannot_cast(result, "bool");
    Py_DECREF(result);
    return false;
  }
  out = result == Py_True;
  Py_DECREF(result);
  return true;
}

bool arg_bool(PyObject* obj, const char* param, bool dflt, bool& out) {
  // Only an absent argument takes the default. None goes through convert_bool and is refused.
  if (obj == nullptr) {
    out = dflt;
    return true;
  }
  if (!convert_bool(obj, out)) {
    prefix_type_error(param);
    return false;
  }
  return true;
}

bool arg_optional_u64(PyObject* obj, const char* param, std::optional<std::uint64_t>& out) {
  if (obj == nullptr || obj == Py_None) {
    out.reset();
    return true;
  }
  // Accepts integers and objects with `__index__`; a float such as 3.0 raises TypeError.
  PyObject* index = PyNumber_Index(obj);
  if (index == nullptr) {
    prefix_type_error(param);
    return false;
  }
  const unsigned long long value = PyLong_AsUnsignedLongLong(index);
  Py_DECREF(index);
  // The error marker is also the largest valid value, so 18446744073709551615 is accepted when no
  // exception is pending.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    prefix_type_error(param);
    return false;
  }
  out = static_cast<std::uint64_t>(value);
  return true;
}

// On failure `out` is left empty. A non-empty bytes object passes as a sequence here, but its
// items are integers, so b"ab" fails in read_contents_item with "'int' object cannot be cast as
// 'Sequence'".
bool extract_contents(PyObject* obj, const char* param, std::vector<Bytes>& out) {
  out.clear();
  if (PyUnicode_Check(obj)) {
    PyErr_SetString(PyExc_TypeError, kStrRefused);
    prefix_type_error(param);
    return false;
  }
  if (!PySequence_Check(obj)) {
    raise_cannot_cast(obj, "Sequence");
    prefix_type_error(param);
    return false;
  }
  const Py_ssize_t hint = PySequence_Size(obj);
  if (hint < 0) {
    PyErr_Clear();
  } else {
    out.reserve(static_cast<std::size_t>(hint));
  }
  PyObject* iter = PyObject_GetIter(obj);
  if (iter == nullptr) {
    prefix_type_error(param);
    return false;
  }
  bool ok = true;
  while (PyObject* item = PyIter_Next(iter)) {
    ok = read_contents_item(item, out);
    Py_DECREF(item);
    if (!ok) break;
  }
  Py_DECREF(iter);
  // The loop also ends when the iterator itself raised; without this test a shortened list would
  // pass as complete.
  if (ok && PyErr_Occurred()) ok = false;
  if (!ok) {
    out.clear();
    prefix_type_error(param);
  }
  return ok;
}

bool on_main_thread() {
  // Each step runs only if the one before gave an object, so the first failure leaves its
  // exception pending for the check below.
  PyObject* threading = PyImport_ImportModule("threading");
  PyObject* main = threading != nullptr ? PyObject_CallMethod(threading, "main_thread", nullptr)
                                        : nullptr;
  PyObject* ident = main != nullptr ? PyObject_GetAttrString(main, "ident") : nullptr;
  const unsigned long id = ident != nullptr ? PyLong_AsUnsignedLong(ident) : 0;
  Py_XDECREF(ident);
  Py_XDECREF(main);
  Py_XDECREF(threading);
  // Not knowing means not polling: the batch then runs as it always did.
  if (PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  return id == PyThread_get_thread_ident();
}

// Called with the lock released, and returns with it released again. `state` must be replaced
// because the later PyEval_RestoreThread needs the newest saved state.
bool poll_signals(PyThreadState*& state, PyObject*& raised) {
  PyEval_RestoreThread(state);
  // Moving the exception out clears it from the thread, so nothing is pending while the batch
  // winds down; finish_worker sets it again.
  if (PyErr_CheckSignals() < 0) raised = PyErr_GetRaisedException();
  state = PyEval_SaveThread();
  return raised != nullptr;
}

void value_error_from(std::string_view message) {
  // With "replace", invalid UTF-8 in the message becomes replacement characters instead of a
  // decode error that would hide it.
  PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                        "replace");
  if (text == nullptr) return;
  PyErr_SetObject(PyExc_ValueError, text);
  Py_DECREF(text);
}

namespace {

// The panic exception type, created on first use (the interpreter lock
// serialises the creation).
PyObject* panic_type() {
  // The static keeps one reference for the life of the process. If creation fails it stays
  // nullptr, and the next call tries again.
  static PyObject* type = nullptr;
  if (type == nullptr) {
    type = PyErr_NewException("_tarnwick.PanicException", PyExc_BaseException, nullptr);
  }
  return type;
}

constexpr std::string_view kDefaultPanicText = "internal fault in _tarnwick";

}  // namespace

void raise_panic(std::string_view message) {
  if (message.empty()) message = kDefaultPanicText;
  std::ostringstream report;
  report << "_tarnwick: thread " << std::this_thread::get_id() << " panicked: " << message << '\n';
  const std::string text = report.str();
  // The report is written before any Python object is created, so it appears even if raising the
  // exception then fails.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  PyObject* type = panic_type();
  if (type == nullptr) return;
  PyObject* value =
      PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
  if (value == nullptr) return;
  PyErr_SetObject(type, value);
  Py_DECREF(value);
}

void raise_fault(std::exception_ptr fault) {
  try {
    // Rethrowing lets the catch clauses sort the fault by type. std::bad_alloc derives from
    // std::exception and so must be caught first.
    std::rethrow_exception(fault);
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    raise_panic(e.what());
  } catch (...) {
    raise_panic({});
  }
}

PyObject* to_py_str(std::string_view text) {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* str_from_pieces(const std::function<WorkerResult<bool>(const TextPiece&)>& produce) {
  PyObject* str = nullptr;
  bool failed = false;
  const TextPiece piece = [&](std::string_view text) {
    const PyGILState_STATE held = PyGILState_Ensure();
    // `piece` returns nothing, so it cannot tell `produce` to stop; after a failure the remaining
    // pieces are ignored.
    if (!failed) {
      PyObject* part = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                            nullptr);
      if (part == nullptr) {
        failed = true;
      } else if (str == nullptr) {
        str = part;
      } else {
        // Grows `str` in place while nothing else holds it.
        PyUnicode_Append(&str, part);
        Py_DECREF(part);
        // When appending fails, PyUnicode_Append releases the old str and sets `str` to nullptr.
        failed = str == nullptr;
      }
    }
    PyGILState_Release(held);
  };
  const auto done = without_gil([&] { return produce(piece); });
  // Both tests are needed: `produce` can finish normally although a piece failed to decode. The
  // str built so far is released either way.
  if (!done || failed) {
    Py_XDECREF(str);
    return nullptr;
  }
  // Without any piece the result is an empty str, since nullptr would signal an exception that was
  // never set.
  return str != nullptr ? str : PyUnicode_FromStringAndSize("", 0);
}

PyObject* to_py_bytes(std::span<const std::byte> bytes) {
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<Py_ssize_t>(bytes.size()));
}

namespace {
template <class Item, class Convert>
PyObject* to_py_list(const std::vector<Item>& items, Convert convert) {
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(items.size()));
  if (list == nullptr) return nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    PyObject* item = convert(items[i]);
    if (item == nullptr) {
      // Releasing the list also releases the items stored so far; slots not yet filled are
      // nullptr, which the list's cleanup tolerates.
      Py_DECREF(list);
      return nullptr;
    }
    // PyList_SetItem steals the reference to `item`, so it is not released here.
    PyList_SetItem(list, static_cast<Py_ssize_t>(i), item);
  }
  return list;
}
}  // namespace

PyObject* to_py_str_list(const std::vector<std::string>& items) {
  return to_py_list(items, [](const std::string& s) { return to_py_str(s); });
}

PyObject* to_py_bytes_list(const std::vector<Bytes>& items) {
  return to_py_list(items, [](const Bytes& b) { return to_py_bytes(as_span(b)); });
}

}  // namespace tarnwick::bindings
