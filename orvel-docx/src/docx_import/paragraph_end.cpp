// A finished w:p: a paragraph block, a heading, a list item, a page break,
// a rule or nothing in the body; a block of the open text box; or an item of
// the open table cell. The pictures and equations met inside it stand
// before it (or go back into its line), its bookmarks name its block, and a
// section it carried closes after it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "docx_common/style_rules.h"
#include "docx_fields/xrefs.h"
#include "docx_import/selections.h"
#include "docx_import/stages.h"
#include "docx_model/validators.h"
#include "docx_text/list_items.h"

namespace orvel_docx::docx_import {

namespace {

using docx_model::Block;
using docx_model::Run;
using docx_styles::ParaProps;

bool is_page_mark(const Run& run) { return run.br && run.text == "\f"; }

bool has_page_break(const std::vector<Run>& runs) {
  return std::any_of(runs.begin(), runs.end(), is_page_mark);
}

std::string editor_style(const ImportPass& pass, const std::string& style_id) {
  return pass.styles.ours(style_id).value_or(map_style(style_id));
}

void append_pagebreak(ImportPass& pass) {
  flush_pending_list(pass);
  Block block;
  block.kind = "pagebreak";
  pass.body.push_back(std::move(block));
}

// An empty paragraph is as tall as its mark: a mark set bigger or smaller
// than its style (by more than half a point) gives it a line height of its
// own, unless its spacing is a fixed height.
std::optional<std::string> empty_line_height(const ImportPass& pass, const ParaProps& props,
                                             const std::string& block_style,
                                             const std::string& font) {
  const ParaState& state = pass.para;
  const docx_styles::Props mark = state.mark.over(pass.styles.run_props(state.style_id, ""));
  if (!mark.size_pt || !std::isfinite(*mark.size_pt)) return std::nullopt;
  const docx_styles::Line line = props.line.value_or(docx_styles::Line{});
  if (line.kind != docx_styles::Line::Kind::Multiple) return std::nullopt;
  float style_size = pass.body_look.size_pt;
  if (auto dominant = pass.dominant_styles.find(block_style);
      dominant != pass.dominant_styles.end()) {
    if (auto size = pass.styles.look(dominant->second).size_pt; size && *size > 0)
      style_size = *size;
  }
  if (std::fabs(*mark.size_pt - style_size) <= 0.5F) return std::nullopt;
  const float factor = line_factor(mark.font ? pass.styles.font(*mark.font) : font);
  const float height =
      std::round(*mark.size_pt * factor * (std::isfinite(line.value) ? line.value : 1) * 10) / 10;
  if (!(height > 0) || height > 2000) return std::nullopt;
  return line_height_text(docx_styles::Line{docx_styles::Line::Kind::Points, height}, font);
}

// The paragraph's bookmark names go to the last "p" block it made, or wait
// for the next paragraph that makes one.
void place_bookmarks(ImportPass& pass, std::size_t from) {
  std::vector<std::string> names = std::move(pass.pending_bookmarks);
  pass.pending_bookmarks.clear();
  names.insert(names.end(), pass.para.names.begin(), pass.para.names.end());
  if (names.empty()) return;
  Block* target = nullptr;
  for (std::size_t i = pass.body.size(); i > from; --i) {
    if (pass.body[i - 1].kind == "p") {
      target = &pass.body[i - 1];
      break;
    }
  }
  if (!target) {
    pass.pending_bookmarks = std::move(names);
    return;
  }
  if (target->id.empty()) target->id = names.front();
  target->toc_marks = toc_marks(names);
  for (const auto& name : names) pass.name_targets.emplace(name, target->id);
}

// A cell paragraph: an item of the top-level cell, or lines of text of a
// nested one.
void cell_paragraph_end(ImportPass& pass) {
  ParaState& state = pass.para;
  const ParaProps& layer = table_paragraph_layer(pass);
  const ParaProps props = state.direct.over(pass.styles.para_props(state.style_id, layer));
  std::vector<Run> runs = std::move(state.para.runs);
  for (auto& block : pass.paragraph_blocks) {
    // An equation of a cell paragraph stays in its line.
    if (block.kind == "equation") {
      Run run;
      run.math = std::move(block.tex);
      run.omml = std::move(block.omml);
      runs.push_back(std::move(run));
    }
  }
  pass.paragraph_blocks.clear();
  pass.inline_slots.clear();
  std::erase_if(runs, [](const Run& r) { return r.picture && r.picture->data.empty(); });
  if (!pass.nested.empty()) {
    auto& cell = pass.nested.back().cell_runs;
    for (auto& run : runs) cell.push_back(std::move(run));
    Run br;
    br.br = true;
    cell.push_back(std::move(br));
    return;
  }
  if (!pass.table) return;
  CurrentCell& cell = pass.table->cell;
  if (!cell.first_align) cell.first_align = props.align.value_or("");
  CellParagraph item;
  item.runs = std::move(runs);
  const std::string num_id = props.num_id.value_or("0") == "0" ? "" : *props.num_id;
  const std::uint32_t ilvl = std::min<std::uint32_t>(props.level.value_or(0), 8);
  const Level* level = num_id.empty() ? nullptr : pass.numbering.find_level(num_id, ilvl);
  if (!num_id.empty()) {
    item.num_id = num_id;
    item.level = ilvl;
    // Cells count on in the list they belong to, as the body does.
    if (const auto numbered = pass.numbering.next(num_id, ilvl)) item.number = numbered->value;
    item.list_spacing = item_spacing(state.direct, props, item.runs, pass.body_look, ilvl,
                                     level ? level->left_twips : std::nullopt, pass.body_line);
    item.look.tabs = item_tabs(state.direct, pass.styles, state.style_id, level);
  } else {
    item.look.tabs = visible_tabs(props.tabs);
  }
  // A cell's paragraphs are written in the body's style under the table's
  // style: what a paragraph has from those is not its own, or a second save
  // would write it on the paragraph; a left alignment under a body set
  // otherwise is its own. The body's style holds its line spacing only when
  // it is not the writer's usual one; without it the table's style spaces
  // the lines.
  const docx_styles::Line usual{docx_styles::Line::Kind::Multiple,
                                static_cast<float>(docx_export::kDefaultLine) / 240};
  const docx_styles::Line body_line = pass.body_line.value_or(usual);
  const docx_styles::Line cell_line = layer.line && body_line == usual ? *layer.line : body_line;
  if (props.line && !(*props.line == cell_line)) {
    item.look.line_height = line_height_text(*props.line, pass.body_look.font);
    item.look.line_exact = props.line->kind == docx_styles::Line::Kind::Points;
  }
  // An at-least line under the letters' own single line is that line, as
  // in the body: the letters' own size, else (no run sized) their style's.
  if (props.line && props.line->kind == docx_styles::Line::Kind::AtLeast) {
    std::optional<std::string> raised;
    if (std::any_of(item.runs.begin(), item.runs.end(),
                    [](const Run& run) { return run.size_pt > 0; })) {
      raised = at_least_raised(item.runs, pass.body_look, props.line->value);
    } else if (const docx_styles::Look style = pass.styles.look(state.style_id, layer);
               style.size_pt) {
      raised = at_least_single(props.line->value, *style.size_pt,
                               style.font.empty() ? pass.body_look.font : style.font);
    }
    if (raised) item.look.line_height = std::move(*raised);
  }
  for (const auto& token : state.direct.kept) {
    if (!item.look.kept.empty()) item.look.kept += ';';
    item.look.kept += token;
  }
  // Its space before and after, Word's automatic spacing as 14 pt.
  item.look.before_pt = props.before_auto.value_or(false) ? 14.0F : props.before_pt.value_or(0);
  item.look.after_pt = props.after_auto.value_or(false) ? 14.0F : props.after_pt.value_or(0);
  ++pass.cell_spacing[{item.look.before_pt.value_or(0), item.look.after_pt.value_or(0)}];
  item.look.rtl = props.bidi.value_or(false);
  item.look.align = props.align.value_or("");
  const auto body = pass.dominant_styles.find("Body");
  const std::string body_align = body != pass.dominant_styles.end()
                                     ? pass.styles.para_props(body->second).align.value_or("")
                                     : std::string(docx_export::style_default_align("Body"));
  if (item.look.align == body_align)
    item.look.align.clear();
  else if (item.look.align.empty())
    item.look.align = "left";
  // Its first line and left edge, as a body paragraph keeps them (a hang
  // whose edge is the hang itself has no edge of its own).
  if (num_id.empty()) {
    const float first = props.first_line_pt.value_or(0);
    const float body_first = body != pass.dominant_styles.end()
                                 ? pass.styles.para_props(body->second).first_line_pt.value_or(0)
                                 : 0;
    if (std::fabs(first - body_first) > 0.05F) item.look.first_line_pt = first;
    const float left = props.left_twips.value_or(0);
    const bool hang_is_edge = first < 0 && std::fabs(left + first * 20) < 0.5F;
    if (!hang_is_edge) item.look.indent_em = round_tenth(left / 240);
  }
  // Its borders and fill, drawn as the body's are.
  item.look.borders = para_borders(props);
  item.look.shade = props.shade.value_or("");
  const bool text = runs_have_text(item.runs);
  if (state.direct.outline && text && num_id.empty()) item.outline = state.direct.outline;
  if (state.direct.outline && text && !num_id.empty()) ++pass.counters.outline_levels_dropped;
  cell.items.emplace_back(std::move(item));
}

// Word's stacking order of a floating drawing (wp:anchor relativeHeight),
// as the anchor reader kept it; 0 when it is not known.
std::uint64_t stacking_of(const Block& block) {
  if (!block.wrap) return 0;
  constexpr std::string_view kKey = "\"relativeHeight\":\"";
  const std::string& extra = block.wrap->extra;
  const std::size_t at = extra.find(kKey);
  if (at == std::string::npos) return 0;
  std::uint64_t value = 0;
  for (std::size_t i = at + kKey.size(); i < extra.size() && extra[i] >= '0' && extra[i] <= '9';
       ++i) {
    if (value > (UINT64_MAX - 9) / 10) return 0;
    value = value * 10 + static_cast<std::uint64_t>(extra[i] - '0');
  }
  return value;
}

bool out_of_flow(const Block& block) {
  return block.wrap && (block.wrap->mode == "front" || block.wrap->mode == "behind");
}

// The floating text boxes of a paragraph and the shapes kept beside them.
// The page places a text box in front of or behind the text where Word
// does; one that Word wraps text around stays in the flow, where any shape
// in front of the text would cover it. So a shape in front that Word
// stacks below such a text box goes behind the text: the box's text shows,
// as in Word, instead of a shape hiding it.
void stack_with_text_boxes(std::vector<Block>& shapes, std::vector<Block>& deferred) {
  std::uint64_t top = 0;
  for (Block& box : deferred) {
    if (box.kind != "textbox" || !box.wrap) continue;
    if (!out_of_flow(box)) {
      top = std::max(top, stacking_of(box));
      box.wrap.reset();
      // A box drawn on its shape keeps the shape's height; a plain one
      // takes its text's.
      if (box.preview.empty()) box.height_px = 0;
    }
  }
  if (top == 0) return;
  for (Block& shape : shapes) {
    if (shape.kind == "shape" && shape.wrap && shape.wrap->mode == "front" &&
        stacking_of(shape) < top) {
      shape.wrap->mode = "behind";
    }
  }
}

// Contextual spacing: a paragraph of the same Word style as the body
// paragraph just before it drops its space before when it says so, and the
// one before drops its space after when that one says so, as Word lays
// them out (an address's lines stand together).
void contextual_spacing(ImportPass& pass, ParaProps& props, const std::string& style_id) {
  if (pass.spaced_para_at == SIZE_MAX || pass.spaced_para_at + 1 != pass.body.size() ||
      pass.spaced_para_style != style_id)
    return;
  if (props.contextual.value_or(false)) {
    props.before_pt = 0.0F;
    props.before_auto = false;
  }
  if (pass.spaced_para_contextual) {
    Block& before = pass.body[pass.spaced_para_at];
    before.space_after_pt = 0.0F;
    if (before.space_auto == "both") before.space_auto = "before";
    if (before.space_auto == "after") before.space_auto.clear();
  }
}

void made_spaced_paragraph(ImportPass& pass, const ParaProps& props, const std::string& style_id) {
  pass.spaced_para_at = pass.body.back().kind == "p" ? pass.body.size() - 1 : SIZE_MAX;
  pass.spaced_para_style = style_id;
  pass.spaced_para_contextual = props.contextual.value_or(false);
}

}  // namespace

void paragraph_end(ImportPass& pass) {
  pass.in_paragraph = false;
  const bool text_box = !pass.text_boxes.empty();
  if (pass.table && !text_box) {
    cell_paragraph_end(pass);
    return;
  }
  ParaState& state = pass.para;
  std::vector<Run>& runs = state.para.runs;

  if (!text_box) stack_with_text_boxes(pass.paragraph_blocks, pass.deferred_blocks);
  // Pictures met in the paragraph: back into its line, or before it.
  std::vector<Block> extra = std::move(pass.paragraph_blocks);
  pass.paragraph_blocks.clear();
  std::vector<std::size_t> slots = std::move(pass.inline_slots);
  pass.inline_slots.clear();
  const bool content = runs_have_content(runs);
  const std::size_t placeholders = static_cast<std::size_t>(
      std::count_if(runs.begin(), runs.end(), [](const Run& r) { return r.picture.has_value(); }));
  // Several pictures in one line stay side by side in it, text or none.
  const bool in_line =
      (content || slots.size() > 1) && !state.para.caption && placeholders == slots.size() &&
      std::all_of(slots.begin(), slots.end(), [&](std::size_t s) { return s < extra.size(); });
  if (in_line && !slots.empty()) {
    std::size_t k = 0;
    for (Run& run : runs) {
      if (!run.picture) continue;
      const Block& picture = extra[slots[k++]];
      run.picture = docx_model::picture_of(picture);
      run.link = picture.link;
    }
    std::vector<bool> taken(extra.size(), false);
    for (std::size_t s : slots) taken[s] = true;
    std::vector<Block> rest;
    for (std::size_t i = 0; i < extra.size(); ++i)
      if (!taken[i]) rest.push_back(std::move(extra[i]));
    extra = std::move(rest);
  } else {
    if (content && !text_box) pass.counters.pictures_out_of_line += slots.size();
    std::erase_if(runs, [](const Run& r) { return r.picture.has_value(); });
  }

  std::string block_style = editor_style(pass, state.style_id);
  // A body paragraph with an outline level of its own is a heading, but only
  // by that level: a contents list that lists styles alone leaves it out.
  const bool by_outline = state.direct.outline && block_style == "Body";
  if (by_outline) {
    const std::uint32_t o = *state.direct.outline;
    block_style = o <= 4 ? "Heading" + std::to_string(o + 1) : "Heading6";
  }
  const bool has_text = runs_have_text(runs);
  if (block_style == "Title" && has_text && !text_box) {
    if (pass.title_seen) block_style = "Subtitle";
    pass.title_seen = true;
  }
  ParaProps props = state.direct.over(pass.styles.para_props(state.style_id));
  for (Block& b : extra) {
    if (b.kind != "image" || b.wrap) continue;
    const std::string align = props.align.value_or("");
    b.align = align == "right" || align == "end" ? "right" : align == "center" ? "" : "left";
    if (props.keep_next.value_or(false) && !has_text) b.keep_next = true;
  }
  std::string font = pass.styles.look(state.style_id).font;
  if (font.empty()) font = pass.body_look.font;
  // A picture or a chart standing in its paragraph's line alone keeps the
  // paragraph's spacing, as Word gives it.
  for (Block& b : extra) {
    if ((b.kind != "image" && b.kind != "chart") || b.wrap || text_box) continue;
    b.space_before_pt = props.before_pt.value_or(0);
    b.space_after_pt = props.after_pt.value_or(0);
  }

  const std::optional<std::string> num_id =
      props.num_id && *props.num_id != "0" ? props.num_id : std::nullopt;
  const std::uint32_t ilvl = std::min<std::uint32_t>(props.level.value_or(0), 8);
  std::optional<Numbered> numbered;
  if (num_id && !text_box && !(state.has_sect && !has_text))
    numbered = pass.numbering.next(*num_id, ilvl);

  std::size_t candidate = 0;
  if (numbered && !block_style.starts_with("Heading") &&
      pass.heading_candidates.size() < kMostHeadingCandidates) {
    if (auto levels = pass.numbering.heading_levels(*num_id)) {
      Mover mover;
      mover.abstract_id = levels->first;
      mover.instance_id = *num_id;
      mover.number_text = numbered->text;
      mover.list_levels = levels->second;
      mover.list_level = ilvl;
      mover.block_index = pass.body.size();
      pass.heading_candidates.push_back(std::move(mover));
      candidate = pass.heading_candidates.size();
    }
  }
  const bool heading = has_text && block_style.starts_with("Heading") && !text_box;
  const Level* level = num_id ? pass.numbering.find_level(*num_id, ilvl) : nullptr;
  const bool bullet_level = heading && num_id && is_bullet_level(level);
  // A heading in a text box cannot be a list item, so its bullet is lost;
  // so is a bullet its number has from elsewhere than its list level.
  const bool bullet_number = numbered && numbered->fmt == "bullet";
  if (has_text && block_style.starts_with("Heading") &&
      ((text_box && is_bullet_level(level)) || (heading && bullet_number && !bullet_level)))
    ++pass.counters.heading_bullets_dropped;
  std::optional<std::string> list_num_id;
  if (num_id && (bullet_level || block_style == "Body")) list_num_id = num_id;
  const std::optional<std::uint32_t> outline =
      outline_kept(state.direct.outline, list_num_id, block_style, false,
                   static_cast<std::uint32_t>(pass.text_boxes.size()));
  if (has_text && !text_box && state.direct.outline && !block_style.starts_with("Heading") &&
      !outline)
    ++pass.counters.outline_levels_dropped;

  std::optional<docx_model::NumberInfo> number_info;
  if (auto shown =
          keeps_number_text(numbered, block_style, has_text, false,
                            static_cast<std::uint32_t>(pass.text_boxes.size()), bullet_level)) {
    if (block_style.starts_with("Heading") && !bullet_number) {
      ++pass.counters.headings_numbered_as_text;
      if (auto levels = pass.numbering.heading_levels(*num_id))
        number_info = number_info_of(num_id, ilvl, shown->text, *levels);
    }
    Run number;
    number.text = shown->text + " ";
    runs.insert(runs.begin(), std::move(number));
    state.para.text_offset = shown->text.size() + 1;
    // A reference to this paragraph cannot follow a number written as text.
    for (const auto& name : state.names)
      if (pass.text_numbered_marks.size() < kMaxRefTargets) pass.text_numbered_marks.insert(name);
  }
  state.para.kept = state.direct.kept;
  state.para.tabs = props.tabs;

  auto make_block = [&]() {
    ParaContext context{block_style, pass.dominant_styles, pass.styles, props,
                        font,        number_info,          outline,     pass.body_look};
    Block b = paragraph_block(state.para, context);
    b.outline_heading = by_outline && b.style.starts_with("Heading");
    return b;
  };

  if (text_box) {
    auto& blocks = pass.text_boxes.back().blocks;
    for (auto& b : extra) blocks.push_back(std::move(b));
    if (!runs_have_any(runs)) return;
    if (list_num_id) {
      text_box_list_item(pass, props, *list_num_id, ilvl);
    } else {
      blocks.push_back(make_block());
    }
    return;
  }

  const std::size_t body_start = pass.body.size();
  if (!pass.body.empty() && props.page_break_before.value_or(false)) append_pagebreak(pass);
  bool broke = false;
  // A list item whose text comes before a page break keeps its number: the
  // text before the first break is the item, what follows a break goes on
  // as plain text.
  bool itemized = false;
  if (has_page_break(runs)) {
    broke = true;
    std::vector<Run> all = std::move(runs);
    runs.clear();
    std::vector<Run> segment;
    for (Run& run : all) {
      if (!is_page_mark(run)) {
        segment.push_back(std::move(run));
        continue;
      }
      if (runs_have_any(segment)) {
        state.para.runs = std::move(segment);
        if (list_num_id && !itemized) {
          body_list_item(pass, props, *list_num_id, ilvl, numbered,
                         bullet_level ? block_style : std::string(), candidate);
          itemized = true;
        } else {
          flush_pending_list(pass);
          pass.body.push_back(make_block());
        }
      }
      segment.clear();
      append_pagebreak(pass);
    }
    state.para.runs = std::move(segment);
  }
  std::vector<Run>& rest = state.para.runs;
  const bool empty = !runs_have_any(rest) &&
                     std::none_of(rest.begin(), rest.end(), [](const Run& r) { return r.br; });
  // Drawings that float off the line (in front of the text, behind it or
  // with text round them) leave their paragraph its own empty line, as
  // Word lays it out; one standing in the line takes the line itself.
  const bool floating =
      !extra.empty() &&
      std::all_of(extra.begin(), extra.end(), [](const Block& b) { return b.wrap.has_value(); });
  if (!extra.empty()) {
    flush_pending_list(pass);
    for (auto& b : extra) pass.body.push_back(std::move(b));
  }
  if (list_num_id && !empty && itemized) {
    flush_pending_list(pass);
    pass.body.push_back(make_block());
  } else if (list_num_id && !empty) {
    body_list_item(pass, props, *list_num_id, ilvl, numbered,
                   bullet_level ? block_style : std::string(), candidate);
  } else if (list_num_id) {
    // An empty list paragraph in a list, or after its last item, is an
    // item of it: Word shows its marker and counts it.
    if (pass.pending_list && pass.pending_list->num_id == *list_num_id && extra.empty() && !broke)
      pass.pending_list->empty_after.push_back(
          build_item(pass, props, *list_num_id, ilvl, bullet_level ? block_style : std::string()));
  } else if (empty) {
    flush_pending_list(pass);
    contextual_spacing(pass, props, state.style_id);
    // An empty paragraph drawing only a thin line under itself is a
    // horizontal rule (the form this program writes one in, and Word's own
    // "---"); one with any other line keeps it as its border.
    const bool rule = state.direct.border_bottom.value_or(false) &&
                      !state.direct.border_top.value_or(false) && rule_border(props, true);
    // Empty paragraphs after a table are taken for the spacer Word needs
    // there; a rule is one only as the first of them.
    // One that stands apart from the table by space of its own is kept.
    const auto spaced = [](std::optional<float> v) { return v && std::fabs(*v) >= 0.05f; };
    const bool after_table = !pass.body.empty() && pass.body.back().kind == "table";
    const bool spacer = after_table && !spaced(props.before_pt) && !spaced(props.after_pt) &&
                        (!rule || pass.table_spacer_at != pass.body.size());
    if (after_table) pass.table_spacer_at = pass.body.size();
    const bool nothing = (!extra.empty() && !floating) || broke || state.has_sect ||
                         (state.has_drawing && !floating) || spacer;
    if (!nothing && rule) {
      Block line;
      line.kind = "rule";
      pass.body.push_back(std::move(line));
    } else if (!nothing) {
      pass.body.push_back(make_block());
      if (auto height = empty_line_height(pass, props, block_style, font))
        pass.body.back().line_height = std::move(*height);
      made_spaced_paragraph(pass, props, state.style_id);
    }
  } else {
    flush_pending_list(pass);
    contextual_spacing(pass, props, state.style_id);
    pass.body.push_back(make_block());
    made_spaced_paragraph(pass, props, state.style_id);
    if (candidate && pass.body.back().style == "Caption")
      pass.heading_candidates[candidate - 1].linked = true;
    // The line under a paragraph in which this program writes a rule after
    // it comes back as that rule; every other border is the paragraph's.
    if (rule_border(props, false)) {
      pass.body.back().para_borders.clear();
      Block rule;
      rule.kind = "rule";
      pass.body.push_back(std::move(rule));
    }
  }
  // Paragraphs of a contents list's result keep their Word style and their
  // contents anchor for the contents block.
  if (std::any_of(pass.fields.begin(), pass.fields.end(),
                  [](const OpenField& f) { return f.contents; })) {
    for (std::size_t i = body_start; i < pass.body.size(); ++i) {
      if (pass.body[i].kind != "p") continue;
      pass.body[i].work.style_id = state.style_id;
      pass.body[i].work.bookmark = state.toc_anchor;
    }
  }
  if (!pass.deferred_blocks.empty()) {
    flush_pending_list(pass);
    for (auto& b : pass.deferred_blocks) pass.body.push_back(std::move(b));
    pass.deferred_blocks.clear();
  }
  place_bookmarks(pass, body_start);
  if (pass.pending_section) close_pending_section(pass);
}

void empty_paragraph(ImportPass& pass) {
  if (!pass.text_boxes.empty()) return;
  if (pass.table) {
    if (!pass.nested.empty()) {
      Run br;
      br.br = true;
      pass.nested.back().cell_runs.push_back(std::move(br));
    } else if (pass.table_depth == 1) {
      // Spaced as a paragraph written out in full with no properties, so a
      // second save writes it as the first did.
      pass.para = ParaState{};
      cell_paragraph_end(pass);
    }
    return;
  }
  // After a table it is the spacer Word needs there, unless the default
  // paragraph style spaces it apart, as a paragraph written out in full is
  // judged: Word shows it as a blank line then.
  if (!pass.body.empty() && pass.body.back().kind == "table") {
    const ParaProps props = pass.styles.para_props("");
    const auto spaced = [](std::optional<float> v) { return v && std::fabs(*v) >= 0.05f; };
    if (!spaced(props.before_pt) && !spaced(props.after_pt)) return;
    pass.table_spacer_at = pass.body.size();
  }
  flush_pending_list(pass);
  pass.body.push_back(body_paragraph({}));
}

}  // namespace orvel_docx::docx_import
