/*
 * Maps a recovery copy to its picture folder, finds and checks picture names, and renames
 * unreadable copies. Names must pass asset_name_ok before picture_file turns them into paths. No
 * state is kept outside the file system.
 */
#include "recovery/files.hpp"

#include <unistd.h>

#include <cerrno>

#include "recovery/held.hpp"

namespace ruvivudod::recovery {

namespace fs = std::filesystem;

// Keyed by the copy's path, so a copy stored under another path needs its folder moved too.
fs::path asset_dir(const fs::path& dir, const fs::path& copy) {
  return dir / "recovery-assets" / path_hash(copy);
}

// Accepts 73 to 77 characters: prefix 7, lowercase hex 64, a dot, extension 1 to 5. No slash can
// follow the prefix, so a name stays inside its folder.
bool asset_name_ok(std::string_view name) {
  if (!name.starts_with("assets/") || name.size() < 7 + 64 + 2 || name.size() > 7 + 64 + 6)
    return false;
  for (std::size_t i = 7; i < 71; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  if (name[71] != '.') return false;
  for (std::size_t i = 72; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

void names_in(std::string_view text, std::set<std::string>& names) {
  auto in_run = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '/';
  };
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find("../assets/", from);
    if (at == std::string_view::npos) return;
    const std::size_t start = at + 3;
    // Takes the whole run, so an overlong name is rejected, not cut to a valid prefix.
    std::size_t end = start;
    while (end < text.size() && in_run(text[end])) ++end;
    const std::string_view run = text.substr(start, end - start);
    if (asset_name_ok(run)) names.emplace(run);
    from = end;
  }
}

fs::path picture_file(const fs::path& folder, const std::string& name) {
  return folder / name.substr(name.find("assets/") + 7);
}

bool missing(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  return !fs::is_regular_file(picture_file(folder, name), ec);
}

void remove_assets(const fs::path& folder) {
  // Guards the recursive delete against any folder not directly under recovery-assets.
  if (folder.parent_path().filename() != "recovery-assets") return;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

void set_aside(const fs::path& copy) {
  for (int n = 0; n < 100; ++n) {
    fs::path aside = copy;
    aside += n == 0 ? ".unreadable" : ".unreadable-" + std::to_string(n);
    // link() never replaces: an earlier unreadable copy stays.
    if (::link(copy.c_str(), aside.c_str()) == 0) {
      ::unlink(copy.c_str());
      return;
    }
    // Only a taken name tries the next suffix; other errors leave the copy in place.
    if (errno != EEXIST) return;
  }
}

}  // namespace ruvivudod::recovery
