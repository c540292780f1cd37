// Unicode helpers of the citation library, over UTF-8 texts. Every function
// accepts ill-formed UTF-8 and treats each bad sequence as U+FFFD, so nothing
// here can fail or split a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvel_cite::text {

// The next scalar value at `pos`, moving `pos` past it (U+FFFD for a bad
// sequence, which is skipped whole).
char32_t next(std::string_view s, std::size_t& pos);
void append(std::string& out, char32_t c);

// Unicode Alphabetic.
bool is_alphabetic(char32_t c);
// Unicode Lowercase.
bool is_lower(char32_t c);

// Full lower-case mapping of the whole text (with the context rules, such as
// final sigma), by the root locale.
std::string to_lower(std::string_view s);
// Full lower-case mapping of one character taken alone.
void append_lower(std::string& out, char32_t c);

// Cuts `s` at the last character boundary at or below `limit` bytes.
std::size_t boundary_at_most(std::string_view s, std::size_t limit);

// The text of CSL rich text: the inline tags CSL processors read (<i>, <b>,
// <sup>, <sub>, <sc> and <span> with a style or class) taken out, any other
// "<" left as it is.
std::string without_rich_tags(std::string_view s);

// Splits at runs of Unicode white space, dropping empty pieces.
std::vector<std::string_view> words(std::string_view s);

}  // namespace orvel_cite::text

namespace orvel_cite::text {

// `s` in double quotes with quotes and backslashes escaped, tab, line feed,
// carriage return and NUL as \t \n \r \0 and other control characters as
// \u{hex}: how messages quote a value that may hold anything.
std::string quoted(std::string_view s);

// `s` as a message shows a value read from a file: as it is, or quoted (see
// quoted) when it holds a control character, so that the message stays one
// line.
std::string shown(std::string_view s);

}  // namespace orvel_cite::text
