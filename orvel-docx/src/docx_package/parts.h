// Reading the parts of a Word package: every part the Word reader looks at
// comes through read_part (XML, with its namespace prefixes normalised) or
// read_bytes (binary), under the import limits, and the reads are booked in
// the stores of the import (stores.h).
//
// How each outcome of the bounded read is booked:
//   content                     marked read; the text or bytes
//   no part of that name        nothing marked, nothing recorded
//   larger than its limit       marked read, refusal recorded
//   ratio too high              marked read, refusal recorded
//   any other refusal (archive  marked read, nothing recorded
//   or I/O error, not UTF-8)
// A refused part is marked read so the report of unread parts does not
// name it again; the refusal itself is reported.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "docx_package/package.h"
#include "orvel_base/bounded.h"
#include "orvel_base/result.h"

namespace orvel_docx::docx_import {

// The part as UTF-8 text with every known namespace given its usual prefix
// (docx_ns::usual_prefixes), or nothing. Copies the text only when the
// prefixes are rewritten.
std::optional<std::string> read_part(const Package& package, std::string_view name);

// The part's bytes, or nothing. No normalisation.
std::optional<std::string> read_bytes(const Package& package, std::string_view name);

// Every read of an import goes through here: the bounded read of one part
// (as text when `text`, else as bytes) under `limits`, metered against the
// import's unpacked bytes (stores.h), so that all reads of one import
// together unpack to at most `limits.total_limit` however small the parts
// declare themselves: a part is read only up to what is left, and one that
// needs more is refused as making the file unpack to more than the limit.
// Books nothing else.
orvel_base::Result<std::string, orvel_base::Refusal> metered_read(const Package& package,
                                                                  std::string_view name,
                                                                  const orvel_base::Limits& limits,
                                                                  bool text);

// A document default language of the normalised text of word/styles.xml:
// the `attribute` (w:val, w:eastAsia or w:bidi) of the first "<w:lang "
// inside the first w:docDefaults, when the model's language-tag check
// accepts it; otherwise empty. A plain text search, not a parse.
std::string language_of(std::string_view styles, std::string_view attribute = "w:val");

// The error of an import whose word/document.xml gave nothing, for the file
// named `file_name`: "{file} was not opened: {sentence}" with the refusal
// recorded for word/document.xml itself, else the first refusal recorded;
// "no word/document.xml: this is not a Word document" when none was.
std::string document_message(std::string_view file_name);

}  // namespace orvel_docx::docx_import
