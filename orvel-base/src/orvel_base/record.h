// Records read from JSON and written back, driven by one declaration per
// record: each field's key, member, whether it is required and when it is
// written. The declaration drives the reader (object form and array form), the
// writer (compact, one growing buffer, no tree) and the field-by-field
// comparison; copies are the records' own value copies.
//
// Reading walks a nlohmann-json tree and moves strings out of it, so the tree
// is left with empty strings behind. Object keys are visited in ascending order
// of their UTF-8 bytes (the tree's own order); the first failure ends reading
// and is the only reason given. Reasons are those of the interchange model:
//   invalid type: {found}, expected {wanted}
//   invalid value: {found}, expected {wanted}
//   invalid length {n}, expected {wanted}
//   missing field `{key}`         duplicate field `{key}`
// where {found} is "null", "boolean `true`", "integer `5`", "floating point
// `3.0`", "string \"x\"", "sequence" or "map", and {wanted} the type's own text
// ("a string", "i64", "struct Block", "a tuple of size 2", ...).
//
// Nesting is counted while reading: a value deeper than the limit (the outer
// record at depth 1) is refused with nested_too_deep(what, limit), so no walk
// over a hostile value can run out of stack.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "orvel_base/json.h"
#include "orvel_base/result.h"

namespace orvel_base::record {

using Json = nlohmann::json;

// ---- reasons ---------------------------------------------------------------

// How a JSON value is named in a reason: "null", "boolean `true`", "integer
// `-1`", "floating point `3.0`", "string \"a\\\"b\"", "sequence", "map".
std::string found(const Json& value);
std::string invalid_type(const Json& value, std::string_view wanted);
std::string invalid_value(const Json& value, std::string_view wanted);
std::string invalid_length(std::size_t given, std::string_view wanted);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);

// ---- reading state ---------------------------------------------------------

struct Limits {
  std::size_t depth;      // deepest nesting of arrays and objects read
  std::string_view what;  // names the whole in the nesting refusal ("the document")
};

// The state of one reading: its nesting and its one failure.
class Reading {
 public:
  explicit Reading(Limits limits) : limits_(limits) {}
  // One level deeper; false, with the nesting refusal, past the limit.
  bool enter();
  void leave() { --depth_; }
  // Records the reason (the first one only) and returns false.
  bool fail(std::string reason);
  const std::string& error() const { return error_; }

 private:
  Limits limits_;
  std::size_t depth_ = 0;
  std::string error_;
};

// ---- writing primitives ----------------------------------------------------

// A JSON string: the quotation mark, the backslash and the characters below
// U+0020 escaped, every other character as its UTF-8 bytes; bytes that are not
// UTF-8 are written as U+FFFD.
void write_string(std::string& out, std::string_view text);
// The shortest form that reads back to the same value, always with a fraction
// or an exponent (11.0, 0.1, 1e+20); a value that is not finite is written as
// 0.0, never as null, which no reader of the model takes back.
void write_f32(std::string& out, float value);
void write_f64(std::string& out, double value);
void write_i64(std::string& out, std::int64_t value);
void write_u64(std::string& out, std::uint64_t value);

// ---- codecs: one per type --------------------------------------------------
// read(value, out, reading) -> bool; write(out, value); measure(value) -> an
// estimate of the written size, for reserving the buffer once.

template <class T, class = void>
struct Codec;

template <>
struct Codec<std::string> {
  static constexpr std::string_view wanted = "a string";
  static bool read(Json& v, std::string& out, Reading& r) {
    if (!v.is_string()) return r.fail(invalid_type(v, wanted));
    out = std::move(v.get_ref<std::string&>());
    return true;
  }
  static void write(std::string& out, const std::string& v) { write_string(out, v); }
  static std::size_t measure(const std::string& v) { return v.size() + 2; }
};

template <>
struct Codec<bool> {
  static constexpr std::string_view wanted = "a boolean";
  static bool read(Json& v, bool& out, Reading& r) {
    if (!v.is_boolean()) return r.fail(invalid_type(v, wanted));
    out = v.get<bool>();
    return true;
  }
  static void write(std::string& out, bool v) { out += v ? "true" : "false"; }
  static std::size_t measure(bool) { return 5; }
};

