// Expected failures as values: a result holds either its value or one error
// text meant for the page (a whole sentence or a short lower-case phrase).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace ruvivudod {

struct Failure {
  std::string text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Failure f) : v_(std::move(f)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const std::string& error() const { return std::get<1>(v_).text; }

 private:
  std::variant<T, Failure> v_;
};

// A result with no value: success, or an error text.
using Status = std::optional<std::string>;

}  // namespace ruvivudod
