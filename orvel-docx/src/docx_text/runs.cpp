#include "docx_text/runs.h"

#include <algorithm>
#include <cmath>

#include "docx_model/chars.h"
#include "docx_package/stores.h"
#include "docx_text/paragraph_block.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_import {

namespace {

using docx_model::Run;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string texts_of(const std::vector<Run>& runs, const std::vector<std::string>& hidden) {
  std::string out;
  for (const Run& run : runs) {
    if (!hidden.empty() && !run.change.empty() &&
        std::find(hidden.begin(), hidden.end(), run.change) != hidden.end())
      continue;
    out += run.text;
  }
  return out;
}

}  // namespace

bool blank(std::string_view text) { return docx_model::chars::blank(text); }

bool same_folded(std::string_view a, std::string_view b) { return orvel_base::ascii_iequals(a, b); }

RunContext run_context(const docx_styles::Styles& styles, std::string_view para_style_id,
                       std::optional<std::string_view> dominant) {
  std::optional<std::string> ours = styles.ours(para_style_id);
  const bool body = ours ? *ours == "Body" : map_style(para_style_id) == "Body";
  std::string_view word_style = para_style_id;
  if (word_style.empty() && styles.default_paragraph) word_style = *styles.default_paragraph;
  const bool in_dominant = dominant && *dominant == word_style;
  return RunContext{std::string(para_style_id), body && !in_dominant};
}

Run run_in(const docx_styles::Styles& styles, std::string_view para_style_id, const RunState& state,
           bool in_hyperlink, const BodyLook& body, std::optional<std::string_view> dominant) {
  return run_in(styles, run_context(styles, para_style_id, dominant), state, in_hyperlink, body);
}

