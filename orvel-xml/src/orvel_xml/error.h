// What went wrong when the reader stopped, in the manner of a parse result:
// a code for programs, the byte offset where the fault was found, and a
// sentence for people.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvel_xml {

enum class Code : std::uint8_t {
  none,
  too_large,             // the input exceeds Options::max_size
  too_deep,              // an element nested deeper than Options::max_depth
  too_many_attributes,   // an element with more than Options::max_attributes
  utf16,                 // a UTF-16 byte-order mark: only UTF-8 is read
  bad_encoding,          // bytes that are not well-formed UTF-8
  bad_character,         // a character XML excludes (NUL, most control characters)
  bad_name,              // a missing or malformed element, attribute or target name
  bad_tag,               // a tag that does not close with ">" or "/>" where it must
  unterminated_tag,      // a start or end tag cut off by the end of the input
  bad_attribute,         // attribute syntax: missing "=", quotes or separating space
  duplicate_attribute,   // one attribute named twice in a tag
  lt_in_attribute,       // "<" inside an attribute value
  bad_reference,         // "&" that does not start "&name;" or "&#number;"
  unmatched_end_tag,     // an end tag with no element open
  mismatched_end_tag,    // an end tag naming another element than the one open
  unterminated_comment,  // "<!--" without "-->"
  bad_comment,           // "--" inside a comment
  unterminated_cdata,    // "<![CDATA[" without "]]>"
  unterminated_pi,       // "<?" without "?>"
  unterminated_doctype,  // "<!DOCTYPE" without its closing ">"
  bad_markup,            // "<!" that starts no comment, CDATA section or DOCTYPE
  undeclared_prefix,     // a prefix no declaration in scope binds
  bad_namespace,         // a declaration XML namespaces forbid
};

struct Error {
  Code code = Code::none;
  std::size_t offset = 0;  // byte offset of the fault in the input
  std::string message;     // what was wrong, without the offset

  explicit operator bool() const { return code != Code::none; }
  // The message followed by " at byte " and the offset.
  std::string text() const { return message + " at byte " + std::to_string(offset); }
};

}  // namespace orvel_xml
