/*
 * Reads values out of Office markup and picture headers: attributes with their references
 * resolved, crop sides, picture sizes in pixels and lists of namespace prefixes. Attribute text is
 * made valid UTF-8 first and unescaped second, and the crop reader builds on that path. Input that
 * cannot be read yields nothing, or a crop side of 0, rather than an error.
 */
#include "docx_common/attributes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "docx_model/validators.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace orvel_docx::docx_import {

namespace {

// A name between "&" and ";" thus has at most 9 bytes; "#x10FFFF" has 8.
constexpr std::size_t kMaxRefReach = 10;  // the ";" at most this far after the "&"

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
         c == '+';
}

int digit_value(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character a reference name (between "&" and ";") stands for.
std::optional<char32_t> resolve(std::string_view name) {
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (!name.starts_with('#')) return std::nullopt;
  name.remove_prefix(1);
  const bool hex = !name.empty() && (name.front() == 'x' || name.front() == 'X');
  if (hex) name.remove_prefix(1);
  // One plus sign is allowed before the digits: "#+65" and "#x+41" both give "A".
  if (!name.empty() && name.front() == '+') name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  // At most 9 bytes: the value cannot overflow.
  std::uint64_t value = 0;
  for (char c : name) {
    const int d = digit_value(c, hex);
    if (d < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
  }
  // Surrogates and values past the last code point have no UTF-8 form; a refused reference stays
  // in the text as written.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  if (value < 0x20 && value != '\t' && value != '\n' && value != '\r') return std::nullopt;
  if (value >= 0x7F && value <= 0x9F) return std::nullopt;
  return static_cast<char32_t>(value);
}

// The caller makes sure that four bytes are there from `at` on.
std::uint32_t u32le(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t u16le(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

// Also refuses the negative sizes of a frame whose edges are swapped.
bool usable_size(float w, float h) { return w >= 1 && w < 20000 && h >= 1 && h < 20000; }

// A decimal number as text: an optional sign, digits with a point and an
// exponent, or inf and nan; nothing unless the whole text is the number.
std::optional<double> parse_number(std::string_view text) {
  // from_chars takes a minus sign but no plus sign, so one plus is dropped here.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.starts_with('+')) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::int32_t crop_side(const orvel_xml::Event& tag, std::string_view name) {
  const std::optional<std::string> raw = attr(tag, name);
  if (!raw) return 0;
  std::string_view text = orvel_base::trim(*raw);
  std::optional<double> x;
  // A trailing "f" marks 65536ths: "16384f" is 0.25, as is plain "0.25", and both give 25000.
  if (text.ends_with('f')) {
    text.remove_suffix(1);
    if (auto fixed = parse_number(orvel_base::trim(text))) x = *fixed / 65536.0;
  } else {
    x = parse_number(text);
  }
  // parse_number lets "nan" and "infinity" through, which must not reach the rounding and the
  // cast.
  if (!x || !std::isfinite(*x)) return 0;
  const double scaled = std::round(*x * 100000.0);
  // Clamped before the cast, since converting a double outside the range of int32_t is undefined.
  return static_cast<std::int32_t>(std::clamp(scaled, -10'000'000.0, 10'000'000.0));
}

}  // namespace

std::optional<std::string> attr(const orvel_xml::Event& tag, std::string_view qname) {
  const orvel_xml::Attribute* found = tag.attribute(qname);
  if (!found) return std::nullopt;
  return attr_value(*found);
}

std::string attr_value(const orvel_xml::Attribute& attribute) {
  if (orvel_base::utf8::valid(attribute.value)) return unescape(attribute.value);
  return unescape(orvel_base::utf8::lossy(attribute.value));
}

std::string unescape(std::string_view text) {
  std::size_t at = text.find('&');
  if (at == std::string_view::npos) return std::string(text);
  std::string out;
  // Enough for the result, because no reference is shorter than the UTF-8 bytes it becomes.
  out.reserve(text.size());
  // Everything before `copied` is already dealt with in `out`; plain text waits until a reference
  // resolves or the end comes, then goes over in one piece.
  std::size_t copied = 0;
  while (at < text.size()) {
    if (text[at] != '&') {
      at = text.find('&', at);
      if (at == std::string_view::npos) break;
    }
    // Only letters, digits, "#" and "+" make up a name that resolves, so
    // the search for its ";" stops at any other byte: an "&" that starts
    // no reference costs one look.
    std::size_t end = at + 1;
    const std::size_t reach = std::min(text.size(), at + 1 + kMaxRefReach);
    while (end < reach && name_byte(text[end])) ++end;
    if (end < reach && text[end] == ';') {
      if (const auto c = resolve(text.substr(at + 1, end - at - 1))) {
        out.append(text.substr(copied, at - copied));
        orvel_base::utf8::append(out, *c);
        // Goes on after the ";", so a result is not read again: "&amp;lt;" becomes "&lt;", not
        // "<".
        copied = at = end + 1;
        continue;
      }
    }
    ++at;  // not a reference: the "&" stays
  }
  out.append(text.substr(copied));
  return out;
}

std::unordered_set<std::string> quoted_values(std::string_view text) {
  std::unordered_set<std::string> values;
  each_quoted(text, [&](std::string_view value) {
    // Longer values are left out, so a value missing from the set is no proof that the text lacks
    // it.
    if (value.size() <= kMaxQuotedValue) values.emplace(value);
  });
  return values;
}

std::optional<SizePx> metafile_size_px(std::string_view media_type, std::string_view bytes) {
  if (media_type == "image/x-emf") {
    // 44 bytes cover the last read, four bytes at offset 40.
    if (bytes.size() < 44 || u32le(bytes, 0) != 1 || u32le(bytes, 40) != 0x464D4520)
      return std::nullopt;
    auto at = [&](std::size_t offset) {
      // Signed, as edges may lie left of or above zero; made float before subtracting, so the
      // difference cannot overflow an integer.
      return static_cast<float>(static_cast<std::int32_t>(u32le(bytes, offset)));
    };
    // Hundredths of a millimetre to pixels at 96 per inch: a difference of 2540 is 25.4 mm, one
    // inch, 96 pixels.
    const float width = (at(32) - at(24)) / 100.0f / 25.4f * 96.0f;
    const float height = (at(36) - at(28)) / 100.0f / 25.4f * 96.0f;
    if (!usable_size(width, height)) return std::nullopt;
    return SizePx{width, height};
  }
  if (media_type == "image/x-wmf") {
    if (bytes.size() < 16 || u32le(bytes, 0) != 0x9AC6CDD7) return std::nullopt;
    const std::uint16_t units = u16le(bytes, 14);
    if (units == 0) return std::nullopt;
    auto at = [&](std::size_t offset) {
      return static_cast<float>(static_cast<std::int16_t>(u16le(bytes, offset)));
    };
    // The divisor counts steps per inch: 720 steps at 1440 per inch give 48 pixels.
    const float width = (at(10) - at(6)) / static_cast<float>(units) * 96.0f;
    const float height = (at(12) - at(8)) / static_cast<float>(units) * 96.0f;
    if (!usable_size(width, height)) return std::nullopt;
    return SizePx{width, height};
  }
  return std::nullopt;
}

std::optional<docx_model::Crop> vml_crop(const orvel_xml::Event& imagedata) {
  const docx_model::Crop crop{crop_side(imagedata, "cropleft"), crop_side(imagedata, "croptop"),
                              crop_side(imagedata, "cropright"),
                              crop_side(imagedata, "cropbottom")};
  return docx_model::usable_crop(crop);
}

bool requires_chartex(std::string_view list) {
  std::size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && is_space(list[at])) ++at;
    std::size_t end = at;
    while (end < list.size() && !is_space(list[end])) ++end;
    const std::string_view piece = list.substr(at, end - at);
    // The length test matters, as all_of is true for no characters: "cx1" counts, "cx" alone and
    // "cxa" do not.
    if (piece.size() > 2 && piece.starts_with("cx") &&
        std::all_of(piece.begin() + 2, piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return true;
    at = end;
  }
  return false;
}

}  // namespace orvel_docx::docx_import
