// The works a reference manager's citation field cites, from its
// instruction and its field data: CSL citation JSON after ZOTERO_ITEM,
// CSL_CITATION and MENDELEY CITATION, EndNote XML records after EN.CITE in
// the instruction or base64-encoded in the data. Nothing is reported:
// input that cannot be used gives no items, or fewer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx_cite/works.h"
#include "orvel_cite/csl.h"

namespace orvel_docx::docx_cite {

// The deepest nesting of arrays and objects a citation's JSON may have.
inline constexpr std::size_t kMaxJsonDepth = 128;

// The works a citation field cites, in its order: CSL JSON from the first
// "{" of the instruction unless the keyword is EndNote's; else EndNote
// records from the first "<EndNote" of the instruction; else EndNote
// records in the base64 field data (`data`, empty when the field has
// none). Nothing when no item is kept.
std::optional<std::vector<Item>> items(std::string_view instruction, std::string_view data);

// The items of CSL citation JSON: one value read from the start of `json`
// (text after it ignored), its "citationItems" each made an item; an
// element without a work key is dropped. Nothing when the JSON does not
// parse, is nested deeper than kMaxJsonDepth, has no "citationItems" array,
// or keeps no item.
std::optional<std::vector<Item>> csl_items(std::string_view json);

// The key a work without addresses is known by within one document:
// "doi:" and the trimmed DOI in ASCII lower case; else "title:" and the
// trimmed, lower-cased title, "|" and the compact JSON of "issued" (empty
// without one); else empty.
std::string identity_key(const orvel_cite::Object& csl);

}  // namespace orvel_docx::docx_cite
