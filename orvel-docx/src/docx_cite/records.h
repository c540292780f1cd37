// EndNote's citation records: an EndNote element holding one Cite element
// per cited work, each with the work's record (reference type,
// contributors, titles, dates, numbers, addresses). Read with the project's
// XML reader: references are resolved one by one and nothing is taken from a
// DOCTYPE; the first XML fault ends the reading with the items made before
// it.
#pragma once

#include <string_view>
#include <vector>

#include "docx_cite/works.h"
#include "orvel_cite/csl.h"

namespace orvel_docx::docx_cite {

// One item per Cite that has a title, in document order (possibly none).
// Each has a work key ("endnote:{database id}:{record number}", or the
// identity key without a record number) and a CSL map; no library id and no
// locator. `text` begins at the first "<EndNote".
std::vector<Item> endnote_items(std::string_view text);

// A CSL name of one author text, trimmed: {"family", "given"} split at the
// first comma ("given" left out when empty), or {"literal"} without a comma.
orvel_cite::Json endnote_name(std::string_view author);

}  // namespace orvel_docx::docx_cite
