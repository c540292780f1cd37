// Content-control properties kept for the way back to Word. The properties
// element ("w:sdtPr") of a content control is kept as XML text only in a
// canonical form that holds nothing but the elements and attributes listed
// here; anything else refuses the whole element. The reader cleans what it
// found in the document, the writer cleans again whatever it is given, and
// cleaning a result gives the same text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvel_docx::docx_sdt {

inline constexpr std::size_t kMaxInput = 16000;  // bytes
inline constexpr std::size_t kMaxName = 40;      // bytes of an attribute or run-property name
inline constexpr std::size_t kMaxValue = 2000;   // bytes of an attribute value, unescaped

// The cleaned element: one line, no white space between tags, attribute
// values in double quotes, element and attribute order as in the input,
// "xmlns:w14" and "xmlns:w15" declared on the root only when used, "xmlns:w"
// never. Nothing when the input breaks any rule (larger than 16,000 bytes, a
// root other than one "w:sdtPr", an element not allowed, an attribute outside
// the w, w14 and w15 prefixes or with a control character, text, comments and
// other markup, an unfinished element). A repeated attribute is passed over,
// the first one kept. Pure; any thread.
std::optional<std::string> clean(std::string_view text);

}  // namespace orvel_docx::docx_sdt
