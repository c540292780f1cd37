// The quick road for reading log lines. Reading the whole library on every
// command means parsing every line ever written, which the general JSON
// reader does at a fraction of the speed a library of ten thousand works
// needs. This scanner reads the lines that are well-formed entries, the ones
// the program writes, and gives up on anything else (a syntax error, a
// repeated field, nesting past the limit, a number too large for 64 bits, a
// missing or mistyped field) without saying why: the caller then reads the
// line with the shared record reader, whose message is the one reported. So
// for every line it accepts it gives exactly the entry the shared reader
// gives, and it never decides a refusal.
#pragma once

#include <optional>
#include <string_view>

#include "orvel_cite/entry.h"

namespace orvel_cite::entry {

std::optional<Entry> read_line_quickly(std::string_view line);

}  // namespace orvel_cite::entry
