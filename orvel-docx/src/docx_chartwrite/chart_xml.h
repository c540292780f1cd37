// A Word chart part (c:chartSpace) made from an editor chart's table: one
// series per data column with its name, categories and numbers in the
// part's caches and formula references into a worksheet "Sheet1" (no
// workbook is written: Word draws the cached data), in a fixed, quiet look.
// Every refusal is the single answer nothing; the writer then saves the
// chart another way. Pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx_model/records.h"

namespace orvel_docx::docx_chartwrite {

// The largest part, and the largest piece of one, in bytes.
inline constexpr std::size_t kMaxPart = 4u << 20;
inline constexpr std::size_t kMaxSeries = 255;
inline constexpr std::size_t kMaxRows = 4000;

// The chart part's text for a chart of type "bar", "column", "line", "area"
// or "pie" with 1 to 255 series and 1 to 4000 rows holding a number (a pie:
// its first series, rows with a value above 0); nothing otherwise, or when
// the part would pass 4 MiB.
std::optional<std::string> chart_xml(const docx_model::Chart& chart);

// A c:strRef of `ref` with its cache of `texts` (escaped); nothing when it
// would pass 4 MiB.
std::optional<std::string> str_cache(std::string_view ref, const std::vector<std::string>& texts);

// The value of a cell that is a number: trimmed, an optional "+", an
// optional "-", digits, optionally "." and digits, optionally an exponent,
// and finite.
std::optional<double> number(std::string_view cell);

// The text escaped for XML content and attribute values: & < > " as
// entities; tab, line feed and carriage return kept; other controls,
// U+FFFE and U+FFFF dropped; the apostrophe kept.
std::string esc(std::string_view text);

// The c:txPr of text of size 825 (8.25 pt) in the six-digit `colour`.
std::string text_props(std::string_view colour);

// A value as the caches write it: the shortest plain decimal that reads back
// the same ("-0" as "0"), or exponent form (1e30, 1.5e-7) when that is
// longer than 24 characters.
std::string cache_number(double value);

// The spreadsheet column letters of series j (0 is column B).
std::string column_letters(std::size_t series);

}  // namespace orvel_docx::docx_chartwrite
