// The model's one JSON form: reading any record from its object or array form
// with the reasons people see, and writing it compactly.
//
// Reading checks JSON types only, moves strings out of the tree it is given
// (the tree keeps empty strings behind), and refuses nesting past 512 levels
// with "the document is nested more than 512 levels deep". The first failure
// is the whole reason; nothing partial is returned. Writing never fails: text
// that is not UTF-8 is written with U+FFFD, a float that is not finite as 0.0.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "docx_model/records.h"
#include "orvel_base/record.h"
#include "orvel_base/result.h"

namespace orvel_docx::docx_model {

using Json = nlohmann::json;

inline constexpr std::size_t kDepthLimit = 512;
inline constexpr std::string_view kWhat = "the document";

// R is any record of records.h (or Wrap, Pos). The explicit instantiations are
// in json.cpp.
template <class R>
orvel_base::Result<R> read(Json& value);

// Parses the text (nesting counted as it goes, the last of a repeated key
// winning) and reads it; a syntax error is the parser's words and "at line L
// column C".
template <class R>
orvel_base::Result<R> read_text(std::string_view text);

template <class R>
std::string write(const R& record);

// The document as the native side hands it to the page, {"records": shapes,
// "root": "Document", "model": compact} (orvel_base::record::write_compact and
// shape): the page's reader fills each left-out key with its default, and so
// reads the same value as write's. Only for that handover; files keep write's
// form.
std::string write_handover(const Document& doc);

// The record's expecting text: "struct Block".
template <class R>
const std::string& expecting();

// Reads `text` as the record named `record` ("Document", "Block", "Wrap") and
// writes it back: the written text, or the reason. An unknown name is refused.
orvel_base::Result<std::string> roundtrip(std::string_view record, std::string_view text);

}  // namespace orvel_docx::docx_model
