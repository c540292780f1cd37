// The shell's settings file, `settings.json` in the application's
// configuration folder, as the window may use it: only the keys the page
// uses may be read or written from the window, and so far it uses none.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "orvel_base/result.h"

namespace ruvivudod::settings {

inline constexpr const char* kNotForWindow = "That setting is not available to the window.";

// The longest settings file read, and how deep it may nest.
inline constexpr std::size_t kMaxSettingsBytes = 1 << 20;
inline constexpr std::size_t kMaxSettingsDepth = 64;

// Whether the window may read and write the key. None may yet.
bool window_may_use(std::string_view key);

// settings.json in the application's configuration folder (the XDG
// configuration folder joined with the application's identifier).
orvel_base::Result<std::filesystem::path> settings_path();

// The settings as one JSON object; an absent file is an empty one. Refused,
// naming the file: more than kMaxSettingsBytes, not a regular file, nested
// deeper than kMaxSettingsDepth, not JSON, not an object, or a key repeated in
// any object (which of the two values was meant cannot be known).
orvel_base::Result<nlohmann::json> read_settings(const std::filesystem::path& path);

// get_setting: the key's value (null when unset); kNotForWindow for a key
// the window may not read.
orvel_base::Result<nlohmann::json> window_get(const std::string& key);

// set_setting: stores the value under the key (the file rewritten
// atomically, its other keys kept); kNotForWindow for a key the window may
// not write. A null value removes the key.
orvel_base::Status window_set(const std::string& key, const nlohmann::json& value);

}  // namespace ruvivudod::settings
