// Word runs as model runs: the look of one w:r (its direct properties over
// what its styles give) kept only where it differs from the body text,
// neighbouring runs of one look merged into one, a run split at a byte
// offset, and the run-list and block-text queries the other readers share.
// Pure functions of their arguments; `run_in` also reads the import's
// document language (DOC_LANG).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx_model/records.h"
#include "docx_styles/props.h"
#include "docx_styles/styles.h"

namespace orvel_docx::docx_import {

// The run being read: its direct w:rPr and its w:rStyle.
struct RunState {
  docx_styles::Props props;
  std::optional<std::string> char_style;
};

// The document's body text: font family and size in points.
struct BodyLook {
  std::string font;
  float size_pt = 0;
  // The body text style's families of complex-script and East Asian text;
  // empty when it has none.
  std::string font_cs;
  std::string font_east_asia;
};

// What the look of every run of one paragraph depends on besides the run
// itself: whether the paragraph's style chain is inherited (an editor Body
// paragraph not written in the dominant body style) and its style id.
struct RunContext {
  std::string para_style_id;
  bool inherits = false;
};
RunContext run_context(const docx_styles::Styles& styles, std::string_view para_style_id,
                       std::optional<std::string_view> dominant);
// run_in with the paragraph's context worked out once.
docx_model::Run run_in(const docx_styles::Styles& styles, const RunContext& context,
                       const RunState& state, bool in_hyperlink, const BodyLook& body);

// The look fields of a run in paragraph style `para_style_id` (may be
// empty). `dominant` is the Word style id that dominates the editor style
// "Body" in this document, when the caller knows one. Text, `br`, `mono`
// and every non-look field are left empty for the caller.
docx_model::Run run_in(const docx_styles::Styles& styles, std::string_view para_style_id,
                       const RunState& state, bool in_hyperlink, const BodyLook& body,
                       std::optional<std::string_view> dominant);

// Appends `run`, or merges its text into the last run when both look the
// same and neither carries anything that must stay a run of its own.
void push_run(std::vector<docx_model::Run>& runs, docx_model::Run&& run);
void push_run(std::vector<docx_model::Run>& runs, const docx_model::Run& run);

bool same_look(const docx_model::Run& a, const docx_model::Run& b);

// Splits the run holding byte `offset` of the runs' texts laid end to end,
// when the offset lies strictly inside a plain run's text on a character
// boundary; otherwise the list is unchanged.
void split_run_at(std::vector<docx_model::Run>& runs, std::size_t offset);

// "Blank" below means empty once Unicode white space is trimmed.
// Some run has text that is not blank, an equation or a note reference.
bool runs_have_content(const std::vector<docx_model::Run>& runs);
// Some run has text that is not blank, or an equation.
bool runs_have_text(const std::vector<docx_model::Run>& runs);
// Some run has text that is not blank, an equation, a note reference or a
// picture.
bool runs_have_any(const std::vector<docx_model::Run>& runs);
void drop_picture_runs(std::vector<docx_model::Run>& runs);
std::string runs_text(const std::vector<docx_model::Run>& runs);
// The texts of the runs whose change id is not one of `hidden`.
std::string runs_text_shown(const std::vector<docx_model::Run>& runs,
                            const std::vector<std::string>& hidden);

// A block's shown text: a table's cells (header rows first; a cell's runs
// only) and a list's items joined with one space; any other block's runs.
std::string block_text_shown(const docx_model::Block& block,
                             const std::vector<std::string>& hidden);
std::string block_text(const docx_model::Block& block);
// The blocks whose shown text is not blank.
std::size_t count_shown_blocks(const std::vector<docx_model::Block>& blocks,
                               const std::vector<std::string>& hidden);
void shown_texts(const std::vector<docx_model::Block>& blocks,
                 const std::vector<std::string>& hidden, std::vector<std::string>& out);

// True when `text` is empty or white space only.
bool blank(std::string_view text);
// ASCII letters compared without regard to case, other bytes exactly.
bool same_folded(std::string_view a, std::string_view b);

}  // namespace orvel_docx::docx_import
