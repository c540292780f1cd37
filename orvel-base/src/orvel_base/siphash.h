// SipHash-c-d (Aumasson and Bernstein) over a byte string with a 128-bit key.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvel_base {

std::uint64_t siphash(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                      std::string_view bytes);

// SipHash-1-3 with both keys zero.
inline std::uint64_t siphash13(std::string_view bytes) { return siphash(1, 3, 0, 0, bytes); }

}  // namespace orvel_base
