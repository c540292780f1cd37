// Reads of a ZIP archive's entries that keep to orvel_base's Limits:
// whole-archive checks against declared sizes, and entry reads that never
// hold more than their limit.
#pragma once

#include <zip.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel_base/bounded.h"
#include "orvel_base/result.h"

namespace orvel_container {

// The first refusal of the whole archive by its declared sizes; decompresses
// nothing.
std::optional<orvel_base::Refusal> check_package(zip_t* archive, const orvel_base::Limits& limits);

// The entry's bytes, never more than its limit.
orvel_base::Result<std::string, orvel_base::Refusal> read_part(zip_t* archive,
                                                               std::string_view name,
                                                               const orvel_base::Limits& limits);
// The entry as UTF-8 text.
orvel_base::Result<std::string, orvel_base::Refusal> read_text(zip_t* archive,
                                                               std::string_view name,
                                                               const orvel_base::Limits& limits);

// Reads an entry's decompressed bytes, stopping at `cap` + 1 bytes whatever
// the archive declares. The first reservation is at most `reserve` bytes.
// An error is the archive reader's text.
orvel_base::Result<std::string> read_capped(zip_t* archive, zip_uint64_t index, std::uint64_t cap,
                                            std::uint64_t reserve);
// The same into a buffer the caller reuses across entries; `out` is
// replaced. Returns an empty text or the archive reader's error text;
// `open_failed`, when given, tells an entry that could not be opened from
// one that could not be read.
std::string read_capped_into(std::string& out, zip_t* archive, zip_uint64_t index,
                             std::uint64_t cap, std::uint64_t reserve, bool* open_failed = nullptr);

}  // namespace orvel_container
