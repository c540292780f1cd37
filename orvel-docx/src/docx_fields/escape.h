// The two XML text functions of kept field, form and content-control data:
// attribute values written back into a Word part, and references resolved in
// text taken raw from one.
#pragma once

#include <string>
#include <string_view>

namespace orvel_docx::docx_fields {

// The text made safe between double quotes of an attribute: characters
// below U+0020 other than tab, line feed and carriage return dropped, and
// U+FFFE and U+FFFF; then "&", "<", ">" and the double quote written as
// "&amp;", "&lt;", "&gt;" and "&quot;". The apostrophe stays as it is.
std::string escape_attr(std::string_view text);

// The text with the five predefined entities (exact, case-sensitive) and
// numeric character references (decimal, or hexadecimal after "#x" or "#X",
// one "+" allowed, within 32 bits) replaced by their characters. A name must
// end with ";" within 9 bytes of the "&". A number is accepted only as tab,
// line feed, carriage return or a character from U+0020 outside U+007F to
// U+009F, not a surrogate and not beyond U+10FFFF. Anything else leaves the
// "&" as a plain character, and the rest of the reference as text.
std::string unescape_xml(std::string_view text);

}  // namespace orvel_docx::docx_fields
