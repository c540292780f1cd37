// One block of the body as WordprocessingML: paragraphs of every style with
// their properties in the schema's order, captions, lists, rules, page
// breaks, display equations; tables go to tables.cpp.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>

#include "docx_export/state.h"
#include "docx_keep/properties.h"
#include "docx_model/chars.h"
#include "docx_model/validators.h"
#include "docx_text/paragraph_block.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_export {

using docx_model::xml_escape;

// Rounds to a whole number and saturates: 2.5 gives 3 and -2.5 gives -3. NaN gives 0, because
// converting it to an integer is undefined.
std::int64_t round_i(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);  // halves away from zero
  // 9.2e18 lies just below the largest 64-bit value, so whatever passes both tests fits the cast.
  if (r >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

// Reads the level from "Heading" and a number from 1 to 6, with leading zeros or one "+" allowed:
// "Heading03" gives 3, "Heading7" fails. `level` is written only on success.
bool heading_number(std::string_view style, std::uint32_t& level) {
  if (!style.starts_with("Heading")) return false;
  std::string_view rest = style.substr(7);
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return false;
  std::uint32_t n = 0;
  const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  // With only digits left, the one parse error possible is a number too large for 32 bits, which
  // ec reports.
  if (ec != std::errc() || n < 1 || n > 6) return false;
  level = n;
  return true;
}

namespace {

// A whole text as a finite number, or nothing: "1.5" and "+1.5" parse, "1.5x" does not, since the
// parse must end at the last byte.
std::optional<double> number(std::string_view s) {
  s = orvel_base::trim_white_space(s);
  // std::from_chars takes no leading "+", so it is removed first.
  if (s.starts_with('+')) s.remove_prefix(1);
  double v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // std::from_chars also reads "inf" and "nan", which isfinite then refuses.
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// Zero counts as a value and is written out; an absent, negative or non-finite value, or one above
// 200 points, leaves the attribute away.
bool spacing_value(std::optional<float> v) {
  return v && std::isfinite(*v) && *v >= 0 && *v <= 200;
}

// Two overloads for two ways to pass the names: a braced list at the call, or one of the arrays
// below.
std::string kept(std::string_view k, std::initializer_list<std::string_view> names) {
  return docx_keep::xml(k, 1, names);
}
std::string kept(std::string_view k, std::span<const std::string_view> names) {
  return docx_keep::xml(k, 1, names);
}

// Kept paragraph properties, each list at its place in the order of w:pPr.
constexpr std::string_view kKeptA[] = {"framePr"};
constexpr std::string_view kKeptB[] = {"suppressAutoHyphens", "kinsoku",      "wordWrap",
                                       "overflowPunct",       "topLinePunct", "autoSpaceDE",
                                       "autoSpaceDN"};
constexpr std::string_view kKeptC[] = {"adjustRightInd", "snapToGrid"};

// The name goes in as it stands, so a caller must pass one that needs no XML escaping. The id is
// what ties a start to its bookmark_end.
std::string bookmark_start(std::uint32_t id, std::string_view name) {
  return R"(<w:bookmarkStart w:id=")" + std::to_string(id) + R"(" w:name=")" + std::string(name) +
         R"("/>)";
}
std::string bookmark_end(std::uint32_t id) {
  return R"(<w:bookmarkEnd w:id=")" + std::to_string(id) + R"("/>)";
}

// The paragraph mark's size, written where it differs from its style's:
// Word sets the last line at least as tall as the mark. The mark takes the
// size of the last text before it, as Word gives it to a paragraph set in
// one size; an empty paragraph is as tall as its mark however small a
// height of its own ("at least"), so one lower than its style's line is
// given a mark whose line fits in it.
std::string mark_xml(const WriteState& ws, const std::string& style,
                     const std::vector<model::Run>& runs, std::string_view line_height) {
  // Without a known face for the style there is no size to compare with, so nothing is written.
  const auto face = ws.style_faces.find(style);
  if (face == ws.style_faces.end()) return {};
  const auto& [size, font] = face->second;
  std::int64_t half_points = 0;
  // Searched from the end, passing over runs without text, note references, superscripts and
  // subscripts, whose size says nothing about the line's.
  const auto last = std::find_if(runs.rbegin(), runs.rend(), [](const model::Run& r) {
    return !r.text.empty() && r.note_id.empty() && !r.sup && !r.sub;
  });
  if (last != runs.rend()) {
    // Written as a negated range so that NaN is refused along with sizes outside 1 to 1638 points.
    if (!(last->size_pt >= 1 && last->size_pt <= 1638)) return {};
    half_points = round_i(2.0 * last->size_pt);
  } else if (runs.empty()) {
    const std::string_view lh = orvel_base::trim_white_space(line_height);
    if (!lh.ends_with("pt")) return {};
    const auto height = number(lh.substr(0, lh.size() - 2));
    if (!height || *height < 4 || *height > 200) return {};
    const double factor = docx_import::line_factor(font);
    // The style's own line already fits the height, within a small tolerance, so the mark may keep
    // its size.
    if (size * factor <= *height + 0.05) return {};
    // Rounded down so that the mark's line never exceeds the height. With a height of 10 points
    // and a factor of 1.25, 20 / 1.25 gives 16 half-points: 8 points, whose line is 10.
    half_points = static_cast<std::int64_t>(std::floor(2 * *height / factor));
  }
  // half_points is still 0 when there are runs but none qualified, for example a paragraph holding
  // only a note reference; that also ends here.
  if (half_points < 2 || half_points == round_i(2.0 * size)) return {};
  const std::string v = std::to_string(half_points);
  return R"(<w:rPr><w:sz w:val=")" + v + R"("/><w:szCs w:val=")" + v + R"("/></w:rPr>)";
}

// A paragraph's w:pBdr: its own sides where each holds, and with `rule` the
// line under it in which a rule after it is written.
std::string borders_xml(const std::vector<std::string>& sides, bool rule) {
  static constexpr std::string_view kNames[] = {"top", "left", "bottom", "right", "between"};
  std::string out;
  for (std::size_t i = 0; i < 5; ++i) {
    // The rule takes the place of the paragraph's own bottom side, as w:pBdr can hold only one
    // w:bottom.
    if (i == 2 && rule) {
      out += R"(<w:bottom w:val="single" w:sz="6" w:space="1" w:color="C9D0DC"/>)";
      continue;
    }
    // A list shorter than five sides is fine: the missing ones are left out, as are those
    // para_border_ok refuses.
    if (i < sides.size() && docx_model::para_border_ok(sides[i]))
      out += border_side_xml(kNames[i], sides[i]);
  }
  return out.empty() ? out : "<w:pBdr>" + out + "</w:pBdr>";
}

// A paragraph's or list item's w:pBdr and w:shd.
std::string box_xml(const std::vector<std::string>& sides, std::string_view shade, bool rule) {
  std::string out = borders_xml(sides, rule);
  if (docx_model::hex_colour_ok(shade))
    out += R"(<w:shd w:val="clear" w:color="auto" w:fill=")" + docx_model::hex_colour_upper(shade) +
           R"("/>)";
  return out;
}