template <class I>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<I, std::int8_t>) return "i8";
  if constexpr (std::is_same_v<I, std::int16_t>) return "i16";
  if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
  if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
  if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
  if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
  if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
  if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
}

// An integer: a JSON number written without fraction or exponent, inside the
// width's range. 3.0 and 1e2 are refused as wrong types, -1 for an unsigned
// key and anything beyond the width as invalid values.
template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static constexpr std::string_view wanted = integer_name<I>();
  static bool read(Json& v, I& out, Reading& r) {
    if (v.is_number_unsigned()) {
      const std::uint64_t u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        return r.fail(invalid_value(v, wanted));
      out = static_cast<I>(u);
      return true;
    }
    if (v.is_number_integer()) {
      const std::int64_t i = v.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<I>) {
        if (i < 0 || static_cast<std::uint64_t>(i) > std::numeric_limits<I>::max())
          return r.fail(invalid_value(v, wanted));
      } else {
        if (i < std::numeric_limits<I>::min() || i > std::numeric_limits<I>::max())
          return r.fail(invalid_value(v, wanted));
      }
      out = static_cast<I>(i);
      return true;
    }
    return r.fail(invalid_type(v, wanted));
  }
  static void write(std::string& out, I v) {
    if constexpr (std::is_unsigned_v<I>)
      write_u64(out, v);
    else
      write_i64(out, v);
  }
  static std::size_t measure(I) { return 20; }
};

// A float: any JSON number, converted to the width; beyond a 32-bit float's
// range it becomes infinite (nothing is refused for its size).
template <>
struct Codec<float> {
  static constexpr std::string_view wanted = "f32";
  static bool read(Json& v, float& out, Reading& r);
  static void write(std::string& out, float v) { write_f32(out, v); }
  static std::size_t measure(float) { return 16; }
};

template <>
struct Codec<double> {
  static constexpr std::string_view wanted = "f64";
  static bool read(Json& v, double& out, Reading& r);
  static void write(std::string& out, double v) { write_f64(out, v); }
  static std::size_t measure(double) { return 26; }
};

// An optional value: null (or the key left out) is none.
template <class T>
struct Codec<std::optional<T>> {
  static bool read(Json& v, std::optional<T>& out, Reading& r) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    out.emplace();
    return Codec<T>::read(v, *out, r);
  }
  static void write(std::string& out, const std::optional<T>& v) {
    if (v)
      Codec<T>::write(out, *v);
    else
      out += "null";
  }
  static std::size_t measure(const std::optional<T>& v) { return v ? Codec<T>::measure(*v) : 4; }
};

template <class T>
struct Codec<std::vector<T>> {
  static constexpr std::string_view wanted = "a sequence";
  static bool read(Json& v, std::vector<T>& out, Reading& r) {
    if (!v.is_array()) return r.fail(invalid_type(v, wanted));
    if (!r.enter()) return false;
    auto& items = v.get_ref<Json::array_t&>();
    out.clear();
    out.reserve(items.size());
    for (auto& item : items) {
      out.emplace_back();
      if (!Codec<T>::read(item, out.back(), r)) return false;
    }
    r.leave();
    return true;
  }
  static void write(std::string& out, const std::vector<T>& v) {
    out += '[';
    bool first = true;
    for (const auto& item : v) {
      if (!first) out += ',';
      first = false;
      Codec<T>::write(out, item);
    }
    out += ']';
  }
  static std::size_t measure(const std::vector<T>& v) {
    std::size_t n = 2;
    for (const auto& item : v) n += Codec<T>::measure(item) + 1;
    return n;
  }
};

