// Paths as the page sees them: text with replacement characters, the last
// component, the extension. Paths are byte strings (what the system gives);
// none of these functions touch the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ruvivudod {

// The last component of a path, after trailing separators and "." components
// are set aside; nothing for a root, an empty path or a path ending in "..".
std::optional<std::string> last_component(std::string_view path);

// The extension of a file name: the text after its last "."; nothing when
// there is no ".", or when the only "." is the name's first character.
std::optional<std::string> extension_of_name(std::string_view name);

// The extension of a path's last component (see extension_of_name).
std::optional<std::string> extension_of(std::string_view path);

// The name without its extension (the whole name when it has none).
std::string stem_of_name(std::string_view name);

// The display name of a path: its last component converted with replacement
// characters, else the whole path so converted.
std::string display_name(std::string_view path);

}  // namespace ruvivudod
