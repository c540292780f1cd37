// List paragraphs gathered into list blocks: consecutive items of one
// numbering id in the body form the pending list, which any other block
// closes; in a text box items join its last list block directly.
#include <algorithm>
#include <cmath>
#include <utility>

#include "docx_import/stages.h"
#include "docx_text/list_items.h"

namespace orvel_docx::docx_import {

namespace {

using docx_model::Block;
using docx_model::Item;

Block list_block(const ImportPass& pass, const std::string& num_id, bool ordered) {
  Block block;
  block.kind = "list";
  block.ordered = ordered;
  block.level_marks = pass.numbering.level_marks(num_id);
  block.level_kept = pass.numbering.level_kept(num_id);
  block.level_bullets = pass.numbering.level_bullets(num_id);
  block.level_numbers = pass.numbering.level_numbers(num_id);
  block.level_starts = pass.numbering.level_starts(num_id);
  block.level_legal = pass.numbering.level_legal(num_id);
  return block;
}

ItemContext context_of(const ImportPass& pass, const docx_styles::ParaProps& props) {
  return {pass.para.style_id, props.contextual.value_or(false)};
}

// Contextual spacing inside a list, as Word lays it out: an item of the same
// Word style as the one before drops its space before when it asks, and the
// one before drops its space after when that one asks. A space the item set
// itself goes to none; one its style set is already left to the list's own
// spacing between items (item_spacing).
void space_contextually(Item& earlier, const ItemContext& was, Item& item, const ItemContext& now) {
  if (was.style_id != now.style_id) return;
  if (now.contextual) item.space_before_pt.reset();
  if (was.contextual && earlier.space_after_pt) earlier.space_after_pt = 0.0F;
}

// An item whose paragraph sets a first-line indent of its own in place of
// its level's hang, as Word sets it: the number at the left indent plus
// that indent, the text after it (past the tab to the next stop, a space
// or nothing, as the level says), the later lines at the left indent. The
// left indent from the level's usual place, and the hang, less than
// nothing: the number stands that far in from the later lines.
struct OwnFirstLine {
  std::optional<float> indent_pt;
  float hang_pt = 0;
};
std::optional<OwnFirstLine> own_first_line(const docx_styles::ParaProps& own, const Level* level,
                                           std::uint32_t ilvl) {
  // A first line that starts where the later lines do has no hang to set
  // apart here; the level's own hang stands.
  if (!own.first_line_pt || !(*own.first_line_pt > 0.5F) || *own.first_line_pt > 200)
    return std::nullopt;
  const float usual = static_cast<float>(std::min<std::uint32_t>(ilvl, 8) * 36 + 36);
  const std::optional<float> left_twips = own.left_twips ? own.left_twips
                                          : level        ? level->left_twips
                                                         : std::nullopt;
  const float left = left_twips ? *left_twips / 20 : usual;
  if (!std::isfinite(left) || std::fabs(left) > 1584) return std::nullopt;
  OwnFirstLine out;
  if (std::fabs(left - usual) > 0.5F) out.indent_pt = round_tenth(left - usual);
  out.hang_pt = -round_tenth(*own.first_line_pt);
  return out;
}

}  // namespace

bool hangs_differ(const std::vector<Item>& items, const Item& item) {
  for (const Item& earlier : items) {
    if (earlier.level != item.level) continue;
    if (earlier.hang_pt.has_value() != item.hang_pt.has_value()) return true;
    return earlier.hang_pt && *earlier.hang_pt != *item.hang_pt;
  }
  return false;
}

Item build_item(ImportPass& pass, const docx_styles::ParaProps& props, const std::string& num_id,
                std::uint32_t ilvl, const std::string& item_style) {
  ParaState& state = pass.para;
  const Level* level = pass.numbering.find_level(num_id, ilvl);
  const ItemSpacing spacing =
      item_spacing(state.direct, props, state.para.runs, pass.body_look, ilvl,
                   level ? level->left_twips : std::nullopt, pass.body_line);
  ItemValues values;
  values.level = ilvl;
  values.before_pt = spacing.before_pt;
  values.after_pt = spacing.after_pt;
  // A contextual item's space after from its style stays on the item: the
  // next item of its style takes it away (space_contextually), so only the
  // list's last item keeps it, as Word sets the space under a list.
  if (!values.after_pt && props.contextual.value_or(false) && !state.direct.after_pt &&
      !props.after_auto.value_or(false) && props.after_pt && std::fabs(*props.after_pt) > 0.05F)
    values.after_pt = *props.after_pt;
  values.line_height = spacing.line_height;
  values.indent_pt = spacing.indent_pt;
  values.hang_pt = spacing.hang_pt ? spacing.hang_pt : level_hang(pass.numbering, num_id, ilvl);
  values.style = item_style;
  values.write_style = !item_style.empty();
  values.marker_hidden = level && level->vanish;
  values.no_line_numbers = props.no_line_numbers.value_or(false);
  values.rtl = props.bidi.value_or(false);
  values.kept = state.direct.kept;
  values.tabs = item_tabs(state.direct, pass.styles, state.style_id, level);
  values.borders = para_borders(props);
  values.shade = props.shade.value_or("");
  if (!spacing.hang_pt) {
    if (const auto first = own_first_line(state.direct, level, ilvl)) {
      values.indent_pt = first->indent_pt;
      values.hang_pt = first->hang_pt;
    }
  }
  std::vector<docx_model::Run> runs = std::move(state.para.runs);
  state.para.runs.clear();
  return list_item(values, std::move(runs));
}

void body_list_item(ImportPass& pass, const docx_styles::ParaProps& props,
                    const std::string& num_id, std::uint32_t ilvl,
                    const std::optional<Numbered>& numbered, const std::string& item_style,
                    std::size_t candidate) {
  const ItemContext context = context_of(pass, props);
  Item item = build_item(pass, props, num_id, ilvl, item_style);
  if (candidate) {
    item.step_link = static_cast<std::uint32_t>(candidate);
    pass.heading_candidates[candidate - 1].linked = true;
  }
  if (pass.pending_list && pass.pending_list->num_id == num_id) {
    // Empty items between stay the list's items, numbered as Word counts
    // them.
    for (auto& empty : pass.pending_list->empty_after)
      pass.pending_list->items.push_back(std::move(empty));
    pass.pending_list->empty_after.clear();
    if (hangs_differ(pass.pending_list->items, item)) ++pass.counters.list_hangs;
    space_contextually(pass.pending_list->items.back(), pass.pending_list->last, item, context);
    pass.pending_list->last = context;
    pass.pending_list->items.push_back(std::move(item));
    return;
  }
  flush_pending_list(pass);
  PendingList list;
  list.num_id = num_id;
  list.ordered = pass.numbering.ordered(num_id);
  if (numbered && ilvl == 0) {
    list.format = numbered->fmt;
    list.start = numbered->value;
  } else if (const Level* first = pass.numbering.find_level(num_id, 0)) {
    list.format = first->num_fmt;
    list.start = 1;
  }
  list.items.push_back(std::move(item));
  list.last = context;
  pass.pending_list = std::move(list);
}

void text_box_list_item(ImportPass& pass, const docx_styles::ParaProps& props,
                        const std::string& num_id, std::uint32_t ilvl) {
  const ItemContext context = context_of(pass, props);
  Item item = build_item(pass, props, num_id, ilvl, "");
  const bool ordered = pass.numbering.ordered(num_id);
  OpenTextBox& box = pass.text_boxes.back();
  auto& blocks = box.blocks;
  const ItemContext was = std::exchange(box.last_item, context);
  if (!blocks.empty() && blocks.back().kind == "list" && blocks.back().ordered == ordered) {
    if (hangs_differ(blocks.back().items, item)) ++pass.counters.list_hangs;
    space_contextually(blocks.back().items.back(), was, item, context);
    blocks.back().items.push_back(std::move(item));
    return;
  }
  Block block = list_block(pass, num_id, ordered);
  if (ordered) {
    if (const Level* first = pass.numbering.find_level(num_id, 0))
      block.list_format = first->num_fmt;
    // Text boxes count no numbers: the list starts where its first level does.
    const std::int64_t start = pass.numbering.start_of(num_id, 0);
    if (start >= 2) block.start = start;
  }
  block.items.push_back(std::move(item));
  blocks.push_back(std::move(block));
}

void flush_pending_list(ImportPass& pass) {
  if (!pass.pending_list) return;
  PendingList list = std::move(*pass.pending_list);
  pass.pending_list.reset();
  if (list.items.empty()) return;
  for (auto& item : list.empty_after) list.items.push_back(std::move(item));
  Block block = list_block(pass, list.num_id, list.ordered);
  if (list.ordered) {
    block.start = list.start >= 2 ? list.start : 0;
    block.list_format = list.format;
  }
  if (!list.ordered && !pass.numbering.pictures.empty()) {
    if (auto picture =
            pass.numbering.bullet_picture(pass.package, pass.numbering_rels, list.num_id)) {
      block.bullet_mime = std::move(picture->first);
      block.bullet_data = std::move(picture->second);
    }
  }
  block.items = std::move(list.items);
  pass.body.push_back(std::move(block));
}

}  // namespace orvel_docx::docx_import
