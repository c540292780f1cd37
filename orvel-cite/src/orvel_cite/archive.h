// The archive built into the program: the CSL styles behind the offered ids,
// every CSL locale, the citeproc processor and our driver for it. Read once,
// on first use; the texts live as long as the process.
#pragma once

#include <string>
#include <string_view>

namespace orvel_cite::archive {

// The archived style under `name`, or null.
const std::string* style(std::string_view name);
// The locale of a language tag ("en-US"), or null.
const std::string* locale(std::string_view lang);
std::string_view citeproc_source();
std::string_view driver_source();
// citeproc's licence, shipped with it.
std::string_view citeproc_licence();

}  // namespace orvel_cite::archive
