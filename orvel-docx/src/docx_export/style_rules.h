// What the Word writer owns among the styles it writes, shared with the
// Word reader: the spacing it gives its own paragraph styles, and the style
// ids it reserves (so the reader can drop table styles of an opened file
// whose ids would clash).
#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace orvel_docx::docx_export {

// (space before, space after) in points of one of the writer's own
// paragraph styles, named exactly ("Body", "Heading1", ...); nothing for any
// other name.
std::optional<std::pair<float, float>> style_default_spacing(std::string_view style);

// True for the ids of the styles the writer writes itself, ASCII case
// ignored: Normal, OrvelTableGrid, Title, Subtitle, Heading1..Heading6,
// Body, Quote, Code, Caption, ListParagraph, the note and comment styles,
// TOC0..TOC9. Not TableGrid, which an opened file may keep.
bool style_id_reserved(std::string_view id);

}  // namespace orvel_docx::docx_export
