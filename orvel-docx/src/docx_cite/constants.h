// The addresses a reference manager's citation fields carry, shared by the
// Word reader that recognises them and the Word writer that writes them, so
// that a citation the editor wrote reads back as the same work.
#pragma once

#include <string_view>

namespace orvel_docx::docx_cite {

// Items of the citation library: the prefix followed by a work's library id
// (a ULID). The reader compares the whole prefix, scheme and host included.
inline constexpr std::string_view kItemPrefix = "http://vazovoduzed.org/dorarador/items/";

// The work key of an item whose address names a library work: this head and
// the library id.
inline constexpr std::string_view kLibraryKeyHead = "dorarador:";

// The reference manager's style repository: the prefix followed by a style
// id, as the document preferences name the style.
inline constexpr std::string_view kStylePrefix = "http://www.zotero.org/styles/";

// The published identifier of the CSL citation schema, the "schema" member
// of a citation's JSON.
inline constexpr std::string_view kCslCitationSchema =
    "https://github.com/citation-style-language/schema/raw/master/csl-citation.json";

// The DOI resolver's secure address, taken off the front of an EndNote
// record's DOI as often as it stands there.
inline constexpr std::string_view kDoiResolver = "https://doi.org/";

}  // namespace orvel_docx::docx_cite