// Writes each item as a paragraph of its own that shares one w:numId. First the numbering is
// chosen from the list's kind, hidden markers and level marks; then the items are written with
// their properties in the order w:pPr demands.
std::string list_xml(WriteState& ws, const model::Block& block, Rels& rels, std::int64_t width) {
  const std::uint32_t kind = list_kind(block);
  std::uint16_t mask = 0;
  // One bit for each level with a hidden marker: hidden markers at levels 0 and 2 give 1 + 4 = 5.
  // Deeper levels count as 8, the last that WordprocessingML has.
  for (const auto& item : block.items)
    if (item.marker_hidden)
      mask |= static_cast<std::uint16_t>(1u << std::min<std::uint32_t>(item.level, 8));
  const std::string key = level_marks_key(block);
  std::uint32_t num = kind;
  if (mask != 0 || !key.empty()) {
    const HiddenNum wanted{kind, mask, key};
    // The combination must already be in ws.hidden_nums; its place there gives the id, 1000 for
    // the first and 1002 for the third. One that is not found falls back to the plain numbering of
    // its kind.
    const auto it = std::find(ws.hidden_nums.begin(), ws.hidden_nums.end(), wanted);
    if (it != ws.hidden_nums.end())
      num = 1000 + static_cast<std::uint32_t>(it - ws.hidden_nums.begin());
  }
  if (!block.ordered && !block.bullet_data.empty()) ws.lose("picture bullet");
  if (block.ordered) {
    // A numbered list of its own: it counts from its start (0 and 1 both
    // count from one), not on from the list before it.
    const std::uint32_t abstract = num >= 1000 ? num : num - 1;
    // The abstract id of a plain kind is one below its num, so kind 2 refers to 1, while ids from
    // 1000 up are used for both.
    ws.list_starts.emplace_back(abstract, std::clamp<std::int64_t>(block.start, 1, 32767));
    // The id is the place of the entry just added, so the first numbered list gets 40000. Removing
    // or reordering entries of list_starts would break ids already written.
    num = 40000 + static_cast<std::uint32_t>(ws.list_starts.size() - 1);
  }
  std::string out;
  for (const auto& item : block.items) {
    const std::uint32_t level = std::min<std::uint32_t>(item.level, 8);
    std::uint32_t n = 0;
    // "Heading03" or "Heading+3" is written as the style id Word knows, "Heading3".
    const std::string style =
        heading_number(item.style, n) ? "Heading" + std::to_string(n) : "ListParagraph";
    out += R"(<w:p><w:pPr><w:pStyle w:val=")" + xml_escape(style) + R"("/>)" +
           kept(item.kept, std::span(kKeptA));
    out += R"(<w:numPr><w:ilvl w:val=")" + std::to_string(level) + R"("/><w:numId w:val=")" +
           std::to_string(num) + R"("/></w:numPr>)";
    if (item.no_line_numbers) out += "<w:suppressLineNumbers/>";
    out += box_xml(item.para_borders, item.para_shade, false);
    out += tabs_xml(item.tabs) + kept(item.kept, std::span(kKeptB));
    if (item.rtl) out += "<w:bidi/>";
    out += kept(item.kept, std::span(kKeptC));
    // An item's line multiple is counted in the font of its own runs, while paragraph_xml passes
    // its style's font instead.
    out += spacing_of(ws, item.space_before_pt, item.space_after_pt, item.line_height, item.runs);
    const bool indent_ok =
        item.indent_pt && std::isfinite(*item.indent_pt) && std::fabs(*item.indent_pt) <= 400;
    // A hang of nothing is written as one: the item's later lines start
    // where its marker does. A hang below nothing is a first-line indent:
    // the marker stands that far in from the later lines.
    const bool hang_ok = item.hang_pt && std::isfinite(*item.hang_pt) &&
                         (*item.hang_pt == 0 || std::fabs(*item.hang_pt) > 0.5f) &&
                         std::fabs(*item.hang_pt) <= 200;
    if (indent_ok || hang_ok) {
      // In twips, 20 to a point: level 1 with an indent of 10 points gives 200 + 720 + 720 = 1640.
      // A negative indent can at most bring the item back to 0.
      const std::int64_t left = std::max<std::int64_t>(
          0, (indent_ok ? round_i(20.0f * *item.indent_pt) : 0) + 720 * level + 720);
      // Without a usable hang of its own an item gets 360 twips. A hang of -18 points gives -360
      // and is written as w:firstLine="360", since w:hanging takes no negative value.
      const std::int64_t hanging = hang_ok ? round_i(20.0f * *item.hang_pt) : 360;
      out += R"(<w:ind w:left=")" + std::to_string(left) +
             (hanging < 0 ? R"(" w:firstLine=")" + std::to_string(-hanging)
                          : R"(" w:hanging=")" + std::to_string(hanging)) +
             R"("/>)";
    }
    out += kept(item.kept, {"mirrorIndents"}) + kept(item.kept, {"textAlignment"}) +
           kept(item.kept, {"cnfStyle"});
    out += mark_xml(ws, style, item.runs, item.line_height);
    out += "</w:pPr>";
    RunJoin join;
    for (const auto& run : item.runs) {
      // A picture run goes straight to the output, past the link and joining steps below.
      if (run.picture) {
        out += picture_run(ws, run, rels, width);
        continue;
      }
      // When the link is empty or link_ok refuses it, rid stays empty and the run is written
      // without a link.
      std::optional<std::string> rid;
      if (!run.link.empty() && link_ok(run.link))
        rid = rels.add(hyperlink_type(), link_target(run.link), true);
      append_run(out, run_xml(ws, run, rid), join);
    }
    out += "</w:p>";
  }
  return out;
}

