// Formatting properties the interchange model has no field for, kept as
// "name=value" entries so the Word writer can write them back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orvel_xml/event.h"

namespace orvel_docx::docx_keep {

// Property groups: the children of a w:rPr and of a w:pPr.
inline constexpr int kRunGroup = 0;
inline constexpr int kParagraphGroup = 1;

// Appends the entries of `element` (a start or empty tag) to `kept` and
// returns true when it is one of the kept properties of `group`; otherwise
// returns false and leaves `kept` as it was.
//
// Stand-in until kept properties are built: nothing is kept.
bool read(const orvel_xml::Event& element, int group, std::vector<std::string>& kept);

// The first 64 of the ";"-joined entries whose name is a kept property of
// `group` and whose value passes that property's check, the first entry of
// a name winning, joined with ";".
//
// Stand-in until kept properties are built: no entry is kept.
std::string clean(std::string_view entries, int group);

}  // namespace orvel_docx::docx_keep
