// Single attribute values the main pass reads while it streams a Word body
// (table widths and look bits, VML shape sizes, picture flips, rotation and
// crop, page margins), each with its exact rule, default and clamp, and the
// attribute list handed to the drawing anchor reader. Pure; decimals are read
// without a locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "docx_model/records.h"
#include "orvel_xml/event.h"

namespace orvel_docx::docx_import {

// An optional "+" or "-" and decimal digits, nothing else, in 32 bits.
std::optional<std::int32_t> int_value(std::string_view text);
// Trimmed: an optional "+" and hexadecimal digits, in 32 bits.
std::optional<std::uint32_t> hex_value(std::string_view text);
// Trimmed, then as int_value in 64 bits.
std::optional<std::int64_t> long_value(std::string_view text);
// The length in points of property `name` of a VML style text
// ("width:72pt;height:36.5pt"); only lengths written in points count.
std::optional<float> vml_length_pt(std::string_view style, std::string_view name);
// True when the attribute is exactly "1" or "true".
bool attr_is_true(const orvel_xml::Event& element, std::string_view name);
// A crop edge (thousandths of a percent), untrimmed, 0 when missing or
// unreadable, clamped to -10,000,000 .. 10,000,000.
std::int64_t crop_value(const orvel_xml::Event& element, std::string_view name);
// A page margin in twips as millimetres to 0.1 mm; 25 when missing,
// unreadable or not finite.
float margin_mm(const orvel_xml::Event& element, std::string_view name);
// Every attribute in document order, values decoded; malformed ones (whose
// name is empty) left out.
std::vector<docx_model::Pair> attribute_pairs(const orvel_xml::Event& element);

}  // namespace orvel_docx::docx_import
