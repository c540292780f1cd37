// Word's own chart parts kept for the round trip. The editor draws a Word
// chart from its cached data (docx_chart); so that a document opened and
// saved again still carries the chart as Word made it, the chart part is
// kept verbatim with the parts it names (style and colour parts, a theme
// override, an overlay drawing, pictures, the embedded workbook), as a kept
// chart record (docx_model::Shape with an empty svg). Keeping happens once
// when the document is read (`keep`); the record comes back from the editor
// with the document and is checked again (`check`) and written under fresh
// names (`package_parts`) when the Word writer saves.
//
// Both ends refuse what is unsafe or cannot be carried: workbooks with
// macros, embedded objects of other kinds, links outside the document that
// fail a strict test, unknown part kinds, oversized or malformed parts.
// Every refusal is a value; nothing here reports in words. Pure functions of
// their arguments and callbacks, run on the thread of the import or save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx_common/uris.h"
#include "docx_model/records.h"
#include "orvel_base/result.h"

namespace orvel_docx::docx_chartkeep {

// Why a chart is not kept, in the order the checks find them.
enum class Refusal { linked_data, macros, parts_not_kept };

// Limits.
inline constexpr std::size_t kMaxRels = 32;
inline constexpr std::size_t kMaxLinks = 32;           // external ones collected at reading
inline constexpr std::uint64_t kMaxMedia = 16u << 20;  // a picture, workbook or object
inline constexpr std::uint64_t kMaxXml = 4u << 20;     // an XML part whose root is checked
inline constexpr std::size_t kMaxXmlDepth = 256;
inline constexpr std::uint64_t kMaxTotal = 24u << 20;  // the chart's text and all its parts
inline constexpr std::size_t kMaxTarget = 2048;        // an external link's target
inline constexpr std::size_t kMaxEndSignatures = 16;   // in an embedded workbook
inline constexpr std::size_t kMaxEntries = 2000;       // of an embedded workbook
inline constexpr std::uint64_t kMaxContentTypes = 1u << 20;

// The relationship types a chart may name, and the namespaces read here.
inline constexpr std::string_view kImageRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr std::string_view kPackageRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/package";
inline constexpr std::string_view kOleObjectRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject";
inline constexpr std::string_view kChartStyleRel =
    "http://schemas.microsoft.com/office/2011/relationships/chartStyle";
inline constexpr std::string_view kChartColorsRel =
    "http://schemas.microsoft.com/office/2011/relationships/chartColorStyle";
inline constexpr std::string_view kThemeOverrideRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/themeOverride";
inline constexpr std::string_view kUserShapesRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartUserShapes";
inline constexpr std::string_view kRelationshipsNs = docx_common::kRelationshipsNs;
inline constexpr std::string_view kChartExNs =
    "http://schemas.microsoft.com/office/drawing/2014/chartex";

inline constexpr std::string_view kWorkbookType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
inline constexpr std::string_view kOleObjectType =
    "application/vnd.openxmlformats-officedocument.oleObject";

struct KeptChart {
  docx_model::Shape chart;
  bool link_removed = false;    // the chart's link to data outside the document was cut
  bool object_dropped = false;  // at least one embedded object was left out
};

// The bytes of a named package part, or nothing.
using Loader = std::function<std::optional<std::string>(std::string_view part)>;
// The package's content type of a named part (its Override, else the
// Default of its extension), empty when there is none.
using ContentTypeOf = std::function<std::string(std::string_view part)>;

// Keeps the chart part `part_name` (such as word/charts/chart1.xml) whose
// text is `text` under the record id `id` (1 to 64 ASCII letters, digits,
// "_" or "-"), loading its relationships and parts through `load`.
orvel_base::Result<KeptChart, Refusal> keep(std::string_view id, std::string_view part_name,
                                            std::string_view text, const Loader& load,
                                            const ContentTypeOf& content_type_of);

// One internal part of a kept chart, checked and ready to write.
struct CheckedPart {
  docx_model::ShapeRel rel;
  std::string extension;
  std::string content_type;
  std::string bytes;  // decoded
};

// The internal parts of a kept chart, in relationship order, or the first
// refusal. Run by keep and again at save: the record travels through the
// editor.
orvel_base::Result<std::vector<CheckedPart>, Refusal> check(const docx_model::Shape& chart);

// The part an internal relationship names among the chart's media, checked
// by its kind.
orvel_base::Result<CheckedPart, Refusal> checked_part(
    const docx_model::ShapeRel& rel, const std::vector<docx_model::KeptPart>& media);

// Whether an embedded OLE object may be kept: at most 16 MiB, no objection
// from the embedded-object check, a workbook class id (Excel sheet, chart
// or 2007 sheet), a readable compound file whose "Package" stream, if any,
// is a workbook without macros.
bool embedding_ok(std::string_view bytes);

// True when a workbook package has macros or cannot be shown to have none:
// more than 16 end-record signatures, end records that fail the package
// check, unsafe or repeated entry names, more than 2000 entries, a macro
// entry name, or a [Content_Types].xml that is missing, over 1 MiB, not
// UTF-8 or names macros.
bool workbook_has_macros(std::string_view bytes);

// Whether an external relationship may stay: an embedded-workbook or
// embedded-object type, named by the chart's externalData, with a target of
// 1 to 2048 characters free of controls and "&#", that is http, https,
// file, a drive or rooted path, a network path, or relative.
bool link_ok(const docx_model::ShapeRel& rel, std::string_view chart_text);

// The relationship id of the chart's first externalData element (any
// prefix; the id attribute's prefix bound to the relationships namespace),
// or nothing (also for malformed text).
std::optional<std::string> external_data_id(std::string_view chart_text);

// The text with every externalData element cut out, byte for byte
// otherwise; nothing when the text is not well-formed.
std::optional<std::string> without_external_data(std::string_view chart_text);

// The local name of the single root element of at most 4 MiB of well-formed
// UTF-8 XML, nesting at most 256 deep, without a document type declaration.
std::optional<std::string> root_of(std::string_view bytes);

// The distinct values of attributes whose prefix is bound to the
// relationships namespace, in order of first use; a malformed text ends the
// pass with what was read.
std::vector<std::string> rel_ids_used(std::string_view xml);

// Whether the chart's root element is in the chartEx namespace.
bool is_chartex(const docx_model::Shape& chart);

// The relationship id of the one chartEx chart inside a drawing fragment
// (the content of an mc:Choice that requires chartEx), or nothing.
std::optional<std::string> chartex_rel_id(std::string_view fragment);

struct PackagePart {
  std::string name;  // package part name, no leading "/"
  std::string content_type;
  std::string bytes;
};
struct Packaged {
  std::vector<PackagePart> parts;  // chart, its .rels, then its parts in order
  std::string target;              // relative to "word/": charts/chart3.xml
};

// The package parts of a kept chart saved as chart number `n`, or nothing
// when the chart fails `check`.
std::optional<Packaged> package_parts(const docx_model::Shape& chart, std::uint64_t n);

}  // namespace orvel_docx::docx_chartkeep
