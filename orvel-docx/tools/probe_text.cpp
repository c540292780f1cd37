// docx-probe's views of the text converters: the numbering definitions with
// the numbers Word shows for the document's list paragraphs, and what the
// numbered headings become.
#include <sstream>

// GCC 12 reports a false overlap in an inlined std::string assignment here.
#pragma GCC diagnostic ignored "-Wrestrict"

#include "docx_model/chars.h"
#include "docx_model/json.h"
#include "docx_text/heading_numbers.h"
#include "number_walk.h"
#include "probe.h"

namespace docx_probe {

namespace {

using namespace orvel_docx;

// The first four keys are always present. The others appear only when set, so a missing key means
// an empty, false or absent value; an optional number that is present is written even when it is
// 0.
Json level_json(std::uint32_t index, const docx_import::Level& l) {
  Json j{{"ilvl", index}, {"numFmt", l.num_fmt}, {"lvlText", l.lvl_text}, {"start", l.start}};
  if (!l.lvl_jc.empty()) j["lvlJc"] = l.lvl_jc;
  if (!l.suff.empty()) j["suff"] = l.suff;
  if (l.restart) j["lvlRestart"] = *l.restart;
  if (l.is_lgl) j["isLgl"] = true;
  if (l.vanish) j["vanish"] = true;
  if (!l.bullet_font.empty()) j["font"] = l.bullet_font;
  if (!l.pic_bullet_id.empty()) j["picBullet"] = l.pic_bullet_id;
  if (l.hanging_pt) j["hangingPt"] = *l.hanging_pt;
  if (l.left_twips) j["leftTwips"] = *l.left_twips;
  return j;
}

// The paragraph must have a num_id, which is dereferenced without a test; numbering filters for
// that before calling.
Json numbered_json(const number_walk::Paragraph& p) {
  Json j{{"numId", *p.num_id}, {"ilvl", p.level}};
  if (p.number) {
    j["number"] = p.number->text;
    j["fmt"] = p.number->fmt;
    j["value"] = p.number->value;
  } else {
    // A paragraph can belong to a list and still have no number, which shows as null.
    j["number"] = nullptr;
  }
  j["style"] = p.style;
  j["text"] = std::string(docx_model::chars::first(p.text, 40));
  return j;
}

// The numbers of a sequence "numId:ilvl,numId:ilvl,...".
Json sequence(docx_import::Numbering& numbering, std::string_view steps) {
  // The calls to next share one Numbering and run in the order given, so a step's result can
  // depend on those before it: "3:0,3:0,3:1" asks list 3 for level 0 twice and then for level 1.
  Json out = Json::array();
  std::stringstream in{std::string(steps)};
  std::string step;
  while (std::getline(in, step, ',')) {
    // Split at the last colon, so "a:b:1" means id "a:b" at level 1. A step with no colon, or with
    // a level that does not parse, uses level 0.
    const std::size_t colon = step.rfind(':');
    const std::string id = colon == std::string::npos ? step : step.substr(0, colon);
    const auto level = colon == std::string::npos ? std::optional<std::uint32_t>(0)
                                                  : docx_import::attr_u32(step.substr(colon + 1));
    const auto number = numbering.next(id, level.value_or(0));
    out.push_back(number ? Json(number->text) : Json(nullptr));
  }
  return out;
}

}  // namespace

// Reports the definitions and instances, then one of two things: the numbers for the given steps,
// or, without steps, the document's own list paragraphs.
Json numbering(const docx_import::Package& package, std::string_view file_name,
               std::optional<std::string_view> steps) {
  number_walk::Walk w = number_walk::walk(package);
  Json report{{"file", file_name}};
  Json abstracts = Json::object();
  // This map and the two like it below sort by key for a steady output order. They hold pointers
  // into w.numbering, which must not change while they are in use.
  std::map<std::string, const docx_import::Numbering::Levels*> sorted;
  for (const auto& [id, levels] : w.numbering.abstracts) sorted[id] = &levels;
  for (const auto& [id, levels] : sorted) {
    std::map<std::uint32_t, const docx_import::Level*> by_index;
    for (const auto& [i, l] : *levels) by_index[i] = &l;
    Json list = Json::array();
    for (const auto& [i, l] : by_index) list.push_back(level_json(i, *l));
    abstracts[id] = list;
  }
  report["abstracts"] = abstracts;
  std::map<std::string, const docx_import::Numbering::Instance*> nums;
  for (const auto& [id, n] : w.numbering.nums) nums[id] = &n;
  Json instances = Json::object();
  for (const auto& [id, n] : nums) {
    Json j{{"abstractNumId", n->abstract_id}};
    std::map<std::uint32_t, std::int64_t> overrides(n->overrides.begin(), n->overrides.end());
    // The inner object comes into being with the first override, keyed by level as a string; an
    // instance without overrides has no such key.
    for (const auto& [i, v] : overrides) j["startOverride"][std::to_string(i)] = v;
    j["ordered"] = w.numbering.ordered(id);
    // The relationships are read only when the numbering has pictures at all, and a missing part
    // counts as empty text.
    if (!w.numbering.pictures.empty()) {
      const auto rels = docx_import::relationships(
          docx_import::read_part(package, "word/_rels/numbering.xml.rels").value_or(""));
      if (const auto picture = w.numbering.bullet_picture(package, rels, id))
        j["bulletPicture"] = {{"mime", picture->first}, {"base64Length", picture->second.size()}};
    }
    instances[id] = j;
  }
  report["nums"] = instances;
  if (steps) {
    // Read anew and not taken from the walk, so the steps start from a fresh state whatever the
    // walk did to its own Numbering.
    docx_import::Numbering fresh = docx_import::Numbering::read(
        docx_import::read_part(package, "word/numbering.xml").value_or(""));
    report["sequence"] = sequence(fresh, *steps);
    return report;
  }
  Json paragraphs = Json::array();
  for (const auto& p : w.paragraphs) {
    if (p.num_id) paragraphs.push_back(numbered_json(p));
  }
  report["paragraphs"] = paragraphs;
  return report;
}

// Rebuilds just enough of the model, one block with one text run per paragraph, to run the heading
// conversion on it. Blocks and movers refer to each other by position, so both lists must keep
// their order until the conversion is done.
Json headings(const docx_import::Package& package, std::string_view file_name) {
  number_walk::Walk w = number_walk::walk(package);
  std::vector<docx_model::Block> blocks;
  std::vector<docx_import::Mover> movers;
  for (const auto& p : w.paragraphs) {
    docx_model::Block block;
    block.kind = "p";
    block.style = p.style;
    docx_model::Run text;
    text.text = p.text;
    block.runs = {text};
    // The last argument is true only for a heading style whose list level is a bullet; num_id is
    // tested before it is dereferenced.
    const auto kept = docx_import::keeps_number_text(
        p.number, p.style, !docx_import::blank(p.text), false, 0,
        p.style.starts_with("Heading") && p.num_id &&
            docx_import::is_bullet_level(w.numbering.find_level(*p.num_id, p.level)));
    const auto levels = p.num_id ? w.numbering.heading_levels(*p.num_id) : std::nullopt;
    // The number becomes a run of its own before the text: "1.2" and "Scope" read as "1.2 Scope".
    // The block gets numbering details only if the list's heading levels are known.
    if (kept && p.style.starts_with("Heading")) {
      docx_model::Run number;
      number.text = kept->text;
      number.text += ' ';
      block.runs.insert(block.runs.begin(), number);
      if (levels)
        block.work.numbering = docx_import::number_info_of(p.num_id, p.level, kept->text, *levels);
    } else if (p.number && levels && !p.style.starts_with("Heading") &&
               movers.size() < docx_import::kMostMovers) {
      // Reached only by paragraphs that are not headings but have a number and known heading
      // levels, and only until kMostMovers are collected. Later ones still become blocks, without
      // a mover.
      docx_import::Mover m;
      m.abstract_id = levels->first;
      m.instance_id = *p.num_id;
      m.number_text = p.number->text;
      m.list_levels = levels->second;
      // Levels run from 0 to 8, so a deeper one such as 11 is held at 8.
      m.list_level = std::min<std::uint32_t>(p.level, 8);
      // Taken before the block is added, so the current size is the index it is about to get.
      m.block_index = blocks.size();
      if (p.style == "Caption") {
        m.linked = true;
        // One more than the index this mover will have: the first mover gives 1. It must be set
        // before the push_back below.
        block.work.step_link = static_cast<std::uint32_t>(movers.size() + 1);
      }
      movers.push_back(std::move(m));
    }
    blocks.push_back(std::move(block));
  }
  Json report{{"file", file_name}};
  std::size_t numbered = 0;
  // Counted before the conversion gets the blocks, so it tells what went in and not what came out.
  for (const auto& b : blocks) numbered += b.work.numbering ? 1 : 0;
  report["numberedHeadings"] = numbered;
  report["candidates"] = movers.size();
  // The blocks are read again below for number fields that nothing above sets, so those values
  // come from this call. Without a result the report ends with the two counts and "converted":
  // false.
  const auto result = docx_import::headings_numbered_by_lists(blocks, movers);
  if (!result) {
    report["converted"] = false;
    return report;
  }
  report["converted"] = true;
  report["leftAsText"] = result->left_as_text;
  Json levels = Json::array();
  for (const auto& l : result->numbers) levels.push_back(Json::parse(docx_model::write(l)));
  report["headingNumbers"] = levels;
  report["headingLists"] = result->lists.size();
  Json marked = Json::array();
  for (const auto& b : blocks) {
    // Headings are listed in any case, other blocks only if they have a number step.
    if (!b.style.starts_with("Heading") && b.number_step == 0) continue;
    Json j{{"style", b.style},
           {"text", std::string(docx_model::chars::first(docx_import::runs_text(b.runs), 40))}};
    if (b.number_off) j["numberOff"] = true;
    // Tested for presence, whereas the list, level and step below are left out when zero.
    if (b.number_at) j["numberAt"] = *b.number_at;
    if (b.number_list) j["numberList"] = b.number_list;
    if (b.number_level) j["numberLevel"] = b.number_level;
    if (b.number_step) j["numberStep"] = b.number_step;
    marked.push_back(j);
  }
  report["blocks"] = marked;
  return report;
}

}  // namespace docx_probe
