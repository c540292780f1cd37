// The commands that read and write plain files by id: HTML exports, text
// files, data URLs, the copy kept of an original, showing a file in the file
// manager, and the clock the page stamps documents with.
#pragma once

#include <optional>
#include <string>

#include "commands/allowed.h"
#include "commands/file_watch.h"
#include "orvel_base/result.h"

namespace ruvivudod {

// The MIME type read_as_data_url gives a file, by its extension.
std::string mime_for_path(const std::string& path);

// RFC 3339 in UTC with "+00:00", a fraction of 3, 6 or 9 digits only when
// there is one. `seconds` and `nanos` since 1970 (split for tests).
std::string iso_time(long long seconds, long nanos);
std::string now_iso();

orvel_base::Result<std::string> write_text_file(Allowed& allowed, FileWatch* watch,
                                                const std::string& id, const std::string& text);
orvel_base::Result<std::string> read_text_file(Allowed& allowed, const std::string& id);
orvel_base::Result<std::string> read_as_data_url(Allowed& allowed, const std::string& id);
orvel_base::Result<std::optional<std::string>> keep_original(Allowed& allowed, FileWatch* watch,
                                                             const std::string& id);
orvel_base::Status reveal_in_folder(Allowed& allowed, const std::string& id);

}  // namespace ruvivudod
