// Errors as values: a small Result<T, E> shaped like std::expected, so that a
// later switch to the standard type is a rename. TW_TRY / TW_TRY_ASSIGN
// propagate errors up the call chain.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tarnwick {

template <class E>
struct Unexpected {
  E error;
};

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& e) {
  return Unexpected<std::decay_t<E>>{std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(const T& v) : v_(std::in_place_index<0>, v) {}
  Result(T&& v) : v_(std::in_place_index<0>, std::move(v)) {}
  template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                               !std::is_same_v<std::decay_t<U>, Result> &&
                                               !std::is_same_v<std::decay_t<U>, T>>>
  Result(U&& v) : v_(std::in_place_index<0>, T(std::forward<U>(v))) {}
  template <class G>
  Result(Unexpected<G> u) : v_(std::in_place_index<1>, E(std::move(u.error))) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  E& error() & { return std::get<1>(v_); }
  const E& error() const& { return std::get<1>(v_); }
  E&& error() && { return std::get<1>(std::move(v_)); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class G>
  Result(Unexpected<G> u) : err_(E(std::move(u.error))) {}

  bool has_value() const { return !err_.has_value(); }
  explicit operator bool() const { return has_value(); }
  void value() const {}
  E& error() & { return *err_; }
  const E& error() const& { return *err_; }
  E&& error() && { return std::move(*err_); }

 private:
  std::optional<E> err_;
};

}  // namespace tarnwick

#define TW_CONCAT_INNER(a, b) a##b
#define TW_CONCAT(a, b) TW_CONCAT_INNER(a, b)

// Evaluates expr (a Result); on error returns its error from the enclosing function.
#define TW_TRY(expr)                                                   \
  do {                                                                 \
    auto&& tw_try_result_ = (expr);                                    \
    if (!tw_try_result_) return ::tarnwick::unexpected(std::move(tw_try_result_).error()); \
  } while (0)

// Declares or assigns lhs from the value of expr (a Result), returning its error on failure.
#define TW_TRY_ASSIGN(lhs, expr) TW_TRY_ASSIGN_IMPL(TW_CONCAT(tw_try_tmp_, __LINE__), lhs, expr)
#define TW_TRY_ASSIGN_IMPL(tmp, lhs, expr)                              \
  auto tmp = (expr);                                                    \
  if (!tmp) return ::tarnwick::unexpected(std::move(tmp).error());      \
  lhs = std::move(tmp).value()