// Builds the properties in p and the runs in content, then wraps both. The appends to p follow the
// child order of w:pPr, so a new property has to go in at its schema position. The call also
// changes ws: it uses up pending flags and advances heading, caption and bookmark counters, so
// blocks must be written once and in document order.
std::string paragraph_xml(WriteState& ws, const model::Block& block, Rels& rels,
                          std::int64_t width) {
  static const std::unordered_set<std::string_view> kStyles = {
      "Body",     "Code",     "Title",    "Quote",    "Caption",  "Subtitle",     "Heading1",
      "Heading2", "Heading3", "Heading4", "Heading5", "Heading6", "ListParagraph"};
  // A style outside the set is written as "Body", so from here on the name needs no escaping.
  const std::string style = kStyles.contains(block.style) ? block.style : "Body";
  const bool heading = style.starts_with("Heading");
  std::string p = R"(<w:pStyle w:val=")" + style + R"("/>)";
  // Every heading style keeps with the next paragraph: a heading's own
  // would read back as its style's.
  if (block.keep_next && !heading) p += "<w:keepNext/>";
  if (block.keep_together) p += "<w:keepLines/>";
  p += kept(block.kept, std::span(kKeptA));
  // Written only where the paragraph differs from the document's default, in either direction.
  if (ws.widow_default_off && !block.no_widow_control) p += "<w:widowControl/>";
  if (!ws.widow_default_off && block.no_widow_control) p += R"(<w:widowControl w:val="0"/>)";

  // Heading numbering.
  if (ws.headings_numbered && !block.number_off && !ws.heading_num_now.empty()) {
    // A list number past the end uses the last list. The emptiness test above keeps size() - 1
    // from wrapping round.
    const std::size_t r = std::min<std::size_t>(block.number_list, ws.heading_num_now.size() - 1);
    std::uint32_t n = 0;
    if (heading && heading_number(style, n)) {
      if (ws.top_level && block.number_at && *block.number_at <= 100000 &&
          ws.heading_restarts_written < ws.heading_restarts_total) {
        // A restart gets a num of its own, numbered on from the lists: with two lists the first
        // restart is 22 and the next 23. Storing it in heading_num_now makes later headings of
        // that list count on from the restart.
        ws.heading_num_now[r] = 20 + static_cast<std::uint32_t>(ws.heading_num_now.size()) +
                                ws.heading_restarts_written;
        ++ws.heading_restarts_written;
      }
      // The block's own level, when it is 1 to 6, wins over the one in the style name. w:ilvl
      // counts from 0, hence the subtraction.
      const std::uint32_t level =
          block.number_level >= 1 && block.number_level <= 6 ? block.number_level : n;
      p += R"(<w:numPr><w:ilvl w:val=")" + std::to_string(level - 1) + R"("/><w:numId w:val=")" +
           std::to_string(ws.heading_num_now[r]) + R"("/></w:numPr>)";
    } else if (block.number_step >= 1 && block.number_step <= 6) {
      // A paragraph that is not a heading joins the list's current num at its own step, so it
      // takes part in the same count; step 2 becomes w:ilvl 1.
      p += R"(<w:numPr><w:ilvl w:val=")" + std::to_string(block.number_step - 1) +
           R"("/><w:numId w:val=")" + std::to_string(ws.heading_num_now[r]) + R"("/></w:numPr>)";
    }
  }
  if (block.no_line_numbers) p += "<w:suppressLineNumbers/>";
  // break_before and rule_below are meant for a single paragraph: exchange clears them as they are
  // read, or the next paragraph would repeat the break or the line.
  const bool broken = std::exchange(ws.break_before, false);
  p += box_xml(block.para_borders, block.para_shade, std::exchange(ws.rule_below, false));
  p += tabs_xml(block.tabs) + kept(block.kept, std::span(kKeptB));
  if (block.rtl) p += "<w:bidi/>";
  p += kept(block.kept, std::span(kKeptC));

  // The reader counts a paragraph's line multiple in its style's font, not
  // in a run's: so does the writer, or the spacing would change on every
  // save that goes through Word.
  std::vector<model::Run> face(1);
  // A style without an entry leaves the font empty, and spacing_of then uses the body font.
  if (auto it = ws.look_fonts.find(style); it != ws.look_fonts.end()) face[0].font = it->second;
  // A body paragraph's space equal to its style's is left to the style, as
  // it reads back: the file saved again then writes the same paragraph.
  std::optional<float> before = block.space_before_pt, after = block.space_after_pt;
  if (ws.top_level)
    if (auto it = ws.look_spaces.find(style); it != ws.look_spaces.end()) {
      const auto same = [](const std::optional<float>& a, const std::optional<float>& b) {
        return a && b && std::fabs(*a - *b) < 0.01f;
      };
      // A value that was reset is left out of w:spacing, so the style's own applies.
      if (same(before, it->second.first)) before.reset();
      if (same(after, it->second.second)) after.reset();
    }
  // Two sets of runs go in: face sets the font a line multiple is counted in, while the real runs
  // decide whether a height in points must be exact.
  std::string s =
      spacing_of(ws, before, after, block.line_height, face, block.line_exact, &block.runs);
  std::string a;
  if (block.space_auto == "both" || block.space_auto == "before")
    a += R"( w:beforeAutospacing="1")";
  if (block.space_auto == "both" || block.space_auto == "after") a += R"( w:afterAutospacing="1")";
  // The element may hold only one w:spacing, so the automatic attributes are spliced into the one
  // just built: substr(10) skips its opening bracket and name.
  if (!a.empty()) s = s.empty() ? "<w:spacing" + a + "/>" : "<w:spacing" + a + s.substr(10);
  p += s;

  // An em counts as 240 twips, which is 12 points, so an indent of 2 em gives 480.
  const std::int64_t left = block.indent_em > 0 ? round_i(240.0f * block.indent_em) : 0;
  if (block.first_line_pt && std::isfinite(*block.first_line_pt) &&
      std::fabs(*block.first_line_pt) <= 200) {
    const float f = *block.first_line_pt;
    if (f > 0) {
      p += R"(<w:ind w:left=")" + std::to_string(left) + R"(" w:firstLine=")" +
           std::to_string(round_i(20.0f * f)) + R"("/>)";
    } else if (f < 0) {
      const std::int64_t h = round_i(-20.0f * f);
      // The left indent is at least the hang, so the first line does not start outside the margin:
      // -18 points with 1 em gives max(240, 360) = 360.
      const std::int64_t l = block.indent_em > 0 ? std::max(left, h) : h;
      p += R"(<w:ind w:left=")" + std::to_string(l) + R"(" w:hanging=")" + std::to_string(h) +
           R"("/>)";
    } else {
      // A first line of zero is written out, because leaving it away would let the style's own
      // first-line indent apply.
      p += R"(<w:ind w:left=")" + std::to_string(left) + R"(" w:firstLine="0"/>)";
    }
  } else if (block.indent_em > 0) {
    p += R"(<w:ind w:left=")" + std::to_string(left) + R"("/>)";
  }
  p += kept(block.kept, {"mirrorIndents"}) + align_xml(block.align) +
       kept(block.kept, {"textAlignment"});
  // Levels 0 to 8 are outline levels; 9 stands for body text in the schema and is not written.
  if (block.outline && *block.outline < 9 && !heading)
    p += R"(<w:outlineLvl w:val=")" + std::to_string(*block.outline) + R"("/>)";
  p += kept(block.kept, {"cnfStyle"});
  if (block.caption_kind.empty()) p += mark_xml(ws, style, block.runs, block.line_height);

  // The page break becomes the first run of this paragraph, ahead of its bookmarks, so a reference
  // to the paragraph does not take in the break.
  std::string content = broken ? R"(<w:r><w:br w:type="page"/></w:r>)" : "";
  const auto target = block.id.empty() ? ws.xrefs.end() : ws.xrefs.find(block.id);
  // Null when the block has no id or nothing in ws.xrefs is kept for it; no reference bookmark is
  // written then.
  const XrefTarget* t = target == ws.xrefs.end() ? nullptr : &target->second;
  static const std::unordered_map<std::string_view, std::string_view> kLabels = {
      {"table", "Table"}, {"figure", "Figure"}, {"equation", "Equation"}};
  const auto label = kLabels.find(block.caption_kind);
  if (label == kLabels.end()) {
    if (t) content += bookmark_start(t->id, t->name);
    std::vector<std::uint32_t> tocs;
    for (const auto& name : block.toc_marks) {
      // A refused name, or any name once the ids have passed 199999, is skipped without using up
      // an id.
      if (!toc_mark_ok(name) || ws.toc_bookmark_id > 199999) continue;
      tocs.push_back(ws.toc_bookmark_id);
      content += bookmark_start(ws.toc_bookmark_id++, name);
    }
    content += runs_xml(ws, block.runs, rels, width, false);
    // Closed in reverse order, so the contents bookmarks nest within each other and inside the
    // reference bookmark.
    for (auto it = tocs.rbegin(); it != tocs.rend(); ++it) content += bookmark_end(*it);
    if (t) content += bookmark_end(t->id);
  } else {
    const std::string lbl(label->second);
    // Each caption kind has its own count, starting at 1. The number is stored as the SEQ field's
    // result, so it shows before any field is updated.
    const std::uint32_t n = ++ws.captions[block.caption_kind];
    // A caption target uses three ids in a row: id spans the label and number ("Table 3"), id + 1
    // the number alone, and id + 2 the caption's text. Ids given to targets must leave room for
    // all three.
    if (t) content += bookmark_start(t->id, t->name);
    content += R"(<w:r><w:t xml:space="preserve">)" + lbl + " </w:t></w:r>";
    if (t) content += bookmark_start(t->id + 1, t->name + "_n");
    content +=
        R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> SEQ )" +
        lbl +
        R"( \* ARABIC </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>)" +
        std::to_string(n) + R"(</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>)";
    if (t)
      content +=
          bookmark_end(t->id + 1) + bookmark_end(t->id) + bookmark_start(t->id + 2, t->name + "_t");
    content += runs_xml(ws, block.runs, rels, width, false);
    if (t) content += bookmark_end(t->id + 2);
  }
  return "<w:p><w:pPr>" + p + "</w:pPr>" + content + "</w:p>";
}

}  // namespace

