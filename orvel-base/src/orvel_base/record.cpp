/*
 * Parses JSON text into a tree, words the refusals, and reads or prints the primitive values that
 * the header's codec templates build on. In parse, a Builder turns the parser's events into a
 * tree, which the codecs then consume while sharing one Reading for the depth and the first
 * failure. The writers append to the caller's string, so a whole record grows in a single buffer.
 * Their numbers go through to_chars, which ignores the locale, so the decimal separator is a point
 * everywhere.
 */
#include "orvel_base/record.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "orvel_base/utf8.h"

namespace orvel_base::record {

// ---- reasons ---------------------------------------------------------------

namespace {

// A number in its shortest form with a fraction: 3.0, 0.1, 100000000000000000000.0.
std::string float_text(double v) {
  // Fixed notation spells out every digit, over 300 of them for 1e308, hence a far larger buffer
  // than write_float needs.
  char buf[512];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return std::to_string(v);
  std::string s(buf, end);
  // to_chars gives "3" for 3.0; the suffix keeps it distinct from an integer in the reason.
  // Infinity and NaN stay as bare words.
  if (std::isfinite(v) && s.find('.') == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string found(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    // Kept apart from the signed case: 18446744073709551615 read as int64 would be reported as -1.
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + float_text(v.get<double>()) + "`";
    case Json::value_t::string: {
      std::string s = "string ";
      write_string(s, v.get_ref<const std::string&>());
      return s;
    }
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "a value of another kind";
  }
}

std::string invalid_type(const Json& v, std::string_view wanted) {
  return "invalid type: " + found(v) + ", expected " + std::string(wanted);
}

std::string invalid_value(const Json& v, std::string_view wanted) {
  return "invalid value: " + found(v) + ", expected " + std::string(wanted);
}

std::string invalid_length(std::size_t given, std::string_view wanted) {
  return "invalid length " + std::to_string(given) + ", expected " + std::string(wanted);
}

std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

// ---- reading ---------------------------------------------------------------

bool Reading::enter() {
  // With a limit of 1 the outer record enters at depth 1 and a list inside it is refused at 2. The
  // count stays raised after a refusal, which is harmless because the first failure ends the
  // reading.
  if (++depth_ > limits_.depth) return fail(nested_too_deep(limits_.what, limits_.depth));
  return true;
}

bool Reading::fail(std::string reason) {
  // Callers pass the false straight up, so the reason kept is the one from the innermost value
  // that failed.
  if (error_.empty()) error_ = std::move(reason);
  return false;
}

bool Codec<float>::read(Json& v, float& out, Reading& r) {
  if (!v.is_number()) return r.fail(invalid_type(v, wanted));
  const double d = v.get<double>();
  // NaN and out-of-range values are settled before the cast, since converting a double beyond
  // float's range is undefined. 1e39 becomes infinity.
  if (std::isnan(d))
    out = std::numeric_limits<float>::quiet_NaN();
  else if (d > FLT_MAX)
    out = std::numeric_limits<float>::infinity();
  else if (d < -FLT_MAX)
    out = -std::numeric_limits<float>::infinity();
  else
    out = static_cast<float>(d);
  return true;
}

bool Codec<double>::read(Json& v, double& out, Reading& r) {
  if (!v.is_number()) return r.fail(invalid_type(v, wanted));
  out = v.get<double>();
  return true;
}

// ---- writing ---------------------------------------------------------------

void write_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    // Plain ASCII only extends the pending run, which is later copied in one append instead of
    // byte by byte.
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      // A whole valid sequence joins the run and is stepped over at once; length 0 means the byte
      // must be replaced, and falls through to the flush.
      const std::size_t len = utf8::decode(text, i).length;
      if (len) {
        i += len;
        continue;
      }
    }
    // Flushes what precedes the special byte. For a"b the run "a" is copied here, the escape
    // follows, and run restarts at b.
    out.append(text.data() + run, i - run);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += "\xEF\xBF\xBD";  // a byte that begins no UTF-8 sequence
        }
    }
    // Exactly one byte is consumed, so after a bad byte the next one is examined afresh and may be
    // kept.
    ++i;
    run = i;
  }
  out.append(text.data() + run, n - run);
  out += '"';
}

