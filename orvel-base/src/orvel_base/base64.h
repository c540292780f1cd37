// Standard base64 with padding, by GLib: an encoder, a strict decoder that
// takes only the canonical form (whole groups, padding only at the end,
// unused bits zero), and GLib's own forgiving decoder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orvel_base/result.h"

namespace orvel_base::base64 {

std::string encode(std::string_view bytes);
// Appends the encoding to `out`.
void encode_into(std::string& out, std::string_view bytes);
orvel_base::Result<std::string> decode(std::string_view text);
// GLib's decoder: characters outside the alphabet are skipped and the
// padding is not checked. For data addresses, which may carry white space.
std::string decode_loose(std::string_view text);
// The decoded size a text promises: (n / 4) * 3 less its trailing "=",
// never below 0.
std::uint64_t decoded_estimate(std::string_view text);

}  // namespace orvel_base::base64
