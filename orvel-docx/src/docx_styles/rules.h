// Small rules the paragraph-property reader and the style sheet share:
// auto-spacing flags, small whole numbers, tab stops replaced by position,
// kept paragraph entries merged by name, and a style chosen by its name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx_model/records.h"

namespace orvel_docx::docx_styles {

// One auto-spacing flag of a w:spacing element, from its auto-spacing
// attribute (w:beforeAutospacing, w:afterAutospacing) and its spacing value
// (w:before, w:after): on for "1", "true" and "on" (Word's on values), off
// for any other auto-spacing value; off without one when the spacing value
// is given; unset when neither is.
std::optional<bool> autospacing(const std::optional<std::string>& auto_value,
                                const std::optional<std::string>& spacing_value);

// An unsigned 32-bit decimal: an optional "+" and digits only, at most
// 4294967295; nothing for anything else (w:outlineLvl, w:ilvl).
std::optional<std::uint32_t> small_number(std::string_view text);

// Adds a tab stop, first removing every stop at exactly its position.
void add_tab(std::vector<docx_model::TabStop>& tabs, docx_model::TabStop tab);

// The tab stops of `upper` laid over `lower`: the lower stops at positions
// the upper set does not use, then every upper stop, sorted by position
// (stable).
std::vector<docx_model::TabStop> over_tabs(const std::vector<docx_model::TabStop>& upper,
                                           const std::vector<docx_model::TabStop>& lower);

// Adds a kept paragraph entry ("name=value"), first removing the entries of
// the same name (the text before the first "="), so the nearer style wins.
void add_kept_entry(std::vector<std::string>& entries, std::string entry);
// Drops the entries named "cnfStyle".
void drop_cnf_style(std::vector<std::string>& entries);

// The id of the style named `name` among (id, name) pairs: names compared
// with ASCII letters in either case, the smallest id in byte order; nothing
// when no style has that name.
std::optional<std::string> id_named(const std::vector<std::pair<std::string, std::string>>& styles,
                                    std::string_view name);

}  // namespace orvel_docx::docx_styles