// Builds w:spacing from whichever of the three values are usable, or gives an empty text when none
// is. `runs` provide the font for a line multiple; `sized`, when given, replaces them for
// measuring a height in points.
std::string spacing_of(const WriteState& ws, std::optional<float> before,
                       std::optional<float> after, std::string_view line_height,
                       const std::vector<model::Run>& runs, bool exact,
                       const std::vector<model::Run>* sized) {
  std::string a;
  // Twentieths of a point: 6 points are written as 120.
  if (spacing_value(before))
    a += R"( w:before=")" + std::to_string(round_i(20.0f * *before)) + R"(")";
  if (spacing_value(after)) a += R"( w:after=")" + std::to_string(round_i(20.0f * *after)) + R"(")";
  const std::string_view lh = orvel_base::trim_white_space(line_height);
  if (lh.ends_with("pt")) {
    // A height in points is laid out as that height: exactly where Word
    // set it so, or where the letters' own single line is taller (the
    // reader raises an at-least height to that line); else at least.
    docx_import::BodyLook body;
    body.font = ws.body_font;
    const auto single = docx_import::sized_single_line(sized ? *sized : runs, body);
    if (auto v = number(lh.substr(0, lh.size() - 2)); v && *v >= 4 && *v <= 200) {
      // With a height of 12 points and letters whose single line is 13.8, "atLeast" would let the
      // line grow to 13.8, so "exact" is written to hold it at 12.
      const bool lines_exact = exact || (single && *single > static_cast<float>(*v) + 0.05F);
      a += R"( w:line=")" + std::to_string(round_i(20.0 * *v)) + R"(" w:lineRule=")" +
           (lines_exact ? "exact" : "atLeast") + R"(")";
    }
  } else if (auto m = number(lh); m && *m >= 0.5 && *m <= 5) {
    // The first run that names a font decides; the body font serves when none does.
    std::string_view font = ws.body_font;
    for (const auto& r : runs)
      if (!r.font.empty()) {
        font = r.font;
        break;
      }
    const float factor = docx_import::line_factor(font);
    // Word counts an "auto" line in 240ths of the font's single line, so the font's factor is
    // divided out first: a multiple of 1.5 with a factor of 1.25 gives 1.2, written as 288.
    const float multiple = std::clamp(static_cast<float>(*m) / factor, 0.5f, 5.0f);
    a += R"( w:line=")" + std::to_string(round_i(240.0f * multiple)) + R"(" w:lineRule="auto")";
  }
  return a.empty() ? a : "<w:spacing" + a + "/>";
}

