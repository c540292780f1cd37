// Files are never written over in place: the new content goes into a fresh
// temporary sibling, which gets its permission bits, is flushed and renamed
// over the target, and the folder is synced. The target is at every moment
// either the complete old file or the complete new one.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "orvel_base/result.h"

namespace orvel_base {

// Writes the new content into the open temporary file; fails with a text.
using Writer = std::function<orvel_base::Status(int fd)>;

// Replaces `target` with what `write` produces. The new file takes the nine
// permission bits of `like` when it exists (following links), else 0666 less
// the umask. When `target` is a symbolic link, the file it points at is
// replaced and the link kept. On failure the target is unchanged and no
// temporary file remains. Messages name `target` as given.
orvel_base::Status replace_atomically_like(const std::filesystem::path& target,
                                           const std::filesystem::path& like, const Writer& write);

// Replaces `path` with `bytes`, keeping the permission bits it had.
orvel_base::Status write_atomic(const std::filesystem::path& path, std::string_view bytes);

// Replaces `path` with `bytes` in a file that only its owner may read or
// write (0600, whatever bits the old file had). A symbolic link at `path` is
// replaced by the new file, never followed: for private state such as
// recovery copies and the suite's recent list.
orvel_base::Status write_private(const std::filesystem::path& path, std::string_view bytes);

// Copies `original` to `copy`, the copy taking the original's bits.
orvel_base::Status keep_original_copy(const std::filesystem::path& original,
                                      const std::filesystem::path& copy);

// Removes the temporary siblings "{name}.{pid}-{n}.tmp" of `target` (links
// resolved) that a process killed mid-write left behind: only regular files
// owned by this user whose process no longer runs. Every replacement does this
// first; a document's open calls it too. Errors are ignored.
void remove_stale_temporaries(const std::filesystem::path& target);

// Writes all of `bytes`, retrying short and interrupted writes; 0 or errno.
int write_all(int fd, std::string_view bytes);

// The process's umask, read without changing it.
mode_t current_umask();

}  // namespace orvel_base
