// Whether a document declares a DTD of its own: entity declarations, or any
// internal subset (a document type with "[" before its ">"). Such a document
// is refused before any parser or renderer sees it, as the reader refuses a
// DTD: nested entities are cheap to write and expand to millions of letters.
#pragma once

#include <string_view>

namespace orvel_xml {

// Conservative: looks at the bytes with NUL bytes skipped (so UTF-16 text of
// ASCII letters reads as its letters), case-insensitively, anywhere in the
// text. A plain <!DOCTYPE svg PUBLIC "..." "..."> without a subset passes.
bool declares_dtd(std::string_view bytes);

}  // namespace orvel_xml