// WordprocessingML calls justified text "both". An unknown or empty alignment gives nothing, which
// leaves the style's in force.
std::string align_xml(std::string_view align) {
  static const std::unordered_map<std::string_view, std::string_view> kAlign = {
      {"left", "left"}, {"right", "right"}, {"center", "center"}, {"justify", "both"}};
  const auto it = kAlign.find(align);
  return it == kAlign.end() ? std::string()
                            : R"(<w:jc w:val=")" + std::string(it->second) + R"("/>)";
}

std::string tabs_xml(const std::vector<model::TabStop>& tabs) {
  static const std::unordered_set<std::string_view> kKinds = {"left", "right", "center", "decimal",
                                                              "bar"};
  static const std::unordered_set<std::string_view> kLeaders = {
      "", "dot", "heavy", "hyphen", "middleDot", "underscore"};
  std::string out;
  int written = 0;
  for (const auto& t : tabs) {
    // Word keeps at most 64 tab stops in a paragraph. Only stops written are counted, so refused
    // ones use up no place.
    if (written == 64) break;
    // The limit of 31680 twips is 22 inches either way. Kind and leader must be in the sets, which
    // is also why they can be written without escaping.
    if (!kKinds.contains(t.kind) || !kLeaders.contains(t.leader) || t.pos < -31680 || t.pos > 31680)
      continue;
    out += R"(<w:tab w:val=")" + t.kind + R"(")";
    if (!t.leader.empty()) out += R"( w:leader=")" + t.leader + R"(")";
    out += R"( w:pos=")" + std::to_string(t.pos) + R"("/>)";
    ++written;
  }
  return out.empty() ? out : "<w:tabs>" + out + "</w:tabs>";
}