// A fixed-length array (a crop, an anchor's four distances).
template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static inline const std::string wanted = "an array of length " + std::to_string(N);
  static bool read(Json& v, std::array<T, N>& out, Reading& r) {
    if (!v.is_array()) return r.fail(invalid_type(v, wanted));
    if (!r.enter()) return false;
    auto& items = v.get_ref<Json::array_t&>();
    for (std::size_t i = 0; i < N && i < items.size(); ++i) {
      if (!Codec<T>::read(items[i], out[i], r)) return false;
    }
    if (items.size() != N) return r.fail(invalid_length(items.size(), wanted));
    r.leave();
    return true;
  }
  static void write(std::string& out, const std::array<T, N>& v) {
    out += '[';
    for (std::size_t i = 0; i < N; ++i) {
      if (i) out += ',';
      Codec<T>::write(out, v[i]);
    }
    out += ']';
  }
  static std::size_t measure(const std::array<T, N>& v) {
    std::size_t n = 2;
    for (const auto& item : v) n += Codec<T>::measure(item) + 1;
    return n;
  }
};

// A pair: an array of exactly two values.
template <class A, class B>
struct Codec<std::pair<A, B>> {
  static constexpr std::string_view wanted = "a tuple of size 2";
  static bool read(Json& v, std::pair<A, B>& out, Reading& r) {
    if (!v.is_array()) return r.fail(invalid_type(v, wanted));
    if (!r.enter()) return false;
    auto& items = v.get_ref<Json::array_t&>();
    if (!items.empty() && !Codec<A>::read(items[0], out.first, r)) return false;
    if (items.size() > 1 && !Codec<B>::read(items[1], out.second, r)) return false;
    if (items.size() != 2) return r.fail(invalid_length(items.size(), wanted));
    r.leave();
    return true;
  }
  static void write(std::string& out, const std::pair<A, B>& v) {
    out += '[';
    Codec<A>::write(out, v.first);
    out += ',';
    Codec<B>::write(out, v.second);
    out += ']';
  }
  static std::size_t measure(const std::pair<A, B>& v) {
    return 3 + Codec<A>::measure(v.first) + Codec<B>::measure(v.second);
  }
};

// A map from text: a JSON object, written in ascending order of its keys'
// bytes whatever order it was read in.
template <class T>
struct Codec<std::map<std::string, T>> {
  static constexpr std::string_view wanted = "a map";
  static bool read(Json& v, std::map<std::string, T>& out, Reading& r) {
    if (!v.is_object()) return r.fail(invalid_type(v, wanted));
    if (!r.enter()) return false;
    out.clear();
    for (auto& [key, item] : v.get_ref<Json::object_t&>()) {
      if (!Codec<T>::read(item, out[key], r)) return false;
    }
    r.leave();
    return true;
  }
  static void write(std::string& out, const std::map<std::string, T>& v) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : v) {
      if (!first) out += ',';
      first = false;
      write_string(out, key);
      out += ':';
      Codec<T>::write(out, item);
    }
    out += '}';
  }
  static std::size_t measure(const std::map<std::string, T>& v) {
    std::size_t n = 2;
    for (const auto& [key, item] : v) n += key.size() + 4 + Codec<T>::measure(item);
    return n;
  }
};

// ---- record declarations ---------------------------------------------------

// When the writer writes a key.
enum class Written {
  Always,
  NotEmpty,  // a text or list with something in it
  Present,   // an optional value that holds one
  True,      // a boolean that is true
  NotZero,   // a number other than exactly 0
};

template <class R, class T>
struct Field {
  using Record = R;
  using Type = T;
  std::string_view key;
  T R::*member;
  bool required;
  Written written;
};

// A required key: always written, and its absence refuses the record.
template <class R, class T>
constexpr Field<R, T> required(std::string_view key, T R::*m) {
  return {key, m, true, Written::Always};
}
template <class R, class T>
constexpr Field<R, T> field(std::string_view key, T R::*m, Written w) {
  return {key, m, false, w};
}

// A record's declaration: specialise with
//   static constexpr std::string_view name = "Block";
//   static constexpr auto fields = std::tuple{required("kind", &Block::kind), ...};
// in the table's key order. The record's default is its default-constructed
// value. A record whose array form is fixed at fewer values than its keys
// declares
//   static constexpr std::size_t array_length = 4;
// the keys after the first array_length are read and written in the object
// form only, so they never move a value of the array form; none of them may
// be required.
template <class R>
struct Declaration;

