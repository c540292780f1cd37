/*
 * Window requests for settings pass through a list of permitted keys before the file is looked at.
 * That list is empty, so window_get and window_set currently answer kNotForWindow for any key and
 * neither read nor write. Once a key is listed, a get reads the whole file and picks one value,
 * and a set reads the file, changes one key and writes everything back.
 */
#include "commands/settings.h"

#include <array>
#include <system_error>

#include "commands/folders.h"
#include "orvel_base/atomic.h"
#include "orvel_base/files.h"
#include "orvel_base/record.h"
#include "orvel_base/xdg.h"

namespace ruvivudod::settings {

using orvel_base::fail;
using orvel_base::Result;
using orvel_base::Status;

namespace {

// The keys the page reads or writes through get_setting and set_setting.
constexpr std::array<std::string_view, 0> kWindowKeys{};

}  // namespace

bool window_may_use(std::string_view key) {
  for (std::string_view k : kWindowKeys)
    if (k == key) return true;
  return false;
}

Result<std::filesystem::path> settings_path() {
  auto base = orvel_base::xdg_config_home();
  if (!base) return fail("neither XDG_CONFIG_HOME nor HOME names a folder");
  return *base / kAppIdentifier / "settings.json";
}

Result<nlohmann::json> read_settings(const std::filesystem::path& path) {
  const std::string name = "The settings file " + path.string();
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone is not mistaken for an
  // absent file and goes on to open_regular.
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return nlohmann::json::object();
  auto file = orvel_base::open_regular(path);
  if (!file) return fail(name + " could not be read: " + file.error());
  auto bytes = orvel_base::read_up_to(file->fd.get(), kMaxSettingsBytes);
  if (!bytes) return fail(name + " could not be read: " + bytes.error());
  if (bytes->size() > kMaxSettingsBytes)
    return fail(name + " is larger than " + std::to_string(kMaxSettingsBytes >> 10) +
                " KiB, so it was not read");
  auto tree = orvel_base::record::parse(*bytes, {kMaxSettingsDepth, name, true});
  if (!tree) return fail(name + " is unreadable: " + tree.error());
  if (!tree->is_object()) return fail(name + " is unreadable: it does not hold an object");
  return std::move(*tree);
}

Result<nlohmann::json> window_get(const std::string& key) {
  if (!window_may_use(key)) return fail(kNotForWindow);
  auto path = settings_path();
  if (!path) return fail(path.error());
  auto all = read_settings(*path);
  if (!all) return fail(all.error());
  auto it = all->find(key);
  // An unset key gives JSON null, which the page cannot tell from a stored null.
  return it == all->end() ? nlohmann::json() : *it;
}

Status window_set(const std::string& key, const nlohmann::json& value) {
  if (!window_may_use(key)) return fail(kNotForWindow);
  auto path = settings_path();
  if (!path) return fail(path.error());
  auto all = read_settings(*path);
  // A file that could not be read or parsed stops the change here. Going on with an empty object
  // would replace the user's other settings.
  if (!all) return fail(all.error());
  if (value.is_null())
    all->erase(key);
  else
    (*all)[key] = value;
  std::error_code ec;
  // The folder may not exist before the first write. One that is already there is no error.
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec) return fail("cannot make " + path->parent_path().string() + ": " + ec.message());
  return orvel_base::write_atomic(*path, all->dump(2) + "\n");
}

}  // namespace ruvivudod::settings