// A link's text is drawn as its run and character style say, as Word
// draws it: the blue underline of a document's Hyperlink style, or plain
// text in a document without one. The page draws such a link in that look.
Run run_in(const docx_styles::Styles& styles, const RunContext& context, const RunState& state,
           bool /*in_hyperlink*/, const BodyLook& body) {
  const std::string_view char_style = state.char_style ? *state.char_style : std::string_view();
  const docx_styles::Props merged =
      context.inherits ? state.props.over(styles.run_props(context.para_style_id, char_style))
                       : state.props.over(styles.char_props(char_style));

  Run run;
  run.b = merged.bold.value_or(false);
  run.i = merged.italic.value_or(false);
  run.strike = merged.strike.value_or(false);
  run.no_proof = merged.no_proof.value_or(false);
  run.caps = merged.caps.value_or(false);
  run.rtl = merged.rtl.value_or(false);
  run.hidden = merged.hidden.value_or(false);
  run.u = merged.underline.value_or(false);
  const std::string color = merged.color.value_or("");
  if (color != "000000" && color != "AUTO") run.color = color;
  run.highlight = merged.highlight.value_or("");
  run.sup = merged.vert_align == "superscript";
  run.sub = merged.vert_align == "subscript";
  // The languages come from the whole chain even where the look does not:
  // a paragraph in the body's own style still has its style's languages.
  std::optional<docx_styles::Props> whole;
  if (!context.inherits)
    whole = state.props.over(styles.run_props(context.para_style_id, char_style));
  const docx_styles::Props& languages = whole ? *whole : merged;
  const auto language = [](const std::optional<std::string>& tag, std::string_view doc,
                           std::string& out) {
    if (tag && !same_folded(*tag, doc)) out = *tag;
  };
  language(languages.lang, doc_lang().empty() ? std::string_view("en-US") : doc_lang(), run.lang);
  language(languages.lang_east_asia, doc_lang_east_asia(), run.lang_east_asia);
  language(languages.lang_bidi, doc_lang_bidi(), run.lang_bidi);
  // The complex-script size (w:szCs) is set below, from the whole chain.
  for (const std::string& token : state.props.kept) {
    if (token.starts_with("szCs=")) continue;
    if (!run.kept.empty()) run.kept += ';';
    run.kept += token;
  }
  run.small_caps = merged.small_caps.value_or(false) && !run.caps;
  // A run set right to left is complex-script text: Word sets it at its
  // complex-script size (w:szCs) from wherever in the chain that is set.
  std::optional<float> size = merged.size_pt;
  const docx_styles::Props chain =
      whole ? *whole : state.props.over(styles.run_props(context.para_style_id, char_style));
  if (run.rtl && chain.size_cs_pt) {
    size = chain.size_cs_pt;
    // Its Latin size (w:sz), which Word keeps for the run's other text and
    // shows once the run is no longer right to left, is kept where it differs.
    const float latin = chain.size_pt.value_or(body.size_pt);
    if (std::isfinite(*chain.size_cs_pt) && std::isfinite(latin) &&
        std::fabs(*chain.size_cs_pt - latin) > 0.01F) {
      const long half_points = std::lround(latin * 2);
      if (half_points > 0 && half_points <= 3276) {
        if (!run.kept.empty()) run.kept += ';';
        run.kept += "sz=" + std::to_string(half_points);
      }
    }
  }
  // Complex-script text of a run is set at the chain's complex-script size,
  // which the run keeps where it differs from its Latin size (the writer
  // gives complex-script text the Latin size otherwise, in every style).
  if (!run.rtl && chain.size_cs_pt && std::isfinite(*chain.size_cs_pt) &&
      std::fabs(*chain.size_cs_pt - chain.size_pt.value_or(body.size_pt)) > 0.01F) {
    const long half_points = std::lround(*chain.size_cs_pt * 2);
    if (half_points > 0 && half_points <= 3276) {
      if (!run.kept.empty()) run.kept += ';';
      run.kept += "szCs=" + std::to_string(half_points);
    }
  }
  if (size && std::fabs(*size - body.size_pt) > 0.01F) run.size_pt = *size;
  if (merged.font) {
    std::string font = styles.font(*merged.font);
    if (!same_folded(font, body.font)) run.font = std::move(font);
  }
  // The complex-script and East Asian families, like the languages, come
  // from the whole chain. The complex-script one is named where it differs
  // from the run's own family, which the writer gives to complex-script
  // text that has none of its own, or, for a run without a family, where
  // the run or its character style changes its paragraph style's; the
  // East Asian one where it differs from the body text's, which the writer
  // keeps as the document's. The hint is named wherever the chain has one.
  const docx_styles::Props& paragraph = styles.run_props(context.para_style_id, "");
  // A paragraph style without one leaves it to the document's, which the
  // writer gives as the body text's (its font where it has none).
  const std::string_view document_cs = !body.font_cs.empty() ? body.font_cs : body.font;
  const std::string_view paragraph_cs =
      paragraph.font_cs ? std::string_view(*paragraph.font_cs) : document_cs;
  if (languages.font_cs && *languages.font_cs != (!run.font.empty() ? run.font : paragraph_cs))
    run.font_cs = *languages.font_cs;
  if (languages.font_east_asia && *languages.font_east_asia != body.font_east_asia)
    run.font_east_asia = *languages.font_east_asia;
  if (languages.font_hint) run.font_hint = *languages.font_hint;
  return run;
}

bool same_look(const Run& a, const Run& b) {
  return a.b == b.b && a.i == b.i && a.u == b.u && a.strike == b.strike && a.sup == b.sup &&
         a.sub == b.sub && a.mono == b.mono && a.color == b.color && a.highlight == b.highlight &&
         a.size_pt == b.size_pt && a.font == b.font && a.font_cs == b.font_cs &&
         a.font_east_asia == b.font_east_asia && a.font_hint == b.font_hint && a.link == b.link &&
         a.lang == b.lang && a.lang_east_asia == b.lang_east_asia && a.lang_bidi == b.lang_bidi &&
         a.no_proof == b.no_proof && a.hidden == b.hidden && a.caps == b.caps &&
         a.small_caps == b.small_caps && a.rtl == b.rtl && a.kept == b.kept;
}