template <class R>
concept Declared = requires {
  Declaration<R>::fields;
};

namespace detail {

template <class R>
constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(Declaration<R>::fields)>>;

// The number of values of the record's array form.
template <class R>
constexpr std::size_t array_count = [] {
  if constexpr (requires { Declaration<R>::array_length; })
    return std::size_t{Declaration<R>::array_length};
  else
    return field_count<R>;
}();

template <class T>
bool is_written(const T& v, Written w) {
  switch (w) {
    case Written::Always:
      return true;
    case Written::NotEmpty:
      if constexpr (requires { v.empty(); }) return !v.empty();
      return true;
    case Written::Present:
      if constexpr (requires { v.has_value(); }) return v.has_value();
      return true;
    case Written::True:
      if constexpr (std::is_same_v<T, bool>) return v;
      return true;
    case Written::NotZero:
      if constexpr (std::is_arithmetic_v<T>) return v != 0;
      return true;
  }
  return true;
}

// Set while a record is written in its compact form (write_compact).
inline thread_local bool writing_compact = false;

template <class R>
using ReadFn = bool (*)(Json&, R&, Reading&);

template <class R, std::size_t I>
bool read_field(Json& v, R& out, Reading& r) {
  constexpr auto f = std::get<I>(Declaration<R>::fields);
  using T = typename decltype(f)::Type;
  return Codec<T>::read(v, out.*(f.member), r);
}

// Whether every key after the array form's values is optional.
template <class R, std::size_t... I>
constexpr bool only_optional_after_array(std::index_sequence<I...>) {
  return ((I < array_count<R> || !std::get<I>(Declaration<R>::fields).required) && ...);
}

template <class R>
struct Table {
  static constexpr std::size_t N = field_count<R>;
  static constexpr std::size_t A = array_count<R>;
  static_assert(N <= 128, "a record of more than 128 keys");
  static_assert(A <= N, "an array form longer than the record");
  static_assert(only_optional_after_array<R>(std::make_index_sequence<N>{}),
                "a required key outside the array form");
  std::array<std::string_view, N> keys{};
  std::array<ReadFn<R>, N> read{};
  std::array<bool, N> required{};
  std::array<std::size_t, N> by_key{};  // field indices in ascending key order
  std::string expecting;                // "struct Block"
  std::string length_text;              // "struct Block with 92 elements"
};

template <class R, std::size_t... I>
Table<R> make_table(std::index_sequence<I...>) {
  Table<R> t;
  ((t.keys[I] = std::get<I>(Declaration<R>::fields).key), ...);
  ((t.read[I] = &read_field<R, I>), ...);
  ((t.required[I] = std::get<I>(Declaration<R>::fields).required), ...);
  for (std::size_t i = 0; i < Table<R>::N; ++i) t.by_key[i] = i;
  std::sort(t.by_key.begin(), t.by_key.end(),
            [&](std::size_t a, std::size_t b) { return t.keys[a] < t.keys[b]; });
  t.expecting = "struct " + std::string(Declaration<R>::name);
  t.length_text = t.expecting + " with " + std::to_string(Table<R>::A) + " elements";
  return t;
}

template <class R>
const Table<R>& table() {
  static const Table<R> t = make_table<R>(std::make_index_sequence<field_count<R>>{});
  return t;
}

}  // namespace detail

// The expecting text of a record's reader: "struct " and its name.
template <Declared R>
const std::string& expecting() {
  return detail::table<R>().expecting;
}

