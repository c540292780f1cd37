// Archive entry names that could be read as a path outside the package, or
// read differently by different tools, are refused on open and never
// written on save. The central directory is walked here, on the raw bytes,
// because the archive reader hides a NUL inside a name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_base/result.h"
#include "zip_end.hpp"

namespace orvel_container {

// The reason a single name is refused (lower case, no full stop), or none.
std::optional<std::string_view> entry_name_refusal(std::string_view name);

// The reason a list of names is refused: the first refused name, or two
// equal names; none when every name is fine.
std::optional<std::string_view> entry_names_refusal(const std::vector<std::string>& names);

// The raw names of the directory the end check found, in directory order.
// A directory whose headers do not add up is refused with the zip prefix.
orvel_base::Result<std::vector<std::string>, zip_end::CheckError> directory_names(
    zip_end::Source& source, const zip_end::Directory& dir);

}  // namespace orvel_container
