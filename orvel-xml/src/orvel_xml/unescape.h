// Decoding of references: the five predefined entities and numeric character
// references. Nothing is ever looked up in a document type declaration, so an
// entity a DTD declares is never expanded, however it is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvel_xml {

// The character a reference stands for, given its name without "&" and ";":
// "amp", "lt", "gt", "quot", "apos", "#" + decimal digits or "#x" + hex digits.
// Nothing for any other name and for a number that is not an XML character
// (NUL, other control characters below U+0020 except tab, line feed and
// carriage return, surrogates, U+FFFE, U+FFFF, above U+10FFFF).
std::optional<char32_t> decode_reference(std::string_view name);

// Appends `raw` (text or an attribute value as it stands in the source) to
// `out` with every decodable reference replaced by its character. A reference
// that cannot be decoded, and an "&" that starts no reference, are copied as
// they stand. Attribute-value whitespace normalisation is not applied.
void unescape(std::string_view raw, std::string& out);
std::string unescape(std::string_view raw);

// Like `unescape`, but nothing when `raw` holds an "&" that does not start a
// decodable reference: what a checker uses to refuse undeclared entities.
std::optional<std::string> unescape_strict(std::string_view raw);

}  // namespace orvel_xml