namespace {

template <class F>
void write_float(std::string& out, F v) {
  if (!std::isfinite(v)) {
    out += "0.0";
    return;
  }
  char buf[64];
  // F stays at its own width here: the float 0.1 prints as 0.1, while widened to double it would
  // print as 0.10000000149011612.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  const std::string_view s(buf, static_cast<std::size_t>(end - buf));
  out += s;
  // 11 becomes 11.0, but 1e+20 already reads as a float and is left alone.
  if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace

void write_f32(std::string& out, float value) { write_float(out, value); }
void write_f64(std::string& out, double value) { write_float(out, value); }

void write_i64(std::string& out, std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
}

void write_u64(std::string& out, std::uint64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
}

// ---- JSON text -------------------------------------------------------------

namespace {

// Builds the tree from the parser's events, without recursion, refusing
// nesting past the limit and (when asked) a key given twice.
class Builder {
 public:
  explicit Builder(const TextLimits& limits) : limits_(limits) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return put(Json(v)); }
  bool string(std::string& v) { return put(Json(std::move(v))); }
  // The parser's event interface requires this handler, though JSON text has no binary values.
  bool binary(Json::binary_t&) { return put(Json(nullptr)); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& k) {
    auto& object = stack_.back()->get_ref<Json::object_t&>();
    // stack_.size() is the depth of the object being filled, 1 for the outer one. With
    // duplicates_to_depth at 1, a repeated key one level further in passes this test.
    if (limits_.refuse_duplicates && stack_.size() <= limits_.duplicates_to_depth &&
        object.count(k)) {
      error = duplicate_field(k);
      return false;
    }
    // Creates the member as null, or finds the earlier one when a repeat is allowed; put then
    // overwrites it, so the last value wins. Map nodes do not move, so the pointer holds until the
    // value arrives.
    slot_ = &object[std::move(k)];
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error = syntax(e.what());
    return false;
  }

  Json root;
  std::string error;

 private:
  // "[json.exception.parse_error.101] parse error at line 1, column 2: what"
  // becomes "what at line 1 column 2".
  static std::string syntax(std::string_view m) {
    std::string line = "1";
    std::string column = "1";
    const auto at = m.find("at line ");
    if (at != std::string_view::npos) {
      std::size_t i = at + 8;
      std::size_t j = i;
      while (j < m.size() && m[j] >= '0' && m[j] <= '9') ++j;
      line = std::string(m.substr(i, j - i));
      const auto col = m.find("column ", j);
      if (col != std::string_view::npos) {
        i = col + 7;
        j = i;
        while (j < m.size() && m[j] >= '0' && m[j] <= '9') ++j;
        column = std::string(m.substr(i, j - i));
      }
    }
    const auto colon = m.find(": ", at == std::string_view::npos ? 0 : at);
    std::string what(colon == std::string_view::npos ? m : m.substr(colon + 2));
    // The parser quotes the token it was reading, which can be a whole
    // megabyte string: the reason keeps only what was wrong and expected.
    const auto quoted = what.find("; last read: '");
    if (quoted != std::string::npos) {
      // Searched from the end because the quoted token may itself contain this text. The erase
      // takes the token and its closing quote, leaving "; expected ..." in place.
      const auto end = what.rfind("'; expected");
      what = end != std::string::npos && end > quoted ? what.erase(quoted, end + 1 - quoted)
                                                      : what.substr(0, quoted);
    }
    return what + " at line " + line + " column " + column;
  }

  // Stores a value where the parse now stands (root, end of the open array, or the slot of the
  // last key) and returns its final address, which open pushes on the stack.
  Json* put(Json&& v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Json* top = stack_.back();
    if (top->is_array()) {
      auto& items = top->get_ref<Json::array_t&>();
      items.push_back(std::move(v));
      return &items.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }
  bool open(Json&& container) {
    // Checked before the container is stored: at depth 2, [[ is accepted and a third bracket
    // refused.
    if (stack_.size() + 1 > limits_.depth) {
      error = nested_too_deep(limits_.what, limits_.depth);
      return false;
    }
    // These pointers stay valid because an array gains no item while a container inside it is
    // still open, so it cannot reallocate under a pointer on the stack.
    stack_.push_back(put(std::move(container)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  TextLimits limits_;
  std::vector<Json*> stack_;
  Json* slot_ = nullptr;
};

}  // namespace

Result<Json> parse(std::string_view text, const TextLimits& limits) {
  // The parser takes a NUL byte for the end of the input, so "1\0x" would
  // read as 1; no JSON text holds one anywhere.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    const auto line_start = text.rfind('\n', nul);
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + nul, '\n'));
    const std::size_t column =
        nul - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
    return fail("invalid character NUL at line " + std::to_string(line) + " column " +
                std::to_string(column));
  }
  Builder b(limits);
  bool ok = false;
  try {
    // The final true makes the parser insist on the end of the input, so text after the value is
    // an error.
    ok = Json::sax_parse(text, &b, Json::input_format_t::json, true);
  } catch (const std::exception& e) {
    return fail(std::string(e.what()));
  }
  // A handler that returns false stops the parser, having left its reason in b.error.
  if (!ok) return fail(b.error.empty() ? std::string("the JSON text could not be read") : b.error);
  // A member is not moved implicitly on return; without the move the whole tree would be copied.
  return std::move(b.root);
}

namespace detail {

// Reached from ShapeOf when a declaration breaks the compact form's rule. A NotZero field whose
// default is 1 is an example: 0 would be left out and read back as 1. It is a logic_error because
// the declaration is at fault, not the input.
void loose_default(std::string_view record, std::string_view key) {
  throw std::logic_error("the compact form cannot leave out " + std::string(record) + "." +
                         std::string(key) + ": its default is written, and other values are not");
}

}  // namespace detail

}  // namespace orvel_base::record
