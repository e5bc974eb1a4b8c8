// Argument binding for the module functions: one static parameter table per
// function drives the matching of positional and keyword arguments to the
// parameters and produces the module's own TypeError texts (they differ from
// the interpreter's, so PyArg_ParseTupleAndKeywords is not used).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <array>
#include <cstddef>
#include <initializer_list>

namespace tarnwick::bindings {

inline constexpr std::size_t kMaxParams = 4;

// How a function receives its arguments: vectorcall, or a tuple plus a keyword
// dict for the functions that collect unknown keywords (**render_settings).
enum class CallKind { Fast, VarKeywords };

// The static description of one module function. `doc` is the text signature
// followed by "\n--\n\n", from which the interpreter takes __text_signature__.
struct FunctionSpec {
  const char* name;
  const char* doc;
  std::array<const char*, kMaxParams> params;
  std::size_t param_count;
  std::size_t required;
  CallKind kind;
};

// The arguments bound to one call: a borrowed object per parameter (nullptr
// when not given) and, for VarKeywords functions, a new dict of the keywords
// that name no parameter (nullptr when there are none).
class BoundArgs {
 public:
  BoundArgs() { slots_.fill(nullptr); }
  ~BoundArgs() { Py_XDECREF(extra_); }
  BoundArgs(const BoundArgs&) = delete;
  BoundArgs& operator=(const BoundArgs&) = delete;

  PyObject* operator[](std::size_t i) const { return slots_[i]; }
  // The given argument, or nullptr when it is absent or None.
  PyObject* unless_none(std::size_t i) const {
    return slots_[i] == Py_None ? nullptr : slots_[i];
  }
  PyObject* extra_keywords() const { return extra_; }

 private:
  friend bool bind_fast(const FunctionSpec&, PyObject* const*, Py_ssize_t, PyObject*, BoundArgs&);
  friend bool bind_var_keywords(const FunctionSpec&, PyObject*, PyObject*, BoundArgs&);
  std::array<PyObject*, kMaxParams> slots_;
  PyObject* extra_ = nullptr;
};

// Binds a vectorcall (METH_FASTCALL | METH_KEYWORDS). False with a TypeError set on failure.
[[nodiscard]] bool bind_fast(const FunctionSpec& spec, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames, BoundArgs& out);

// Binds a tuple/dict call (METH_VARARGS | METH_KEYWORDS); unknown keywords are
// collected into out.extra_keywords(). False with a TypeError set on failure.
[[nodiscard]] bool bind_var_keywords(const FunctionSpec& spec, PyObject* args, PyObject* kwargs,
                                     BoundArgs& out);

}  // namespace tarnwick::bindings
