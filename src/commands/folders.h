// The application's per-user folders.
#pragma once

#include <filesystem>

#include "orvel_base/result.h"

namespace ruvivudod {

// The application's reverse-domain identifier: it names the per-user folders
// of the commands and of the web view, and is the application context's.
inline constexpr const char* kAppIdentifier = "com.vazovoduzed.ruvivudod";

// The application's local data folder (the XDG data folder, as
// orvel_base::xdg_data_home reads it, joined with the identifier), created
// with its parents when missing. Fails with the cause alone ("neither
// XDG_DATA_HOME nor HOME names a folder"); callers say what needed it.
orvel_base::Result<std::filesystem::path> local_data_folder();

}  // namespace ruvivudod