void push_run(std::vector<Run>& runs, const Run& run) { push_run(runs, Run(run)); }

void push_run(std::vector<Run>& runs, Run&& run) {
  if (!runs.empty()) {
    Run& last = runs.back();
    const bool merge = !last.br && !run.br && !last.picture && !run.picture && last.math.empty() &&
                       run.math.empty() && last.note_id.empty() && last.field.empty() &&
                       run.field.empty() && last.xref.empty() && run.xref.empty() &&
                       last.cite.empty() && run.cite.empty() && last.sdt == run.sdt &&
                       last.mark == run.mark && last.fld == run.fld && last.change == run.change &&
                       last.comments == run.comments && run.sdt_pr.empty() &&
                       run.fld_code.empty() && run.fld_form.empty() && same_look(last, run);
    if (merge) {
      last.text += run.text;
      return;
    }
  }
  runs.push_back(std::move(run));
}

void split_run_at(std::vector<Run>& runs, std::size_t offset) {
  std::size_t start = 0;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    Run& run = runs[k];
    const std::size_t end = start + run.text.size();
    if (start < offset && offset < end) {
      const std::size_t cut = offset - start;
      const bool plain = !run.picture && run.math.empty() && run.note_id.empty() &&
                         run.xref.empty() && run.field.empty() && run.fld.empty() &&
                         run.cite.empty() && run.sdt.empty() && !run.br;
      if (!plain || is_continuation(run.text[cut])) return;
      Run rest = run;
      rest.text = run.text.substr(cut);
      run.text.resize(cut);
      runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::move(rest));
      return;
    }
    start = end;
  }
}

bool runs_have_content(const std::vector<Run>& runs) {
  return std::any_of(runs.begin(), runs.end(), [](const Run& r) {
    return !blank(r.text) || !r.math.empty() || !r.note_id.empty();
  });
}

bool runs_have_text(const std::vector<Run>& runs) {
  return std::any_of(runs.begin(), runs.end(),
                     [](const Run& r) { return !blank(r.text) || !r.math.empty(); });
}

bool runs_have_any(const std::vector<Run>& runs) {
  return std::any_of(runs.begin(), runs.end(), [](const Run& r) {
    return !blank(r.text) || !r.math.empty() || !r.note_id.empty() || r.picture.has_value();
  });
}

void drop_picture_runs(std::vector<Run>& runs) {
  std::erase_if(runs, [](const Run& r) { return r.picture.has_value(); });
}

std::string runs_text(const std::vector<Run>& runs) { return texts_of(runs, {}); }

std::string runs_text_shown(const std::vector<Run>& runs, const std::vector<std::string>& hidden) {
  return texts_of(runs, hidden);
}

std::string block_text_shown(const docx_model::Block& block,
                             const std::vector<std::string>& hidden) {
  std::string out;
  bool first = true;
  auto add = [&](const std::vector<Run>& runs) {
    if (!first) out += ' ';
    first = false;
    out += texts_of(runs, hidden);
  };
  if (block.kind == "table") {
    for (const auto* rows : {&block.head, &block.rows}) {
      for (const auto& row : *rows) {
        for (const auto& cell : row) add(cell.runs);
      }
    }
    return out;
  }
  if (block.kind == "list") {
    for (const auto& item : block.items) add(item.runs);
    return out;
  }
  return texts_of(block.runs, hidden);
}

std::string block_text(const docx_model::Block& block) { return block_text_shown(block, {}); }

std::size_t count_shown_blocks(const std::vector<docx_model::Block>& blocks,
                               const std::vector<std::string>& hidden) {
  return static_cast<std::size_t>(std::count_if(
      blocks.begin(), blocks.end(),
      [&](const docx_model::Block& b) { return !blank(block_text_shown(b, hidden)); }));
}

void shown_texts(const std::vector<docx_model::Block>& blocks,
                 const std::vector<std::string>& hidden, std::vector<std::string>& out) {
  for (const auto& block : blocks) out.push_back(block_text_shown(block, hidden));
}

}  // namespace orvel_docx::docx_import
