/*
 * Reads a whole regular file through one open descriptor, within a size limit.
 */
#include "orvel_signin/small_file.h"

#include "orvel_base/files.h"

namespace orvel_signin {

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::uint64_t limit,
                                           bool follow_links) {
  auto opened = orvel_base::open_regular(path, follow_links);
  if (!opened || opened->size > limit) return std::nullopt;
  auto text = orvel_base::read_up_to(opened->fd.get(), limit);
  // Checked again after reading, because the file can grow after its size was taken.
  if (!text || text->size() > limit) return std::nullopt;
  return std::move(*text);
}

}  // namespace orvel_signin
