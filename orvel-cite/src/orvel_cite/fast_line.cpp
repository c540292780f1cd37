/*
 * Parses one log line in a single forward pass, filling the entry as it goes. The entry reader
 * takes the outer object's braces, keys and commas and hands strings and values to a scanner,
 * which recurses into nested values. The two share one cursor, and a failed step may leave it in
 * the middle of a token, so a failure ends the whole attempt with no entry. The escape-free string
 * read is different: it leaves the cursor on the quote, so the escaped form can be tried from
 * there.
 */
#include "orvel_cite/fast_line.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "orvel_base/utf8.h"

namespace orvel_cite::entry {
namespace {

// Counts the line's own object too: a field's value starts at depth 1, so it may nest 127 arrays
// or objects and the 128th is refused. This also bounds the recursion.
constexpr int kDepth = 128;

// Bytes that end a run of plain string content: the quote, the backslash and
// the control characters.
constexpr auto kStops = [] {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 0x20; ++c) stops[static_cast<std::size_t>(c)] = true;
  stops['"'] = stops['\\'] = true;
  return stops;
}();

class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  void white() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  // Skips whitespace even when the answer is false, but leaves any other byte in place, so a
  // caller can try one mark and then another.
  bool take(char c) {
    white();
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool at_end() {
    white();
    return p_ == end_;
  }

  // A string without escapes, as a view into the line; false (and nothing
  // consumed) for any other.
  bool plain(std::string_view& out) {
    if (p_ == end_ || *p_ != '"') return false;
    const char* q = p_ + 1;
    // Gathers the bits of all bytes passed, so one test of the top bit tells whether the UTF-8
    // check is needed; pure ASCII skips it.
    unsigned char high = 0;
    while (q < end_ && !kStops[static_cast<unsigned char>(*q)])
      high |= static_cast<unsigned char>(*q++);
    if (q == end_ || *q != '"') return false;
    out = std::string_view(p_ + 1, static_cast<std::size_t>(q - p_ - 1));
    if ((high & 0x80) && !orvel_base::utf8::valid(out)) return false;
    p_ = q + 1;
    return true;
  }

  bool string(std::string& out) {
    std::string_view view;
    if (plain(view)) {
      out.assign(view);
      return true;
    }
    // Reached for a string with an escape, and also for one that plain refused for bad UTF-8 or a
    // missing end quote; those fail again below.
    if (p_ == end_ || *p_ != '"') return false;
    ++p_;
    out.clear();
    bool wide = false;
    for (;;) {
      const char* run = p_;
      while (p_ < end_ && !kStops[static_cast<unsigned char>(*p_)]) {
        wide |= static_cast<unsigned char>(*p_) >= 0x80;
        ++p_;
      }
      out.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (*p_ == '"') {
        ++p_;
        // Bytes outside ASCII must be UTF-8, as the shared reader requires.
        return !wide || orvel_base::utf8::valid(out);
      }
      if (++p_ == end_) return false;
      switch (*p_++) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          auto unit = hex4();
          if (!unit) return false;
          char32_t c = *unit;
          if (c >= 0xD800 && c <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one character.
            // Half a pair is refused because it has no UTF-8 form.
            c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
          } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
          }
          orvel_base::utf8::append(out, c);
          break;
        }
        default:
          return false;
      }
    }
  }

  bool value(Json& out, int depth) {
    white();
    if (p_ == end_) return false;
    switch (*p_) {
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case '{': {
        if (depth + 1 > kDepth) return false;
        ++p_;
        // The type is set first because get_ref needs an object to refer to; the members are then
        // filled in place.
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        if (take('}')) return true;
        std::string key;
        // A comma must lead to another key, so {"a":1,} fails at the brace.
        do {
          white();
          if (!string(key) || !take(':')) return false;
          // A repeated name inside a value keeps its later value.
          if (!value(members[key], depth + 1)) return false;
        } while (take(','));
        return take('}');
      }
      case '[': {
        if (depth + 1 > kDepth) return false;
        ++p_;
        out = Json::array();
        auto& items = out.get_ref<Json::array_t&>();
        if (take(']')) return true;
        do {
          // The recursion writes only into this new slot, so the reference to it holds until the
          // next emplace_back.
          items.emplace_back();
          if (!value(items.back(), depth + 1)) return false;
        } while (take(','));
        return take(']');
      }
      case 't':
        return literal("true", out, Json(true));
      case 'f':
        return literal("false", out, Json(false));
      case 'n':
        return literal("null", out, Json(nullptr));
      default:
        return number(out);
    }
  }

 private:
  std::optional<char32_t> hex4() {
    if (end_ - p_ < 4) return std::nullopt;
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<char32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<char32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<char32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return v;
  }

  // Compares just the word's own length: nullx passes here and fails when the caller looks for a
  // comma or a closing mark.
  bool literal(std::string_view word, Json& out, Json v) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word)
      return false;
    p_ += word.size();
    out = std::move(v);
    return true;
  }

  // JSON's number grammar; integers as unsigned or signed 64-bit values as
  // the shared reader types them, anything else as a double.
  bool number(Json& out) {
    const char* start = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ == end_) return false;
    // A leading zero stands alone: in 012 the cursor stops at the 1, where the caller finds no
    // comma or closing mark.
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      return false;
    }
    bool integer = true;
    if (p_ < end_ && *p_ == '.') {
      integer = false;
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    // The sign picks the type: 5 is stored unsigned, -5 signed. 18446744073709551616, one past the
    // unsigned range, makes from_chars report an error, so it is refused and not rounded to a
    // double.
    if (integer) {
      if (*start == '-') {
        std::int64_t v;
        auto [ptr, ec] = std::from_chars(start, p_, v);
        if (ec != std::errc() || ptr != p_) return false;
        out = v;
      } else {
        std::uint64_t v;
        auto [ptr, ec] = std::from_chars(start, p_, v);
        if (ec != std::errc() || ptr != p_) return false;
        out = v;
      }
      return true;
    }
    // A number beyond a double's range, such as 1e400, is refused as well.
    double v;
    auto [ptr, ec] = std::from_chars(start, p_, v);
    if (ec != std::errc() || ptr != p_) return false;
    out = v;
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

std::optional<Entry> read_line_quickly(std::string_view line) {
  Scanner s(line);
  if (!s.take('{')) return std::nullopt;
  Entry e;
  // One bit per required field: 1 + 2 + 4 + 8 + 16 + 32 = 63. The test in the loop finds a
  // repeated field, the one at the end a missing field.
  unsigned seen = 0;
  std::string key_text, text;
  // Keys and short fields are read as views when they hold no escapes.
  auto read_string = [&](std::string& storage, std::string_view& out) {
    // The result points into the line or into `storage`, so it holds only until that storage is
    // written again; what the entry keeps is copied out.
    s.white();
    if (s.plain(out)) return true;
    if (!s.string(storage)) return false;
    out = storage;
    return true;
  };
  if (!s.take('}')) {
    do {
      std::string_view key, v;
      if (!read_string(key_text, key) || !s.take(':')) return std::nullopt;
      unsigned bit = 0;
      if (key == "hlc") {
        bit = 1;
        if (!read_string(text, v)) return std::nullopt;
        auto stamp = hlc::Hlc::parse(v);
        if (!stamp) return std::nullopt;
        e.hlc = std::move(*stamp);
      } else if (key == "entity") {
        bit = 2;
        if (!read_string(text, v)) return std::nullopt;
        e.entity = Entity::of(v);
      } else if (key == "id" || key == "field") {
        bit = key == "id" ? 4 : 8;
        if (!read_string(text, v)) return std::nullopt;
        (bit == 4 ? e.id : e.field).assign(v);
      } else if (key == "value") {
        bit = 16;
        if (!s.value(e.value, 1)) return std::nullopt;
      } else if (key == "schema") {
        bit = 32;
        Json n;
        // Only bare digits parse as unsigned, so -1, 1.0 and "1" are refused; 4294967295 is the
        // largest schema taken.
        if (!s.value(n, 1) || !n.is_number_unsigned() || n.get<std::uint64_t>() > 0xFFFFFFFFu)
          return std::nullopt;
        e.schema = static_cast<std::uint32_t>(n.get<std::uint64_t>());
      } else {
        // try_emplace leaves an existing key alone, so a second copy of an unknown key is not
        // fresh and ends the attempt.
        auto [slot, fresh] = e.other.try_emplace(std::string(key));
        if (!fresh || !s.value(slot->second, 1)) return std::nullopt;
      }
      if (bit) {
        if (seen & bit) return std::nullopt;
        seen |= bit;
      }
    } while (s.take(','));
    if (!s.take('}')) return std::nullopt;
  }
  if (!s.at_end() || seen != 63) return std::nullopt;
  return e;
}

}  // namespace orvel_cite::entry
