// word/numbering.xml: the six plain list numberings, the document's heading
// numberings with one instance per restarting heading, and the picture
// bullets the body registered.
#include "docx_export/state.h"
#include "docx_keep/properties.h"
#include "docx_model/validators.h"

namespace orvel_docx::docx_export {

using docx_model::xml_escape;

namespace {

// The level index is zero-based and each level is indented 720 more than the one before: level 0
// gets 720, level 2 gets 2160. Neither format nor text is escaped here, so callers must pass
// XML-ready strings; the bullets arrive as character entities for that reason.
std::string base_level(int i, std::string_view format, std::string_view text) {
  return R"(<w:lvl w:ilvl=")" + std::to_string(i) + R"("><w:start w:val="1"/><w:numFmt w:val=")" +
         std::string(format) + R"("/><w:lvlText w:val=")" + std::string(text) +
         R"("/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left=")" + std::to_string(720 * (i + 1)) +
         R"(" w:hanging="360"/></w:pPr></w:lvl>)";
}

// Builds one w:lvl of a heading numbering from the document's own data. Values outside what is
// accepted are replaced rather than passed through, and the child elements follow the fixed
// sequence the WordprocessingML schema sets for a level.
std::string heading_level(int k, const model::HeadingLevel& l) {
  std::string ind, suffix;
  // With no indent at all, an explicit zero first line is written and a space follows the number.
  // Otherwise negative values become 0, and a tab is the default only when there is a hanging
  // indent for it to fill.
  if (l.left == 0 && l.hanging == 0) {
    ind = R"(<w:ind w:left="0" w:firstLine="0"/>)";
    suffix = "space";
  } else {
    ind = R"(<w:ind w:left=")" + std::to_string(std::max(0, l.left)) + R"(" w:hanging=")" +
          std::to_string(std::max(0, l.hanging)) + R"("/>)";
    suffix = l.hanging > 0 ? "tab" : "space";
  }
  // An explicit, recognised suffix overrides the one derived from the indents; any other value
  // leaves the derived one in place.
  if (l.suff == "tab" || l.suff == "space" || l.suff == "nothing") suffix = l.suff;
  const std::string jc = l.jc == "left" || l.jc == "right" || l.jc == "center" ? l.jc : "left";
  // An absent restart, or one of 10 and above, writes no element, which leaves Word's default
  // restart behaviour for the level.
  const std::string restart =
      l.restart && *l.restart < 10
          ? R"(<w:lvlRestart w:val=")" + std::to_string(*l.restart) + R"("/>)"
          : "";
  // Word refuses a number format outside its list: anything else is decimal.
  const std::string format = docx_model::number_format_ok(l.fmt) ? l.fmt : "decimal";
  // Word reads a start outside 0..32767 as a broken file.
  const std::int64_t start = l.start < 0 || l.start > 32767 ? 1 : l.start;
  // Unlike in base_level, the level text comes from the document, so it is escaped here.
  return R"(<w:lvl w:ilvl=")" + std::to_string(k) + R"("><w:start w:val=")" +
         std::to_string(start) + R"("/><w:numFmt w:val=")" + format + R"("/>)" + restart +
         (l.legal ? "<w:isLgl/>" : "") + R"(<w:suff w:val=")" + suffix +
         R"("/><w:lvlText w:val=")" + xml_escape(l.text) + R"("/><w:lvlJc w:val=")" + jc +
         R"("/><w:pPr>)" + ind + "</w:pPr>" + docx_keep::marker_rpr(l.kept, false, "") + "</w:lvl>";
}

}  // namespace

// The result is either empty or starts with heading_numbers, and each list in it has exactly six
// levels. numbering_xml_for indexes levels 0 to 5 without checking and relies on that. If
// heading_numbers is not six long, heading_lists is ignored too.
std::vector<std::vector<model::HeadingLevel>> heading_lists_of(const model::Document& d) {
  std::vector<std::vector<model::HeadingLevel>> lists;
  if (d.heading_numbers.size() != 6) return lists;
  lists.push_back(d.heading_numbers);
  for (const auto& l : d.heading_lists)
    if (l.size() == 6) lists.push_back(l);
  return lists;
}

