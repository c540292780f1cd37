// Standard base64 with padding: an encoder, and a strict decoder that takes
// only the canonical form (whole groups, padding only at the end, unused
// bits zero).
#pragma once

#include <string>
#include <string_view>

#include "orvel_base/result.h"

namespace orvel_container::base64 {

std::string encode(std::string_view bytes);
// Appends the encoding to `out`.
void encode_into(std::string& out, std::string_view bytes);
orvel_base::Result<std::string> decode(std::string_view text);
// The decoded size a text promises: (n / 4) * 3 less its trailing "=",
// never below 0.
std::uint64_t decoded_estimate(std::string_view text);

}  // namespace orvel_container::base64
