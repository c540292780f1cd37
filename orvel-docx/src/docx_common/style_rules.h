// What the Word writer owns among the styles it writes, shared with the
// Word reader: the spacing it gives its own paragraph styles, and the style
// ids it reserves (so the reader can drop table styles of an opened file
// whose ids would clash).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvel_docx::docx_export {

// (space before, space after) in points of one of the writer's own
// paragraph styles, named exactly ("Body", "Heading1", ...); nothing for any
// other name.
std::optional<std::pair<float, float>> style_default_spacing(std::string_view style);

// The alignment the writer gives one of its own paragraph styles when the
// document has no look for it: "justify" for "Body", "center" for
// "Caption", empty (left) for any other name.
std::string_view style_default_align(std::string_view style);

// The line of the writer's paragraph defaults, in 240ths of a line: what a
// paragraph of a style without a line of its own is spaced at.
inline constexpr int kDefaultLine = 276;

// True for the ids of the styles the writer writes itself, ASCII case
// ignored: Normal, OrvelTableGrid, Title, Subtitle, Heading1..Heading6,
// Body, Quote, Code, Caption, ListParagraph, the note and comment styles,
// TOC0..TOC9. Not TableGrid, which an opened file may keep.
bool style_id_reserved(std::string_view id);

// The w:style element of the table grid the writer puts in every styles
// part under the id "TableGrid" (renamed "OrvelTableGrid" when a kept style
// of the opened file holds that id).
const std::string& own_table_grid_xml();

// True when a table style of an opened file is that grid as the writer
// wrote it: "OrvelTableGrid" (reserved, so never a kept style), or
// "TableGrid" whose cleaned XML is exactly the writer's.
bool own_table_grid(std::string_view id, std::string_view xml);

}  // namespace orvel_docx::docx_export
