/*
 * Sorts the arguments of a Python call into the parameter slots of a BoundArgs, guided by a
 * FunctionSpec, and sets a TypeError when they do not fit. Both binders take the same path: check
 * the count, place positionals by index, place keywords by name, then look for empty required
 * slots. They expect a freshly constructed BoundArgs, because a slot that is already filled counts
 * as given. Slots hold borrowed references, so the caller's arguments must outlive the BoundArgs.
 */
#include "binder.hpp"

#include <string>

namespace tarnwick::bindings {
namespace {

// Index of the parameter named `key`, or -1.
Py_ssize_t find_param(const FunctionSpec& spec, PyObject* key) {
  for (std::size_t i = 0; i < spec.param_count; ++i) {
    if (PyUnicode_CompareWithASCIIString(key, spec.params[i]) == 0) {
      return static_cast<Py_ssize_t>(i);
    }
  }
  return -1;
}

// The range wording is for functions with optional parameters: with 1 required of 3 and 4 given,
// the text reads "takes from 1 to 3 positional arguments but 4 were given".
void raise_too_many(const FunctionSpec& spec, Py_ssize_t given) {
  const char* verb = given == 1 ? "was" : "were";
  if (spec.required == spec.param_count) {
    PyErr_Format(PyExc_TypeError, "%s() takes %zu positional arguments but %zd %s given", spec.name,
                 spec.param_count, given, verb);
  } else {
    PyErr_Format(PyExc_TypeError,
                 "%s() takes from %zu to %zu positional arguments but %zd %s given", spec.name,
                 spec.required, spec.param_count, given, verb);
  }
}

void raise_multiple(const FunctionSpec& spec, Py_ssize_t index) {
  PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", spec.name,
               spec.params[static_cast<std::size_t>(index)]);
}

void raise_unexpected(const FunctionSpec& spec, PyObject* key) {
  PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", spec.name, key);
}

// Raises the "missing" error when a required slot is empty.
bool check_required(const FunctionSpec& spec, const std::array<PyObject*, kMaxParams>& slots) {
  std::size_t missing = 0;
  // Required parameters come first in `params`, so the first `required` slots are the ones to
  // test.
  for (std::size_t i = 0; i < spec.required; ++i) missing += slots[i] == nullptr;
  if (missing == 0) return true;
  std::string names;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < spec.required; ++i) {
    if (slots[i] != nullptr) continue;
    ++seen;
    // Two names are joined as 'a' and 'b'; three as 'a', 'b', and 'c', with a comma before the
    // last "and".
    if (seen > 1) {
      if (missing == 2) {
        names += " and ";
      } else {
        names += seen == missing ? ", and " : ", ";
      }
    }
    names += '\'';
    names += spec.params[i];
    names += '\'';
  }
  PyErr_Format(PyExc_TypeError, "%s() missing %zu required positional argument%s: %s", spec.name,
               missing, missing == 1 ? "" : "s", names.c_str());
  return false;
}

}  // namespace

bool bind_fast(const FunctionSpec& spec, PyObject* const* args, Py_ssize_t nargs,
               PyObject* kwnames, BoundArgs& out) {
  // This test must precede the copy below, which would otherwise write past the fixed-size slot
  // array.
  if (nargs > static_cast<Py_ssize_t>(spec.param_count)) {
    raise_too_many(spec, nargs);
    return false;
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) out.slots_[static_cast<std::size_t>(i)] = args[i];
  const Py_ssize_t nkw = kwnames == nullptr ? 0 : PyTuple_Size(kwnames);
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GetItem(kwnames, k);
    if (key == nullptr) return false;
    const Py_ssize_t index = find_param(spec, key);
    if (index < 0) {
      raise_unexpected(spec, key);
      return false;
    }
    PyObject*& slot = out.slots_[static_cast<std::size_t>(index)];
    if (slot != nullptr) {
      raise_multiple(spec, index);
      return false;
    }
    // Vectorcall puts keyword values right after the positionals: with nargs 2, the first name in
    // `kwnames` has its value in args[2].
    slot = args[nargs + k];
  }
  return check_required(spec, out.slots_);
}

bool bind_var_keywords(const FunctionSpec& spec, PyObject* args, PyObject* kwargs,
                       BoundArgs& out) {
  const Py_ssize_t nargs = PyTuple_Size(args);
  if (nargs < 0) return false;
  if (nargs > static_cast<Py_ssize_t>(spec.param_count)) {
    raise_too_many(spec, nargs);
    return false;
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) {
    out.slots_[static_cast<std::size_t>(i)] = PyTuple_GetItem(args, i);
  }
  if (kwargs != nullptr) {
    Py_ssize_t pos = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &pos, &key, &value)) {
      // A key that is not a str skips the name comparison and is handled as an unknown keyword.
      const Py_ssize_t index = PyUnicode_Check(key) ? find_param(spec, key) : -1;
      if (index >= 0) {
        PyObject*& slot = out.slots_[static_cast<std::size_t>(index)];
        if (slot != nullptr) {
          raise_multiple(spec, index);
          return false;
        }
        slot = value;
        continue;
      }
      if (spec.kind != CallKind::VarKeywords) {
        raise_unexpected(spec, key);
        return false;
      }
      // The dict is created at the first unknown keyword, so extra_keywords() stays nullptr
      // without one. BoundArgs releases it, also after a failure further on.
      if (out.extra_ == nullptr) {
        out.extra_ = PyDict_New();
        if (out.extra_ == nullptr) return false;
      }
      if (PyDict_SetItem(out.extra_, key, value) < 0) return false;
    }
  }
  return check_required(spec, out.slots_);
}

}  // namespace tarnwick::bindings
