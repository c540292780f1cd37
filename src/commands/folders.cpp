#include "commands/folders.h"

#include <cstdlib>
#include <system_error>

namespace ruvivudod {

using orvel_base::fail;
using orvel_base::Result;

Result<std::filesystem::path> local_data_folder() {
  std::filesystem::path base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::filesystem::path(h) / ".local" / "share";
  } else {
    return fail("no place to keep the recent list: neither XDG_DATA_HOME nor HOME is set");
  }
  auto folder = base / kAppIdentifier;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(ec.message());
  return folder;
}

}  // namespace ruvivudod
