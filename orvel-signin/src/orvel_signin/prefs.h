// The suite's shared preferences, `prefs.json` in the suite's state folder:
// one JSON object that several programs of the suite write. This module owns
// one key of it, `nameInDocuments` ("Put my name in documents I save"), and
// keeps every other key as it found it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "orvel_base/result.h"

namespace orvel_signin {

// The file: the suite state folder (orvel_recent::state_folder) joined with
// "prefs.json"; nothing when there is no state folder.
std::optional<std::filesystem::path> prefs_path();

// The switch as stored: its boolean value, and true when the folder cannot
// be found or the file, the key or a boolean value is missing (or the file
// cannot be read). Never fails.
bool name_in_documents();

// Stores the switch: the file is read, the key set and the whole object
// rewritten atomically with the other keys and their order kept. A file
// that is there but is not a JSON object is left alone and the switch is
// not stored (one sentence says so); so is a missing state folder.
orvel_base::Status set_name_in_documents(bool on);

// The name recorded as the saver, or none. None when `on` is false.
// Otherwise the cleaned account name when one is given and something is
// left after cleaning; else the cleaned full name that `passwd` (a file in
// /etc/passwd's format) records for the login name, else the cleaned login
// name; none without a login name. The login name is the first of USER,
// LOGNAME and USERNAME that is set. Cleaning: the text is cut at white space
// and control characters, the non-empty pieces joined with single spaces,
// at most 255 characters kept and white space trimmed at the end.
std::optional<std::string> saver_name(bool on, const std::optional<std::string>& account_name,
                                      const std::filesystem::path& passwd = "/etc/passwd");

// The cleaning above on its own; empty when nothing is left.
std::string clean_name(const std::string& text);

}  // namespace orvel_signin
