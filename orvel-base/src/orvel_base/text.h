// Text primitives every native component shares: ASCII case, trimming,
// percent escapes and the UTC time stamp. Bytes outside ASCII pass through them unchanged.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace orvel_base {

// "A".."Z" as "a".."z"; every other byte as it is.
char ascii_lower(char c);
std::string ascii_lower(std::string_view text);
void ascii_lower_in_place(std::string& text);
// The same letters compared without regard to case, other bytes exactly.
bool ascii_iequals(std::string_view a, std::string_view b);

// The ASCII white space: space, tab, line feed, vertical tab, form feed and
// carriage return.
bool ascii_space(char c);
// The text without ASCII white space at either end.
std::string_view trim(std::string_view text);

// Unicode's White_Space property.
bool white_space(char32_t c);
// UTF-8 text without White_Space characters at either end (ill-formed bytes
// are not white space).
std::string_view trim_white_space(std::string_view text);

// The value of a hexadecimal digit of either case, -1 for any other byte.
int hex_digit(char c);

// Each "%" and two hexadecimal digits as the byte they name; every other byte,
// a "%" without two digits after it included, as it is. The bytes may be any:
// callers that need UTF-8 repair it.
std::string percent_decoded(std::string_view text);

// The moment as UTC "YYYY-MM-DDTHH:MM:SSZ".
std::string utc_text(std::time_t moment);
// The current time, likewise.
std::string utc_now();

}  // namespace orvel_base
