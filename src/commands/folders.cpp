/*
 * Finds the application's data folder and makes it when needed.
 */
#include "commands/folders.h"

#include <system_error>

#include "orvel_base/xdg.h"

namespace ruvivudod {

using orvel_base::fail;
using orvel_base::Result;

Result<std::filesystem::path> local_data_folder() {
  auto base = orvel_base::xdg_data_home();
  if (!base) return fail("neither XDG_DATA_HOME nor HOME names a folder");
  auto folder = *base / kAppIdentifier;
  std::error_code ec;
  // A folder that already exists is no error here, so `ec` is set only when the folder cannot be
  // had.
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("cannot make " + folder.string() + ": " + ec.message());
  return folder;
}

}  // namespace ruvivudod
