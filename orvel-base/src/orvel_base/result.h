// Expected failures as values, for every native component: a Result holds either
// its value or one error (an error text unless the module needs more). A Result
// is true on success, everywhere.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace orvel_base {

template <class E>
struct Failure {
  E error;
};

inline Failure<std::string> fail(std::string text) { return {std::move(text)}; }

template <class E>
Failure<E> fail_with(E error) {
  return {std::move(error)};
}

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure<E> f) : v_(std::in_place_index<1>, std::move(f.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// A result that carries nothing on success.
using Status = Result<std::monostate>;
inline Status ok() { return Status(std::monostate{}); }

}  // namespace orvel_base
