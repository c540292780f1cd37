#include "docx_text/paragraph_block.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "docx_common/style_rules.h"
#include "docx_model/chars.h"
#include "docx_text/list_items.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_import {

namespace {

using docx_model::Block;
using docx_model::Run;
using docx_styles::Line;

bool is_continuation(const std::string& text, std::size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// Shortest decimal form without an exponent ("14.3", "25").
std::string decimal_text(float value) {
  std::array<char, 64> buffer{};
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (error != std::errc()) return "0";
  return std::string(buffer.data(), end);
}

std::string collapsed(std::string_view text) {
  std::string out;
  for (const std::string_view piece : docx_model::chars::split_white(text)) {
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

bool plain_for_mark(const Run& r) {
  return !r.picture && r.math.empty() && r.note_id.empty() && r.xref.empty() && r.field.empty() &&
         r.fld.empty() && r.cite.empty() && !r.br && r.sdt.empty() && r.mark.empty();
}

void cut_caption(std::vector<Run>& runs, const PendingCaption& caption) {
  const std::size_t n = std::min(caption.runs, runs.size());
  if (n == 0) return;
  runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(n - 1));
  std::string& text = runs.front().text;
  if (text.size() > caption.offset && !is_continuation(text, caption.offset)) {
    text.erase(0, caption.offset);
  } else {
    runs.erase(runs.begin());
  }
}

// Sets the bookmarks' marks on the runs they cover. Each usable bookmark
// first splits the runs at its end and start; since a split never changes
// whether a run may be split, all splits are made in one pass first, and
// the marks are then set bookmark by bookmark in order (a run marked once
// is not marked again). The paragraph text is read and collapsed once.
void mark_bookmarks(std::vector<Run>& runs, const std::vector<Bookmark>& marks, std::size_t base) {
  if (marks.empty()) return;
  const std::string text = runs_text(runs);
  const std::string whole = collapsed(std::string_view(text).substr(std::min(base, text.size())));
  struct Range {
    const Bookmark* mark;
    std::size_t start, end;
  };
  std::vector<Range> usable;
  std::vector<std::size_t> cuts;
  for (const Bookmark& mark : marks) {
    if (mark.start > text.size() || mark.end > text.size()) continue;
    const std::size_t start = mark.start + base, end = mark.end + base;
    if (start >= end || end > text.size()) continue;
    if (is_continuation(text, start) || is_continuation(text, end)) continue;
    const std::string_view range = std::string_view(text).substr(start, end - start);
    if (blank(range) || collapsed(range) == whole) continue;
    usable.push_back({&mark, start, end});
    cuts.push_back(start);
    cuts.push_back(end);
  }
  if (usable.empty()) return;
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

  // Every split at once: each run is cut at the offsets strictly inside it
  // when split_run_at would cut it there.
  std::vector<Run> split;
  split.reserve(runs.size() + cuts.size());
  std::size_t at = 0;
  auto cut = cuts.begin();
  for (Run& run : runs) {
    const std::size_t end = at + run.text.size();
    while (cut != cuts.end() && *cut <= at) ++cut;
    std::vector<std::size_t> inside;
    for (auto c = cut; c != cuts.end() && *c < end; ++c) {
      if (!is_continuation(run.text, *c - at)) inside.push_back(*c - at);
    }
    const bool plain = !run.picture && run.math.empty() && run.note_id.empty() &&
                       run.xref.empty() && run.field.empty() && run.fld.empty() &&
                       run.cite.empty() && run.sdt.empty() && !run.br;
    if (!plain || inside.empty()) {
      split.push_back(std::move(run));
    } else {
      std::size_t from = 0;
      for (std::size_t offset : inside) {
        Run piece = run;
        piece.text = run.text.substr(from, offset - from);
        split.push_back(std::move(piece));
        from = offset;
      }
      run.text.erase(0, from);
      split.push_back(std::move(run));
    }
    at = end;
  }
  runs = std::move(split);

  std::vector<std::size_t> starts;  // of each run, and the text's end
  starts.reserve(runs.size() + 1);
  at = 0;
  for (const Run& run : runs) {
    starts.push_back(at);
    at += run.text.size();
  }
  starts.push_back(at);
  for (const Range& r : usable) {
    // The runs with text lying wholly inside the range.
    std::size_t first = static_cast<std::size_t>(
        std::lower_bound(starts.begin(), starts.end() - 1, r.start) - starts.begin());
    while (first < runs.size() && runs[first].text.empty()) ++first;
    if (first >= runs.size() || starts[first + 1] > r.end) continue;
    std::size_t last = first;
    for (std::size_t k = first + 1; k < runs.size() && starts[k + 1] <= r.end; ++k) {
      if (!runs[k].text.empty()) last = k;
    }
    if (starts[last + 1] - starts[first] != r.end - r.start) continue;
    // A field Word's fields keep as they are (a form field's result) may
    // lie in a bookmark whole, as a form field lies in its own.
    const auto whole_field = [&](std::size_t k) {
      const std::string& group = runs[k].fld;
      if (group.empty() || !runs[k].mark.empty()) return false;
      for (std::size_t j = 0; j < runs.size(); ++j)
        if (runs[j].fld == group && (j < first || j > last)) return false;
      return true;
    };
    bool all_plain = true;
    for (std::size_t k = first; k <= last && all_plain; ++k)
      all_plain = plain_for_mark(runs[k]) || whole_field(k);
    if (!all_plain) continue;
    for (std::size_t k = first; k <= last; ++k) runs[k].mark = r.mark->name;
  }
}

// The line height of a Body paragraph whose characters are nearly all of
// one size other than the body's, or nothing.
struct SizeShare {
  float size = 0;
  std::string_view font;  // empty for the body's
  std::size_t count = 0;  // the letters set in this size
  std::size_t total = 0;  // the letters of the whole paragraph
};

// The size most of a paragraph's letters are set in, with its face; notes'
// marks, raised and lowered runs and math left out. Nothing for a paragraph
// without letters.
std::optional<SizeShare> dominant_size(const std::vector<Run>& runs, const BodyLook& body,
                                       bool sized_only = false) {
  std::vector<SizeShare> tally;
  std::size_t total = 0;
  for (const Run& run : runs) {
    if (!run.math.empty() || !run.note_id.empty() || run.sup || run.sub) continue;
    if (sized_only && !(run.size_pt > 0)) continue;
    std::size_t count = 0;
    for (std::size_t i = 0; i < run.text.size();) {
      const auto c = docx_model::chars::at(run.text, i);
      if (!orvel_base::white_space(c.code)) ++count;
      i += c.length;
    }
    const float size = run.size_pt > 0 ? run.size_pt : body.size_pt;
    auto entry = std::find_if(tally.begin(), tally.end(), [&](const SizeShare& e) {
      return std::fabs(e.size - size) <= 0.01F;
    });
    if (entry == tally.end()) {
      tally.push_back({size, run.font, 0, 0});
      entry = tally.end() - 1;
    }
    entry->count += count;
    total += count;
  }
  if (total == 0) return std::nullopt;
  const SizeShare* winner = nullptr;
  for (const SizeShare& e : tally) {
    if (!winner || e.count >= winner->count) winner = &e;
  }
  SizeShare out = *winner;
  out.total = total;
  if (out.font.empty()) out.font = body.font;
  return out;
}

std::optional<std::string> size_dominated(const std::vector<Run>& runs, const BodyLook& body,
                                          float multiple) {
  const auto winner = dominant_size(runs, body);
  if (!winner || 10 * winner->count < 9 * winner->total ||
      std::fabs(winner->size - body.size_pt) < 0.5F)
    return std::nullopt;
  return decimal_text(round_tenth(winner->size * line_factor(winner->font) * multiple)) + "pt";
}

std::string joined(const std::vector<std::string>& tokens) {
  std::string out;
  for (const std::string& token : tokens) {
    if (!out.empty()) out += ';';
    out += token;
  }
  return out;
}

}  // namespace

std::optional<float> sized_single_line(const std::vector<Run>& runs, const BodyLook& body) {
  const auto winner = dominant_size(runs, body, true);
  if (!winner) return std::nullopt;
  return winner->size * line_factor(winner->font);
}

// An at-least height under the single line of the paragraph's own letters
// gives way to that line, as Word lays it out: 11 pt Times New Roman at
// "at least 12 pt" takes 12.65 pt a line. Only letters of a size of their
// own count: the size of a style the editor does not keep is not known here.
namespace {
std::optional<std::string> raised_over(float single, float least) {
  if (!std::isfinite(single) || !(single > least + 0.05F)) return std::nullopt;
  return decimal_text(round_tenth(single)) + "pt";
}
}  // namespace

std::optional<std::string> at_least_raised(const std::vector<Run>& runs, const BodyLook& body,
                                           float least) {
  const auto single = sized_single_line(runs, body);
  return single ? raised_over(*single, least) : std::nullopt;
}

std::optional<std::string> at_least_single(float least, float size_pt, std::string_view family) {
  return raised_over(size_pt * line_factor(family), least);
}

std::string map_style(std::string_view id) {
  const std::string key = orvel_base::ascii_lower(id);
  if (key.empty()) return "Body";
  if (key == "title") return "Title";
  if (key == "subtitle") return "Subtitle";
  for (const std::string_view stem : {"heading", "heading ", "berschrift"}) {
    if (key.size() == stem.size() + 1 && key.starts_with(stem) && key.back() >= '1' &&
        key.back() <= '6')
      return std::string("Heading") + key.back();
  }
  if (key == "quote" || key == "intensequote" || key == "blockquote" || key == "blocktext")
    return "Quote";
  if (key == "code" || key == "sourcecode" || key == "htmlpreformatted" ||
      key == "preformattedtext")
    return "Code";
  if (key == "caption") return "Caption";
  if (key.size() >= 7 && key.starts_with("heading")) return "Heading6";
  return "Body";
}

float line_factor(std::string_view family) {
  const std::string name = orvel_base::ascii_lower(orvel_base::trim_white_space(family));
  auto matches = [&](std::string_view row) {
    return name == row ||
           (name.starts_with(row) && name.size() > row.size() && name[row.size()] == ' ');
  };
  struct Row {
    std::string_view family;
    bool exact;
    float factor;
  };
  // Word's single line is the face's ascent, descent and line gap as the
  // font gives them (its horizontal header), over its em: Arial's and Times
  // New Roman's are 1.15 with their line gap, Georgia is read as they are
  // (its own 1.136, read back from two decimals, changed a style's line on
  // each save).
  static constexpr Row kRows[] = {
      {"calibri", false, 1.2207F},          {"aptos", false, 1.2207F},
      {"candara", false, 1.2207F},          {"carlito", false, 1.2207F},
      {"cambria", false, 1.1724F},          {"caladea", false, 1.1724F},
      {"palatino linotype", true, 1.3491F}, {"segoe ui", false, 1.3301F},
      {"noto sans", false, 1.362F},         {"noto serif", false, 1.362F},
      {"open sans", false, 1.3618F},        {"dejavu sans", false, 1.1641F},
      {"dejavu serif", false, 1.1641F},     {"liberation mono", true, 1.1328F},
      {"courier new", true, 1.1328F},       {"verdana", false, 1.2153F},
      {"tahoma", false, 1.2070F},           {"trebuchet ms", false, 1.1611F},
  };
  for (const Row& row : kRows) {
    if (row.family == "cambria" && name == "cambria math") continue;
    if (row.exact ? name == row.family : matches(row.family)) return row.factor;
  }
  return 1.15F;
}

std::string line_height_text(const Line& line, std::string_view family) {
  // At least a height is laid out as that height: read as the single line
  // of the text's own face where that is taller, it did not read back the
  // same from what the writer makes of it, so each save changed the file.
  if (line.kind == Line::Kind::Points || line.kind == Line::Kind::AtLeast)
    return decimal_text(round_tenth(line.value)) + "pt";
  float value = line.value * line_factor(family);
  if (!std::isfinite(value)) value = line_factor(family);
  value = std::clamp(value, 0.8F, 4.0F);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
  return buffer;
}

std::optional<Line> style_line_spacing(const docx_styles::Styles& styles, std::string_view style) {
  return styles.look(style).line;
}

std::string level_format(const Level& level) { return level.num_fmt; }

Block paragraph_block(Para& para, ParaContext& context) {
  Block block;
  block.kind = "p";
  std::vector<Run> runs = std::move(para.runs);
  para.runs.clear();
  std::vector<Bookmark> bookmarks = std::move(para.bookmarks);
  para.bookmarks.clear();
  const std::optional<PendingCaption> caption = std::move(para.caption);
  para.caption.reset();

  block.style = context.style;
  if (caption) {
    cut_caption(runs, *caption);
    block.style = "Caption";
    if (!caption->kind.empty()) {
      block.caption_kind = caption->kind;
      bookmarks.clear();
    }
  }
  mark_bookmarks(runs, bookmarks, para.text_offset);

  const docx_styles::ParaProps& p = context.props;
  docx_styles::ParaProps style_props;
  if (const auto dominant = context.dominant.find(block.style);
      dominant != context.dominant.end()) {
    style_props = context.styles.para_props(dominant->second);
  } else {
    const auto spacing = docx_export::style_default_spacing(block.style);
    style_props.before_pt = spacing ? spacing->first : 0;
    style_props.after_pt = spacing ? spacing->second : 0;
    if (const auto align = docx_export::style_default_align(block.style); !align.empty())
      style_props.align = std::string(align);
    style_props.line =
        Line{Line::Kind::Multiple, static_cast<float>(docx_export::kDefaultLine) / 240};
  }

  const Line own_line = p.line.value_or(Line{});
  const Line style_line = style_props.line.value_or(Line{});
  if (!(own_line == style_line)) block.line_height = line_height_text(own_line, context.font);
  block.line_exact = !block.line_height.empty() && own_line.kind == Line::Kind::Points;
  if (own_line.kind == Line::Kind::AtLeast) {
    if (auto text = at_least_raised(runs, context.body, own_line.value))
      block.line_height = std::move(*text);
  }
  if (block.style == "Body" && own_line.kind == Line::Kind::Multiple) {
    if (auto text = size_dominated(runs, context.body, own_line.value)) {
      block.line_height = std::move(*text);
      block.line_multiple = own_line.value;
    }
  }

  const bool before_auto = p.before_auto.value_or(false), after_auto = p.after_auto.value_or(false);
  auto differing = [](std::optional<float> own,
                      std::optional<float> style) -> std::optional<float> {
    const float v = own.value_or(0), s = style.value_or(0);
    if (std::fabs(v - s) > 0.05F) return v;
    return std::nullopt;
  };
  block.space_before_pt =
      before_auto ? std::optional<float>(14) : differing(p.before_pt, style_props.before_pt);
  block.space_after_pt =
      after_auto ? std::optional<float>(14) : differing(p.after_pt, style_props.after_pt);
  block.space_auto = before_auto && after_auto ? "both"
                     : before_auto             ? "before"
                     : after_auto              ? "after"
                                               : "";
  block.first_line_pt = differing(p.first_line_pt, style_props.first_line_pt);
  block.indent_em = p.left_twips ? round_tenth(*p.left_twips / 240) : 0;
  // Hanging lines whose left edge is the hang itself have no indent of their
  // own (the form the writer gives them): in tenths of an em the edge would
  // move on every save (540 twips to 552).
  if (p.left_twips && block.first_line_pt && *block.first_line_pt < 0 &&
      std::fabs(*p.left_twips + *block.first_line_pt * 20) < 0.5F)
    block.indent_em = 0;
  // So do lines hanging by their style alone, where the style's left edge
  // is its hang (the form the writer gives a style whose look hangs): the
  // edge is the style's, and written on the paragraph too it would move
  // 540 twips to 552 and stay there.
  if (!block.first_line_pt && p.left_twips && style_props.left_twips && style_props.first_line_pt &&
      *style_props.first_line_pt < 0 && std::fabs(*p.left_twips - *style_props.left_twips) < 0.5F &&
      std::fabs(*style_props.left_twips + *style_props.first_line_pt * 20) < 0.5F)
    block.indent_em = 0;
  // What the paragraph has from its style's look is the style's: the
  // writer puts it in the style (the alignment, and with every heading style
  // keeping with the next paragraph), so it is not written again on each
  // paragraph a second save. A paragraph set left under a style set
  // otherwise says so, or it would take the style's alignment when written.
  block.align = p.align.value_or("");
  if (style_props.align && block.align == *style_props.align)
    block.align.clear();
  else if (block.align.empty() && !style_props.align.value_or("").empty())
    block.align = "left";
  block.rtl = p.bidi.value_or(false);
  block.keep_next = p.keep_next.value_or(false) &&
                    !(block.style.starts_with("Heading") && style_props.keep_next.value_or(false));
  block.keep_together = p.keep_lines.value_or(false);
  block.no_line_numbers = p.no_line_numbers.value_or(false);
  block.no_widow_control = p.widow_control == false;
  block.para_borders = para_borders(p);
  block.para_shade = p.shade.value_or("");
  block.tabs = visible_tabs(para.tabs);
  block.kept = joined(para.kept);
  block.runs = std::move(runs);
  block.outline = context.outline;
  block.work.numbering = std::move(context.number);
  context.number.reset();
  return block;
}

std::vector<Run> text_box_runs(const std::vector<Run>& runs, std::size_t start, std::size_t end) {
  end = std::min(end, runs.size());
  std::vector<Run> out;
  if (start < end)
    out.assign(runs.begin() + static_cast<std::ptrdiff_t>(start),
               runs.begin() + static_cast<std::ptrdiff_t>(end));
  while (!out.empty() && out.back().br) out.pop_back();
  return out;
}

Block body_paragraph(std::vector<Run> runs) {
  Block block;
  block.kind = "p";
  block.style = "Body";
  block.runs = std::move(runs);
  return block;
}

docx_model::Item list_item(const ItemValues& values, std::vector<Run> runs) {
  docx_model::Item item;
  item.runs = std::move(runs);
  item.level = values.level;
  item.space_before_pt = values.before_pt;
  item.space_after_pt = values.after_pt;
  item.line_height = values.line_height;
  item.indent_pt = values.indent_pt;
  item.hang_pt = values.hang_pt;
  if (values.write_style) item.style = values.style;
  item.marker_hidden = values.marker_hidden;
  item.no_line_numbers = values.no_line_numbers;
  item.rtl = values.rtl;
  item.kept = joined(values.kept);
  item.tabs = values.tabs;
  item.step_link = values.step_link;
  item.para_borders = values.borders;
  item.para_shade = values.shade;
  return item;
}

std::vector<docx_model::Item> items_of_blocks(const std::vector<Block>& blocks,
                                              const std::vector<std::string>& hidden) {
  std::vector<docx_model::Item> out;
  for (const Block& block : blocks) {
    if (blank(block_text_shown(block, hidden))) continue;
    docx_model::Item item;
    item.runs = block.runs;
    out.push_back(std::move(item));
  }
  return out;
}

Block clone_block(const Block& block) { return block; }

const Block* last_image_block(const Block* block) {
  return block && block->kind == "image" ? block : nullptr;
}

bool is_caption_paragraph(const Block* block) {
  return block && block->kind == "p" && block->style == "Caption";
}

std::optional<std::string> body_or_flag(std::optional<std::string> text, std::string_view style,
                                        bool flag) {
  if (style == "Body" || flag) return text;
  return std::nullopt;
}

void drop_blocks_at(std::vector<Block>& blocks, const std::vector<std::size_t>& positions) {
  std::size_t at = 0;
  std::erase_if(blocks, [&](const Block&) {
    return std::find(positions.begin(), positions.end(), at++) != positions.end();
  });
}

std::vector<std::string> block_texts(const std::vector<Block>& blocks) {
  std::vector<std::string> out;
  for (const Block& block : blocks) {
    std::string text = runs_text(block.runs);
    std::replace(text.begin(), text.end(), '\t', ' ');
    out.push_back(std::move(text));
  }
  return out;
}

std::vector<std::string> para_borders(const docx_styles::ParaProps& props) {
  std::vector<std::string> out;
  bool drawn = false;
  for (const auto& side : props.borders) {
    const bool line = side && *side != "nil";
    out.push_back(line ? *side : std::string());
    drawn = drawn || line;
  }
  if (!drawn) out.clear();
  return out;
}

bool rule_border(const docx_styles::ParaProps& props, bool thin) {
  const auto sides = para_borders(props);
  if (sides.size() != 5 || !sides[0].empty() || !sides[1].empty() || !sides[3].empty() ||
      !sides[4].empty())
    return false;
  if (sides[2] == "single:6:1:C9D0DC") return true;
  const std::string_view under = sides[2];
  const auto size = under.substr(7, under.find(':', 7) - 7);
  return thin && under.starts_with("single:") && size.size() == 1 && size[0] >= '2' &&
         size[0] <= '6';
}

std::vector<docx_model::TabStop> visible_tabs(const std::vector<docx_model::TabStop>& tabs) {
  std::vector<docx_model::TabStop> out;
  for (const auto& tab : tabs) {
    if (tab.kind == "clear") continue;
    if (out.size() == 64) break;
    out.push_back(tab);
  }
  return out;
}

}  // namespace orvel_docx::docx_import
