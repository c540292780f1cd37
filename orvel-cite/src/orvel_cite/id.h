// Ids of works and libraries: ULIDs, 26 characters of Crockford's base 32
// (upper case, no I, L, O or U), a 48-bit millisecond time then 80 bits of
// randomness from the secure random source.
#pragma once

#include <cstdint>
#include <string>

#include "orvel_base/result.h"

namespace orvel_cite::id {

// A new ULID for the wall-clock time `millis`, or "a time past the 48 bits a
// ULID has", or "no secure randomness here, so no id can be minted: {error}".
orvel_base::Result<std::string> mint(std::uint64_t millis);

}  // namespace orvel_cite::id
