// Reading a Word chart part (c:chartSpace) into the editor's chart record:
// the broad chart type, the title and the cached numbers and labels of its
// series, as a table of texts. Colours, axes, legends and number formats are
// not read; Word's own part is kept apart for the round trip (docx_chartkeep).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "docx_model/records.h"
#include "orvel_xml/event.h"

namespace orvel_docx::docx_chart {

// The chart of a chart part's text as read_part gives it (namespace
// prefixes normalised: the chart namespace is "c:", DrawingML's main one
// "a:"; names are matched as written). Gives the type ("column", "bar",
// "line", "area", "pie", "donut" or "scatter"), the trimmed title, the columns "Category" then
// one name per series, and one row per point index that some series has a
// value at. Nothing for a part with no known chart type or no series with a
// value. Categories cached as day numbers in a date format are the dates
// that format writes. Malformed XML ends the reading; what came before it
// counts. The font is the Latin typeface the chart space's own text
// properties name, as written (a theme reference such as "+mn-lt" too), or
// empty. Pure.
std::optional<docx_model::Chart> read(std::string_view part);

// Whether the part holds chart-type elements of two kinds or more (a combo
// chart, such as bars with a line), which read() draws as the first kind
// alone. Malformed XML ends the scan; what came before it counts. Pure.
bool combines_types(std::string_view part);

// The raw value of the tag's attribute whose full name is `name`, taken as
// UTF-8 with invalid sequences replaced by U+FFFD, references undecoded and
// not trimmed; nothing when the tag has no such attribute.
std::optional<std::string> attr(const orvel_xml::Event& tag, std::string_view name);

// The normal form of a value text: trimmed; a finite decimal number is
// rounded to 12 decimal places (halves away from zero) and written with the
// fewest digits that read back the same, never with an exponent, "-0" as
// "0"; anything else is the trimmed text.
std::string shortest(std::string_view value);

// A finite double in plain decimal notation, never with an exponent: the
// fewest significant digits that read back as the same double, padded with
// zeros (1e30 is a 1 and thirty zeros), "-0" written "0".
std::string plain_number(double value);

}  // namespace orvel_docx::docx_chart
