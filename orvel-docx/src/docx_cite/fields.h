// Field instructions of reference managers: "ADDIN" followed by the
// manager's keyword and its own data. These tests tell citation and
// bibliography fields, and EndNote's citation field from its data field,
// from every other field. Pure functions; letter case of the keyword does
// not matter, its spaces and punctuation do.
#pragma once

#include <string>
#include <string_view>

namespace orvel_docx::docx_cite {

// The instruction after "ADDIN" (any letter case, leading and following
// white space dropped, none required after it), with ASCII letters in upper
// case; empty when the instruction does not begin with ADDIN.
std::string addin(std::string_view instruction);

// A citation: ZOTERO_ITEM, CSL_CITATION, MENDELEY CITATION, or EN.CITE that
// is not EN.CITE.DATA.
bool is_citation(std::string_view instruction);
// A bibliography: ZOTERO_BIBL, MENDELEY BIBLIOGRAPHY or EN.REFLIST.
bool is_bibliography(std::string_view instruction);
// EndNote's citation field: EN.CITE that is not EN.CITE.DATA.
bool is_endnote_citation(std::string_view instruction);
// EndNote's data field: EN.CITE.DATA.
bool is_endnote_data(std::string_view instruction);

}  // namespace orvel_docx::docx_cite
