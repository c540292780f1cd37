// Finding the Chromium-family browser that prints PDFs. The environment
// variable RUVIVUDOD_BROWSER, when set, names the only browser tried.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orvel_base/result.h"

namespace ruvivudod::pdf {

// Said when no browser is set and none of the known names is installed.
inline constexpr const char* kNoBrowser =
    "No Chromium, Chrome or Edge was found, and one of them is what turns the document into a "
    "PDF. Use Print instead and choose Print to File, or set RUVIVUDOD_BROWSER to a browser's "
    "path.";

// An absolute path resolves to itself when anything exists there (links
// followed; a folder counts). Any other text is looked up under each entry of
// PATH in order, even when it holds a slash: the first entry/text that is a
// regular file (links followed). No executable bit is checked.
std::optional<std::string> resolve(std::string_view name);

// RUVIVUDOD_BROWSER resolved, when it is set to valid UTF-8 (and then nothing
// else is tried); otherwise the first of chromium, chromium-browser,
// google-chrome-stable, google-chrome, microsoft-edge, brave that resolves.
std::optional<std::string> find_browser();

// Fails when RUVIVUDOD_BROWSER is set to valid UTF-8 that does not resolve
// (the empty text included): "RUVIVUDOD_BROWSER is set to {value as a quoted
// string}, which is not a browser that exists. Unset it to use the one
// installed, or give a browser's path."
orvel_base::Status explicit_browser_problem();

// The browser to print with, or the sentence that says why there is none
// (the explicit problem first, then kNoBrowser).
struct Browser {
  std::optional<std::string> path;
  std::string problem;
};
Browser browser_for_printing();

// A text in double quotes with backslash escapes for quotes, backslashes and
// control characters ("\n", "\u{1b}").
std::string quoted(std::string_view text);

}  // namespace ruvivudod::pdf
