// Small pure helpers every reader of a Word part calls: an attribute's
// value by its qualified name, XML references resolved, the quoted values
// of a text, the size of an EMF or WMF picture, a VML picture crop, and the
// markup-compatibility test for chart extensions. None keeps state or
// fails: input they cannot use gives nothing.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "docx_model/records.h"
#include "orvel_xml/event.h"

namespace orvel_docx::docx_import {

// The value of the first attribute of a start or empty tag whose name as
// written (prefix included, not resolved through its namespace) is `qname`:
// decoded as UTF-8 with invalid sequences replaced by U+FFFD, then passed
// through unescape. Nothing when there is no such attribute. This is the
// Word reader's one attribute decoder.
std::optional<std::string> attr(const orvel_xml::Event& tag, std::string_view qname);
// The same decoding of one attribute the caller has in hand.
std::string attr_value(const orvel_xml::Attribute& attribute);

// `text` with its XML references resolved, always a new text:
//   &lt; &gt; &amp; &quot; &apos; and &#N; &#xN; (&#X also; one "+" may
//   precede the digits; leading zeros allowed) naming a Unicode scalar value
//   that is not a C0 control other than tab, line feed and carriage return,
//   not DEL and not a C1 control.
// The ";" must lie within 10 bytes after the "&" (a name of at most 9
// bytes). Anything else keeps its "&" and is copied on unchanged, and the
// output of one reference is never read again (&amp;lt; gives &lt;).
std::string unescape(std::string_view text);

// Calls `visit` with every value between a pair of equal quote characters
// (" or ') of `text`, scanning left to right and going on after each
// closing quote; stops at a quote that is never closed. Not an XML parse:
// an apostrophe in text content opens a value too.
template <class Visit>
void each_quoted(std::string_view text, Visit visit) {
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (;;) {
    while (at < end && *at != '"' && *at != '\'') ++at;
    if (at == end) return;
    const void* close = std::memchr(at + 1, *at, static_cast<std::size_t>(end - at - 1));
    if (!close) return;
    const char* stop = static_cast<const char*>(close);
    visit(std::string_view(at + 1, static_cast<std::size_t>(stop - at - 1)));
    at = stop + 1;
  }
}

// Every quoted value of at most 128 bytes in `text` (empty ones included).
std::unordered_set<std::string> quoted_values(std::string_view text);
inline constexpr std::size_t kMaxQuotedValue = 128;

// A picture's size in CSS pixels (96 per inch).
struct SizePx {
  float width = 0;
  float height = 0;
};

// The size an EMF header's frame ("image/x-emf") or a placeable WMF
// header's box ("image/x-wmf") gives, when both sides are at least 1 and
// below 20,000 pixels; nothing for anything else.
std::optional<SizePx> metafile_size_px(std::string_view media_type, std::string_view bytes);

// The crop of a v:imagedata tag from its cropleft, croptop, cropright and
// cropbottom (a fraction of the picture, or a 16.16 fixed-point fraction
// written with a trailing "f"), in thousandths of a percent, when the
// model's crop check accepts it.
std::optional<docx_model::Crop> vml_crop(const orvel_xml::Event& imagedata);

// True when an mc:Choice Requires list names a chart-extension prefix:
// "cx" followed by one or more ASCII digits.
bool requires_chartex(std::string_view requires_list);

}  // namespace orvel_docx::docx_import
