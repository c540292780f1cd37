/*
 * Turns attribute text into numbers, flags and pairs for the body pass. Text that can't be read
 * gives nothing, false or a fixed default, so a caller needs no error path. Signed whole numbers
 * go through attr_i64 and decimals through finite_decimal, while hexadecimal is parsed in place.
 * The functions share no state and can be called in any order.
 */
#include "docx_text/attr_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "docx_common/attributes.h"
#include "docx_model/chars.h"
#include "docx_text/numbering.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace orvel_docx::docx_import {

namespace {

std::string_view trimmed(std::string_view text) { return orvel_base::trim_white_space(text); }

// A finite decimal number, the whole text, no locale.
std::optional<double> finite_decimal(std::string_view text) {
  // from_chars takes no leading plus, so one is dropped here and a second is refused. It does
  // accept words such as "inf" and "nan", which the finiteness check below turns away.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int32_t> int_value(std::string_view text) {
  const auto wide = attr_i64(text);
  // Reading in 64 bits first lets 2147483648 be seen as out of range and refused instead of
  // wrapping to a negative number.
  if (!wide || *wide < INT32_MIN || *wide > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*wide);
}

std::optional<std::uint32_t> hex_value(std::string_view text) {
  text = trimmed(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  // Stopping early means a foreign character: "04A0" gives 1184, while "0x4A0" stops at the x and
  // gives nothing.
  const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<std::int64_t> long_value(std::string_view text) { return attr_i64(trimmed(text)); }

std::optional<float> vml_length_pt(std::string_view style, std::string_view name) {
  while (!style.empty()) {
    const std::size_t semi = style.find(';');
    const std::string_view declaration = style.substr(0, semi);
    style = semi == std::string_view::npos ? std::string_view() : style.substr(semi + 1);
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos || trimmed(declaration.substr(0, colon)) != name) continue;
    std::string_view value = trimmed(declaration.substr(colon + 1));
    if (!value.ends_with("pt")) continue;
    value.remove_suffix(2);
    // An unreadable declaration does not end the search: "width:2in;width:72pt" answers 72 from
    // the second one. "72 pt" is refused, since the space is left over once the suffix is cut.
    if (const auto number = finite_decimal(value)) return static_cast<float>(*number);
  }
  return std::nullopt;
}

bool attr_is_true(const orvel_xml::Event& element, std::string_view name) {
  const auto value = attr(element, name);
  return value && (*value == "1" || *value == "true");
}

std::int64_t crop_value(const orvel_xml::Event& element, std::string_view name) {
  const auto value = attr(element, name);
  const auto number = value ? attr_i64(*value) : std::nullopt;
  return std::clamp<std::int64_t>(number.value_or(0), -10'000'000, 10'000'000);
}

float margin_mm(const orvel_xml::Event& element, std::string_view name) {
  const auto value = attr(element, name);
  const auto twips = value ? finite_decimal(*value) : std::nullopt;
  if (!twips) return 25;
  // 1440 twips make an inch of 25.4 mm, and scaling by 10 around the rounding keeps one decimal:
  // 1134 twips are 20.0025 mm, returned as 20.
  const double mm = std::round(*twips * 25.4 / 1440 * 10) / 10;
  return std::isfinite(static_cast<float>(mm)) ? static_cast<float>(mm) : 25;
}

std::vector<docx_model::Pair> attribute_pairs(const orvel_xml::Event& element) {
  std::vector<docx_model::Pair> out;
  for (const orvel_xml::Attribute& a : element.attributes) {
    if (a.name.empty()) continue;
    std::string name =
        orvel_base::utf8::valid(a.name) ? std::string(a.name) : orvel_base::utf8::lossy(a.name);
    out.emplace_back(std::move(name), attr_value(a));
  }
  return out;
}

}  // namespace orvel_docx::docx_import