template <Declared R>
struct Codec<R> {
  static bool read(Json& v, R& out, Reading& r) {
    const auto& t = detail::table<R>();
    constexpr std::size_t N = detail::Table<R>::N;
    if (v.is_object()) {
      if (!r.enter()) return false;
      std::bitset<N> seen;
      std::size_t k = 0;
      for (auto& [key, value] : v.get_ref<Json::object_t&>()) {
        while (k < N && t.keys[t.by_key[k]] < key) ++k;
        if (k == N) break;
        if (t.keys[t.by_key[k]] != key) continue;  // not a key of the record
        const std::size_t i = t.by_key[k];
        if (!t.read[i](value, out, r)) return false;
        seen.set(i);
      }
      for (std::size_t i = 0; i < N; ++i) {
        if (t.required[i] && !seen[i]) return r.fail(missing_field(t.keys[i]));
      }
      r.leave();
      return true;
    }
    if (v.is_array()) {
      if (!r.enter()) return false;
      auto& items = v.get_ref<Json::array_t&>();
      const std::size_t given = items.size();
      constexpr std::size_t A = detail::Table<R>::A;
      for (std::size_t i = 0; i < A && i < given; ++i) {
        if (!t.read[i](items[i], out, r)) return false;
      }
      if (given > A) return r.fail(invalid_length(given, "fewer elements in array"));
      for (std::size_t i = given; i < A; ++i) {
        if (t.required[i]) return r.fail(invalid_length(given, t.length_text));
      }
      r.leave();
      return true;
    }
    return r.fail(invalid_type(v, t.expecting));
  }

  static void write(std::string& out, const R& v) {
    static const R defaults{};
    const bool compact = detail::writing_compact;
    out += '{';
    bool first = true;
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                const auto& value = v.*(f.member);
                if (!detail::is_written(value, f.written)) return;
                if (compact && !f.required && value == defaults.*(f.member)) return;
                if (!first) out += ',';
                first = false;
                out += '"';
                out += f.key;
                out += "\":";
                Codec<typename std::remove_cvref_t<decltype(f)>::Type>::write(out, value);
              }(),
              ...);
        },
        Declaration<R>::fields);
    out += '}';
  }

  static std::size_t measure(const R& v) {
    return std::apply(
        [&](const auto&... f) {
          return (std::size_t{2} + ... +
                  (f.key.size() + 4 +
                   Codec<typename std::remove_cvref_t<decltype(f)>::Type>::measure(v.*(f.member))));
        },
        Declaration<R>::fields);
  }
};

// ---- whole records ---------------------------------------------------------

// Reads a record from its object or array form; the tree's strings are moved
// out. A failure is the one reason, nothing partial.
template <Declared R>
Result<R> read(Json& value, Limits limits) {
  R out{};
  Reading r(limits);
  if (!Codec<R>::read(value, out, r)) return fail(r.error());
  return out;
}

// The record as compact JSON, written into one buffer reserved beforehand.
template <Declared R>
std::string write(const R& value) {
  std::string out;
  out.reserve(Codec<R>::measure(value) + 64);
  Codec<R>::write(out, value);
  return out;
}

// The record as compact JSON without the keys whose value equals the
// default-constructed record's, in every record inside it too (required keys
// are always written). A reader that knows the defaults (shape) gets the
// same value as from write.
// Appended to `out`.
template <Declared R>
void write_compact(std::string& out, const R& value) {
  struct Compact {
    bool before = detail::writing_compact;
    Compact() { detail::writing_compact = true; }
    ~Compact() { detail::writing_compact = before; }
  } compact;
  Codec<R>::write(out, value);
}

// ---- shapes ----------------------------------------------------------------
// What a reader of the compact form needs to fill it back: for each record
// reached from R, by name, {"keys": [the keys in the writer's order],
// "defaults": {key: the default's JSON, for each key the full writer writes
// for the default}, "kids": {key: shape of the value}}, where the shape of a
// value is a record's name, ["list", shape] for an array of values holding
// records, ["map", shape] for a map of them, ["pair", shape, shape], or 0
// for a value with no record inside.

// Kept in the order written, the defaults' keys among them.
using Shape = nlohmann::ordered_json;

