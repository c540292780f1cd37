// Replacing a file so that it is at every moment either the whole old file or
// the whole new one: the new bytes go to a temporary sibling (mode 0600,
// O_EXCL|O_NOFOLLOW), are flushed, get the permission bits of a reference file
// (a new file: 0666 less the umask), and are renamed over the target; then the
// folder is flushed. A target that is a symbolic link keeps its link: the file
// it points at is the one replaced.
//
// Used for the application's own small state files (recent.json).
#pragma once

#include <functional>
#include <string>

#include "commands/result.h"

namespace ruvivudod {

// Called once with the open temporary file; gives an error text on failure.
using FileWriter = std::function<Status(int fd)>;

// Replaces `target`, taking permission bits from `like` when it exists.
// Messages name the target, never the temporary file.
Status replace_like(const std::string& target, const std::string& like, const FileWriter& write);

// replace_like with the target as its own reference, writing `bytes`.
Status write_replacing(const std::string& target, const std::string& bytes);

}  // namespace ruvivudod
