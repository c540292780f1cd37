// Opening a web address in the person's browser, for the page: only a
// secure address, or plain http to a port on the loopback address
// 127.0.0.1, and always as one argument of `xdg-open`, never through a shell.
#pragma once

#include <optional>
#include <string>

#include "orvel_base/result.h"

namespace orvel_signin::settings {

inline constexpr const char* kNotSecure = "Only a secure web address can be opened";

// The address as it would be opened (blanks around it removed), or nothing
// when it may not be: "https://" and a host, or "http://127.0.0.1:" and a
// port (1 to 65535) followed by nothing or by "/", "?" or "#"; no white space
// or control character anywhere.
std::optional<std::string> openable_address(const std::string& url);

// Opens the address with `launcher` (xdg-open unless a test names another),
// found on PATH and started without waiting for it. Fails with kNotSecure,
// or with a sentence when the launcher cannot be started.
orvel_base::Status open_in_browser(const std::string& url,
                                   const std::string& launcher = "xdg-open");

}  // namespace orvel_signin::settings
