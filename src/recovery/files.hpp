// Where recovery copies keep their pictures and which names count as
// pictures. Every copy and picture is written with the container's
// write_private (mode 0600, through a temporary sibling and a rename).
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace ruvivudod::recovery {

// `dir` / "recovery-assets" / the copy's path hash.
std::filesystem::path asset_dir(const std::filesystem::path& dir,
                                const std::filesystem::path& copy);

// "assets/" + 64 lower-case hex digits + "." + 1 to 5 of [a-z0-9].
bool asset_name_ok(std::string_view name);

// Adds the picture names `text` refers to as "../assets/…".
void names_in(std::string_view text, std::set<std::string>& names);

// Whether the picture folder has no regular file for the name.
bool missing(const std::filesystem::path& folder, const std::string& name);

// The picture's file in the folder: what follows "assets/".
std::filesystem::path picture_file(const std::filesystem::path& folder, const std::string& name);

// Removes a picture folder with everything in it, only when it lies in a
// folder named "recovery-assets". Errors are ignored.
void remove_assets(const std::filesystem::path& folder);

// Moves an unreadable copy aside (its name + ".unreadable", numbered when
// taken) for the person to look at; nothing is deleted.
void set_aside(const std::filesystem::path& copy);

}  // namespace ruvivudod::recovery
