// EndNote's field data: the base64 text of a citation's records, which
// EndNote writes into the field (w:fldData), sometimes as several separately
// padded pieces run together. Pure functions; nothing here decodes XML.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvel_docx::docx_cite {

// The most characters field data may have, after white space is removed,
// to be kept or decoded piece by piece.
inline constexpr std::size_t kMaxFieldData = 200000;

// The data with every White_Space character removed, when that leaves 1 to
// kMaxFieldData characters, each an ASCII letter, a digit, "+", "/" or "=";
// otherwise nothing. Not decoded: this is what a citation keeps to be
// written back.
std::optional<std::string> clean_data(std::string_view data);

// The bytes the field data stands for: with White_Space removed, the whole
// text as canonical standard base64; failing that, a text that clean_data
// accepts cut after every run of "=", each piece decoded alone (the last one
// too) and the bytes joined. Nothing when either way fails.
std::optional<std::string> decode_data(std::string_view data);

}  // namespace orvel_docx::docx_cite
