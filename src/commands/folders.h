// The application's per-user folders.
#pragma once

#include <filesystem>

#include "orvel_base/result.h"

namespace ruvivudod {

// The reverse-domain identifier that names the application's folders (the
// same as the application context's identifier).
inline constexpr const char* kAppIdentifier = "com.vazovoduzed.ruvivudod";

// The application's local data folder ($XDG_DATA_HOME, else ~/.local/share,
// joined with the identifier), created (with its parents) when missing. Fails
// with "no place to keep ...: cause" wording supplied by the caller's context.
orvel_base::Result<std::filesystem::path> local_data_folder();

}  // namespace ruvivudod