// Picks the writer by the block's kind; an unknown kind is written as a paragraph. The result can
// be empty, when the block has nothing that can be written.
std::string block_xml(WriteState& ws, const model::Block& block, Rels& rels,
                      std::int64_t max_width) {
  const std::string& kind = block.kind;
  // The same line that borders_xml draws under a paragraph for rule_below; keep the two alike, or
  // rules in one document will look different.
  if (kind == "rule")
    return R"(<w:p><w:pPr><w:pBdr><w:bottom w:val="single" w:sz="6" w:space="1" w:color="C9D0DC"/></w:pBdr></w:pPr></w:p>)";
  if (kind == "pagebreak") return R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)";
  if (kind == "equation") {
    // Only math that omml_is_ours accepts is copied in as it is. Other math is reported as lost
    // and its TeX source written as plain centred text; without TeX the block disappears.
    const std::string_view omml = orvel_base::trim_white_space(block.omml);
    if (omml_is_ours(omml))
      return R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><m:oMathPara>)" + std::string(omml) +
             "</m:oMathPara></w:p>";
    if (!block.omml.empty()) ws.lose("equation kept from Word");
    if (block.tex.empty()) return {};
    return R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t xml:space="preserve">)" +
           xml_escape(block.tex) + "</w:t></w:r></w:p>";
  }
  if (kind == "textbox") return "<w:p>" + textbox_runs(ws, block, max_width, rels) + "</w:p>";
  if (kind == "shape") {
    const std::string run = shape_run(ws, block, rels);
    // An empty run gives no paragraph at all, as an empty one would add a blank line to the page.
    return run.empty() ? run : "<w:p>" + run + "</w:p>";
  }
  if (kind == "image" || kind == "chart") {
    const std::string run = image_block_run(ws, block, std::nullopt, max_width, rels);
    return run.empty() ? run : "<w:p>" + run + "</w:p>";
  }
  if (kind == "table") return table_xml(ws, block, rels, max_width);
  if (kind == "list") return list_xml(ws, block, rels, max_width);
  return paragraph_xml(ws, block, rels, max_width);
}

}  // namespace orvel_docx::docx_export