// Yields one entry per restarting heading in block order, with no merging of equal ones. An
// entry's position decides its numId in numbering_xml_for, so skipped blocks use up no id.
std::vector<Restart> heading_restarts(const model::Document& d) {
  std::vector<Restart> out;
  const auto lists = heading_lists_of(d);
  if (lists.empty()) return out;
  for (const auto& b : d.blocks) {
    std::uint32_t n = 0;
    if (b.number_off || !heading_number(b.style, n) || !b.number_at || *b.number_at > 100000)
      continue;
    // An index past the end falls back to the last list: with three lists, 7 becomes 2. The
    // subtraction cannot wrap because an empty set has already returned.
    const std::uint32_t list =
        std::min<std::uint32_t>(b.number_list, static_cast<std::uint32_t>(lists.size() - 1));
    // Levels are one-based here. A number_level outside 1 to 6 gives way to the level taken from
    // the heading style.
    const std::uint32_t level = b.number_level >= 1 && b.number_level <= 6 ? b.number_level : n;
    out.push_back({list, level, *b.number_at});
  }
  return out;
}

// Plain lists use abstract ids 0 to 5 and numIds 1 to 6. Heading lists take 20 upwards for both,
// and restarts continue after them: with two lists at 20 and 21, the first restart is numId 22.
// Each restart's list must be a valid index into lists.
std::string numbering_xml_for(const std::vector<std::vector<model::HeadingLevel>>& lists,
                              const std::vector<Restart>& restarts) {
  std::string out(kXmlDecl);
  out.reserve(24000);
  out += "<w:numbering";
  out += kMainNs;
  out += ">";
  static constexpr std::string_view kBullets[] = {"&#8226;", "&#9702;", "&#9642;"};
  static constexpr std::string_view kOrdered[] = {"decimal", "lowerLetter", "lowerRoman"};
  out += R"(<w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="hybridMultilevel"/>)";
  for (int i = 0; i < 9; ++i) out += base_level(i, "bullet", kBullets[i % 3]);
  out += "</w:abstractNum>";
  static constexpr std::string_view kFirst[] = {"decimal", "lowerLetter", "upperLetter",
                                                "lowerRoman", "upperRoman"};
  for (int a = 1; a <= 5; ++a) {
    out += R"(<w:abstractNum w:abstractNumId=")" + std::to_string(a) +
           R"("><w:multiLevelType w:val="hybridMultilevel"/>)";
    // Only the outermost level differs between the five ordered lists; deeper ones cycle by i % 3.
    // For a = 3, level 0 is upperLetter with "%1.", level 1 lowerLetter with "%2.", and level 3
    // decimal with "%4.".
    for (int i = 0; i < 9; ++i)
      out += base_level(i, i == 0 ? kFirst[a - 1] : kOrdered[i % 3],
                        "%" + std::to_string(i + 1) + ".");
    out += "</w:abstractNum>";
  }
  // Collected apart because the schema wants every w:abstractNum ahead of the first w:num.
  std::string headings, nums;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const std::string id = std::to_string(20 + i);
    headings +=
        R"(<w:abstractNum w:abstractNumId=")" + id + R"("><w:multiLevelType w:val="multilevel"/>)";
    for (int k = 0; k < 9; ++k) {
      model::HeadingLevel made;
      // The model has six heading levels but nine are written, so the last three are filled with
      // plain decimals, "%7" to "%9".
      if (k >= 6) {
        made.fmt = "decimal";
        made.text = "%" + std::to_string(k + 1);
        made.start = 1;
      }
      headings += heading_level(k, k < 6 ? lists[i][k] : made);
    }
    headings += "</w:abstractNum>";
    nums += R"(<w:num w:numId=")" + id + R"("><w:abstractNumId w:val=")" + id + R"("/></w:num>)";
  }
  for (std::size_t j = 0; j < restarts.size(); ++j) {
    // heading_restarts lets values up to 100000 through, so the range Word accepts is enforced
    // here: 40000 is written as 1.
    const std::int64_t start =
        restarts[j].start < 0 || restarts[j].start > 32767 ? 1 : restarts[j].start;
    nums += R"(<w:num w:numId=")" + std::to_string(20 + lists.size() + j) +
            R"("><w:abstractNumId w:val=")" + std::to_string(20 + restarts[j].list) +
            R"("/><w:lvlOverride w:ilvl=")" + std::to_string(restarts[j].level - 1) +
            R"("><w:startOverride w:val=")" + std::to_string(start) +
            R"("/></w:lvlOverride></w:num>)";
  }
  out += headings;
  out +=
      R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>)";
  for (int n = 3; n <= 6; ++n)
    out += R"(<w:num w:numId=")" + std::to_string(n) + R"("><w:abstractNumId w:val=")" +
           std::to_string(n - 1) + R"("/></w:num>)";
  out += nums;
  out += "</w:numbering>";
  return out;
}

