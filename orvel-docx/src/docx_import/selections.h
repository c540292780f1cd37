// Small selections the main pass runs over what it has at hand: the
// archive's entry names, kept-property texts, the blocks' table styles and
// bookmark names, contents bookmarks, deletions, picture positions and the
// dominant styles. Plain functions; none fails, an empty input gives an
// empty result.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx_model/records.h"
#include "docx_package/package.h"

namespace orvel_docx::docx_import {

// Every entry name of the archive in central-directory order.
std::vector<std::string> entry_names(const Package& package);
// The non-empty pieces of a ";"-joined text, in order.
std::vector<std::string> kept_entries(std::string_view text);
// The table style of each top-level "table" block that names one
// (repeats kept).
std::vector<std::string> table_style_ids(const std::vector<docx_model::Block>& blocks);
// The first four contents bookmark names: "_Toc" and ASCII letters,
// digits or "_", 4 to 40 bytes.
std::vector<std::string> toc_marks(const std::vector<std::string>& names);
// The ids of the changes of kind "del", borrowed.
std::vector<std::string_view> deletion_ids(const std::vector<docx_model::Change>& changes);
// The positions from `start` of the blocks of kind "image".
std::vector<std::size_t> image_positions(const std::vector<docx_model::Block>& blocks,
                                         std::size_t start);
// Adds the non-empty `mark` of each top-level block's own runs.
void mark_names(const std::vector<docx_model::Block>& blocks, std::set<std::string>& names);
// Each name's value, its count dropped; `counts` is left empty.
void dominant_values(std::map<std::string, std::pair<std::string, std::size_t>>& counts,
                     std::map<std::string, std::string>& out);

}  // namespace orvel_docx::docx_import
