/*
 * Answers questions about the writer's own styles from fixed tables and holds the one text of its
 * table grid. Spacing and alignment compare style names exactly, while the reserved-id test folds
 * ASCII case. The grid's text is also what a grid read back is compared with, so changing it
 * changes which grids own_table_grid recognises.
 */
#include "docx_common/style_rules.h"

#include <algorithm>
#include <string>

#include "orvel_base/text.h"

namespace orvel_docx::docx_export {

namespace {

bool same_folded(std::string_view a, std::string_view b) { return orvel_base::ascii_iequals(a, b); }

}  // namespace

std::optional<std::pair<float, float>> style_default_spacing(std::string_view style) {
  struct Row {
    std::string_view style;
    float before, after;
  };
  static constexpr Row kRows[] = {
      {"Body", 0, 6},          {"Title", 0, 6},     {"Subtitle", 0, 18},    {"Heading1", 16, 5},
      {"Heading2", 14, 4.5F},  {"Heading3", 13, 4}, {"Heading4", 12, 3.5F}, {"Heading5", 11, 3},
      {"Heading6", 10, 3},     {"Quote", 6, 6},     {"Code", 4, 4},         {"Caption", 3, 10},
      {"ListParagraph", 0, 3},
  };
  for (const Row& row : kRows) {
    if (row.style == style) return std::pair{row.before, row.after};
  }
  return std::nullopt;
}

std::string_view style_default_align(std::string_view style) {
  if (style == "Body") return "justify";
  if (style == "Caption") return "center";
  return {};
}

bool style_id_reserved(std::string_view id) {
  if (id.empty()) return false;
  static constexpr std::string_view kReserved[] = {
      "Normal",
      "OrvelTableGrid",
      "Title",
      "Subtitle",
      "Heading1",
      "Heading2",
      "Heading3",
      "Heading4",
      "Heading5",
      "Heading6",
      "Body",
      "Quote",
      "Code",
      "Caption",
      "ListParagraph",
      "FootnoteText",
      "FootnoteReference",
      "EndnoteText",
      "EndnoteReference",
      "CommentText",
      "CommentReference",
  };
  for (const std::string_view reserved : kReserved) {
    if (same_folded(id, reserved)) return true;
  }
  // The size is tested first, so substr and id[3] stay in range. "toc3" is reserved; "TOC10" has
  // five characters and is not.
  return id.size() == 4 && same_folded(id.substr(0, 3), "TOC") && id[3] >= '0' && id[3] <= '9';
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::string& own_table_grid_xml() {
  static const std::string xml = [] {
    std::string out =
        R"(<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:tblPr><w:tblBorders>)";
    for (auto edge : {"top", "left", "bottom", "right", "insideH", "insideV"})
      out +=
          "<w:" + std::string(edge) + R"( w:val="single" w:sz="4" w:space="0" w:color="C9D0DC"/>)";
    return out + "</w:tblBorders></w:tblPr></w:style>";
  }();
  return xml;
}

bool own_table_grid(std::string_view id, std::string_view xml) {
  // Both ids are compared with their case. A "TableGrid" that differs in a single byte, such as
  // another border colour, is not taken for the writer's.
  return id == "OrvelTableGrid" || (id == "TableGrid" && xml == own_table_grid_xml());
}

}  // namespace orvel_docx::docx_export