namespace detail {

template <class T>
struct ShapeOf {
  static Shape of(Shape&) { return 0; }
};

template <class T>
Shape shape_of(Shape& records) {
  return ShapeOf<T>::of(records);
}

template <class T>
struct ShapeOf<std::optional<T>> {
  static Shape of(Shape& records) { return shape_of<T>(records); }
};

template <class T>
Shape list_shape(Shape& records) {
  Shape inner = shape_of<T>(records);
  return inner == 0 ? Shape(0) : Shape::array({"list", std::move(inner)});
}

template <class T>
struct ShapeOf<std::vector<T>> {
  static Shape of(Shape& records) { return list_shape<T>(records); }
};

template <class T, std::size_t N>
struct ShapeOf<std::array<T, N>> {
  static Shape of(Shape& records) { return list_shape<T>(records); }
};

template <class T>
struct ShapeOf<std::map<std::string, T>> {
  static Shape of(Shape& records) {
    Shape inner = shape_of<T>(records);
    return inner == 0 ? Shape(0) : Shape::array({"map", std::move(inner)});
  }
};

template <class A, class B>
struct ShapeOf<std::pair<A, B>> {
  static Shape of(Shape& records) {
    Shape a = shape_of<A>(records), b = shape_of<B>(records);
    return a == 0 && b == 0 ? Shape(0) : Shape::array({"pair", std::move(a), std::move(b)});
  }
};

// A key left out of the compact form must mean its default; a key the full
// writer leaves out for some other value while it writes the default would
// read back as the default, which it is not.
[[noreturn]] void loose_default(std::string_view record, std::string_view key);

template <Declared R>
struct ShapeOf<R> {
  static Shape of(Shape& records) {
    const std::string name(Declaration<R>::name);
    if (records.contains(name)) return name;
    records[name] = nullptr;  // reached again inside itself: named, not walked
    static const R defaults{};
    Shape keys = Shape::array(), kids = Shape::object();
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                using T = typename std::remove_cvref_t<decltype(f)>::Type;
                keys.push_back(f.key);
                if (f.written != Written::Always && is_written(defaults.*(f.member), f.written))
                  loose_default(name, f.key);
                Shape kid = shape_of<T>(records);
                if (kid != 0) kids[std::string(f.key)] = std::move(kid);
              }(),
              ...);
        },
        Declaration<R>::fields);
    std::string text;
    Codec<R>::write(text, defaults);
    records[name] = Shape{
        {"keys", std::move(keys)}, {"defaults", Shape::parse(text)}, {"kids", std::move(kids)}};
    return name;
  }
};

}  // namespace detail

// The shapes of R and of every record inside it, by name.
template <Declared R>
Shape shape() {
  Shape records = Shape::object();
  detail::shape_of<R>(records);
  return records;
}

// Field-by-field equality over the declared keys only (fields a record keeps
// beside its keys are not compared).
template <Declared R>
bool equal(const R& a, const R& b) {
  return std::apply([&](const auto&... f) { return ((a.*(f.member) == b.*(f.member)) && ...); },
                    Declaration<R>::fields);
}

// ---- JSON text -------------------------------------------------------------

struct TextLimits {
  std::size_t depth;      // deepest nesting of arrays and objects
  std::string_view what;  // for the nesting refusal
  bool refuse_duplicates =
      false;  // a key given twice in one object: its reason, else the last wins
  // How deep refuse_duplicates reaches: 1 for the outer object alone, whose
  // members are a record's fields, while the JSON values inside it keep a
  // repeated name's later value.
  std::size_t duplicates_to_depth = std::numeric_limits<std::size_t>::max();
};

// Parses one JSON value (surrounding white space only) without recursion,
// counting nesting as it goes. Refusals: nested_too_deep(what, depth); with
// refuse_duplicates, duplicate_field(key); a syntax error as the parser's
// words followed by " at line L column C" (both from 1, the column in bytes).
Result<Json> parse(std::string_view text, const TextLimits& limits);

// parse, then read.
template <Declared R>
Result<R> read_text(std::string_view text, const TextLimits& limits) {
  auto tree = parse(text, limits);
  if (!tree) return fail(tree.error());
  return read<R>(tree.value(), Limits{limits.depth, limits.what});
}

}  // namespace orvel_base::record
