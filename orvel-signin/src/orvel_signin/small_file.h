// Reading the small state files this component keeps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orvel_signin {

// The whole text of a regular file of at most `limit` bytes; nothing when it
// is missing, not a regular file, larger or unreadable. With `follow_links`
// false a symbolic link is not followed (nothing).
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::uint64_t limit,
                                           bool follow_links = true);

}  // namespace orvel_signin
