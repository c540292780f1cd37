// The package's opening limits, which also cap what a file command reads, so
// that whatever is taken in can be saved and opened again.
//
// Until the package component's limit sets are merged they are restated here,
// in this one place; they must equal its "opening" set.
#pragma once

#include <cstdint>
#include <string>

namespace ruvivudod::limits {

// Largest unpacked size of an ordinary entry when a package is opened.
inline constexpr std::uint64_t kOpeningPart = 536870912;   // 512 MiB
// Largest unpacked size of a picture, sound, video or font when opened.
inline constexpr std::uint64_t kOpeningMedia = 536870912;  // 512 MiB

// A size for people: bytes, KB and MB rounded up, GB with one decimal.
std::string size_text(std::uint64_t bytes);

}  // namespace ruvivudod::limits
