// The two XML text functions of kept field, form and content-control data:
// attribute values written back into a Word part, and references resolved in
// text taken raw from one.
#pragma once

#include <string>
#include <string_view>

namespace orvel_docx::docx_fields {

// The text made safe between double quotes of an attribute: characters
// below U+0020 other than tab, line feed and carriage return dropped, and
// U+FFFE and U+FFFF, and a byte that begins no UTF-8 sequence written as
// U+FFFD; then "&", "<", ">" and the double quote written as "&amp;",
// "&lt;", "&gt;" and "&quot;". The apostrophe stays as it is.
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

namespace orvel_docx::docx_import {

// The text a reference met as its own event in streamed element text stands
// for, from the name between "&" and ";": "#" and decimal digits or "#x"
// (lower-case x only) and hexadecimal digits, no sign, naming a character
// other than U+0000 (no surrogate, nothing beyond U+10FFFF); or one of lt,
// gt, amp, apos, quot. Anything else gives the empty text: the reference is
// dropped from the text.
std::string general_ref(std::string_view name);

}  // namespace orvel_docx::docx_import
