/*
 * Gathers in one pass over the blocks what a cross-reference can point to, sorting block ids into
 * captions and headings by style and caption kind.
 */
#include "docx_fields/targets.h"

namespace orvel_docx::docx_import {

Targets cross_reference_targets(const std::vector<docx_model::Block>& blocks) {
  Targets targets;
  for (const docx_model::Block& block : blocks) {
    for (const docx_model::Run& run : block.runs)
      if (!run.mark.empty()) targets.bookmarks.insert(run.mark);
    // Comes after the runs, so a block without an id still gives its bookmarks.
    if (block.id.empty()) continue;
    if (block.style == "Caption" && block.caption_kind.empty())
      targets.untyped_captions.insert(block.id);
    if (!block.caption_kind.empty()) targets.typed_captions.insert(block.id);
    if (block.style.starts_with("Heading") && !block.number_off) targets.headings.insert(block.id);
  }
  return targets;
}

}  // namespace orvel_docx::docx_import