// Returns the numbering with the pictures added, plus the relationships part that ties them to
// their media files. Without names the numbering comes back untouched and the second string is
// empty. Picture k uses bullet id k, relationship rId k+1, and 10000 + k as both abstract id and
// numId.
std::pair<std::string, std::string> with_picture_bullets(std::string numbering,
                                                         const std::vector<std::string>& names) {
  if (names.empty()) return {std::move(numbering), std::string()};
  std::string pics, abstracts, nums, rels(kXmlDecl);
  rels += kRelsOpen;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string n = std::to_string(k), id = std::to_string(10000 + k);
    pics +=
        R"(<w:numPicBullet w:numPicBulletId=")" + n + R"("><w:pict><v:shape id="_x0000_i)" +
        std::to_string(1025 + k) +
        R"(" type="#_x0000_t75" style="width:9pt;height:9pt" o:bullet="t"><v:imagedata r:id="rId)" +
        std::to_string(k + 1) + R"(" o:title=""/></v:shape></w:pict></w:numPicBullet>)";
    abstracts += R"(<w:abstractNum w:abstractNumId=")" + id +
                 R"("><w:multiLevelType w:val="hybridMultilevel"/>)";
    for (int i = 0; i < 9; ++i)
      abstracts +=
          R"(<w:lvl w:ilvl=")" + std::to_string(i) +
          R"("><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="&#61623;"/><w:lvlPicBulletId w:val=")" +
          n + R"("/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left=")" +
          std::to_string(720 * (i + 1)) +
          R"(" w:hanging="360"/></w:pPr><w:rPr><w:rFonts w:ascii="Symbol" w:hAnsi="Symbol" w:hint="default"/></w:rPr></w:lvl>)";
    abstracts += "</w:abstractNum>";
    nums += R"(<w:num w:numId=")" + id + R"("><w:abstractNumId w:val=")" + id + R"("/></w:num>)";
    rels += R"(<Relationship Id="rId)" + std::to_string(k + 1) + R"(" Type=")" +
            std::string(kRelType) + R"(image" Target="media/)" + xml_escape(names[k]) + R"("/>)";
  }
  rels += "</Relationships>";
  // The bullet shapes use the v and o prefixes, so both must be declared on the root. The search
  // includes the space after the tag name, so the root must already carry an attribute; without a
  // match, replace would throw.
  numbering.replace(
      numbering.find("<w:numbering "), 13,
      R"(<w:numbering xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" )");
  // The schema order is picture bullets, abstract numberings, then instances, so each group goes
  // in at its own place. The trailing space in "<w:num " keeps the search from stopping at
  // w:numFmt or w:numPicBullet, and starting past the inserted pictures skips text already known.
  const std::size_t first_abstract = numbering.find("<w:abstractNum ");
  numbering.insert(first_abstract, pics);
  const std::size_t first_num = numbering.find("<w:num ", first_abstract + pics.size());
  numbering.insert(first_num, abstracts);
  numbering.insert(numbering.rfind("</w:numbering>"), nums);
  return {std::move(numbering), std::move(rels)};
}

// Adds one instance per entry, numbered from 40000, that overrides only the start of level 0. The
// pair holds an abstract id, which must already exist in the numbering, and the start value: {1,
// 5} as the first entry makes numId 40000 count from 5 on abstract 1. Equal entries still get
// separate instances.
std::string with_list_starts(std::string numbering,
                             const std::vector<std::pair<std::uint32_t, std::int64_t>>& starts) {
  std::string nums;
  for (std::size_t k = 0; k < starts.size(); ++k)
    nums += R"(<w:num w:numId=")" + std::to_string(40000 + k) + R"("><w:abstractNumId w:val=")" +
            std::to_string(starts[k].first) +
            R"("/><w:lvlOverride w:ilvl="0"><w:startOverride w:val=")" +
            std::to_string(starts[k].second) + R"("/></w:lvlOverride></w:num>)";
  numbering.insert(numbering.rfind("</w:numbering>"), nums);
  return numbering;
}

}  // namespace orvel_docx::docx_export
