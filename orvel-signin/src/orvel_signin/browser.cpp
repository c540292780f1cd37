/*
 * Decides whether an address may be opened and hands it to a launcher program. open_in_browser
 * passes on only the trimmed text that openable_address returns, so what was checked is exactly
 * what is opened.
 */
#include "orvel_signin/browser.h"

#include <glib.h>

#include "orvel_base/own_env.h"

namespace orvel_signin::settings {
namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::optional<std::string> openable_address(const std::string& url) {
  std::size_t from = 0, to = url.size();
  while (from < to && blank(url[from])) ++from;
  while (to > from && blank(url[to - 1])) --to;
  const std::string u = url.substr(from, to - from);
  // Blanks at the ends are already gone, so this catches those inside. Bytes from 0x80 up pass, as
  // the unsigned type keeps them from comparing as negative.
  for (unsigned char c : u)
    if (c <= 0x20 || c == 0x7f) return std::nullopt;
  const std::string https = "https://";
  if (u.compare(0, https.size(), https) == 0) {
    if (u.size() == https.size() || u.find_first_of("/?#", https.size()) == https.size())
      return std::nullopt;
    return u;
  }
  const std::string loopback = "http://127.0.0.1:";
  if (u.compare(0, loopback.size(), loopback) != 0) return std::nullopt;
  std::size_t i = loopback.size();
  unsigned long port = 0;
  std::size_t digits = 0;
  // Six digits are enough to exceed 65535 and keep the sum from overflowing. A seventh digit is
  // left unread and then refused as a wrong character after the port.
  while (i < u.size() && u[i] >= '0' && u[i] <= '9' && digits < 6) {
    port = port * 10 + static_cast<unsigned long>(u[i] - '0');
    ++i;
    ++digits;
  }
  if (digits == 0 || port == 0 || port > 65535) return std::nullopt;
  if (i < u.size() && u[i] != '/' && u[i] != '?' && u[i] != '#') return std::nullopt;
  return u;
}

orvel_base::Status open_in_browser(const std::string& url, const std::string& launcher) {
  auto address = openable_address(url);
  if (!address) return orvel_base::fail(kNotSecure);
  gchar* argv[] = {const_cast<gchar*>(launcher.c_str()), const_cast<gchar*>(address->c_str()),
                   nullptr};
  GError* error = nullptr;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL);
  orvel_base::ChildEnvironment env;
  if (!g_spawn_async(nullptr, argv, env.get(), flags, nullptr, nullptr, nullptr, &error)) {
    // The message is copied before g_clear_error frees it.
    std::string why = error && error->message ? error->message : "it could not be started";
    g_clear_error(&error);
    return orvel_base::fail("The browser could not be opened (" + launcher +
                            " did not run: " + why + ").");
  }
  return orvel_base::ok();
}

}  // namespace orvel_signin::settings
