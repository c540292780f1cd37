/*
 * Picks the browser executable for printing and words the reason when there is none. The
 * environment setting is read afresh on each call and, if present, shuts out the list of known
 * names; both go through the same PATH lookup. Nothing is launched here, so a path that resolves
 * may still fail to run.
 */
#include "pdf/browser.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "orvel_base/result.h"
#include "orvel_base/utf8.h"

namespace ruvivudod::pdf {
namespace {

constexpr const char* kKnownNames[] = {"chromium",      "chromium-browser", "google-chrome-stable",
                                       "google-chrome", "microsoft-edge",   "brave"};

// RUVIVUDOD_BROWSER when it is set to valid UTF-8; anything else counts as
// unset.
std::optional<std::string> browser_setting() {
  const char* value = std::getenv("RUVIVUDOD_BROWSER");
  if (!value || !orvel_base::utf8::valid(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> resolve(std::string_view name) {
  std::string text(name);
  struct stat st {};
  if (!text.empty() && text.front() == '/') {
    if (::stat(text.c_str(), &st) == 0) return text;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view entries(path);
  for (;;) {
    std::size_t colon = entries.find(':');
    std::string_view entry = entries.substr(0, colon);
    // An empty PATH entry means the current directory, so the name is tried as it stands.
    // "/usr/bin" gives "/usr/bin/chromium", and the next line keeps "/usr/bin/" from doubling the
    // slash.
    std::string candidate = entry.empty() ? text : std::string(entry) + "/" + text;
    if (entry.size() && entry.back() == '/') candidate = std::string(entry) + text;
    // Requiring a regular file also makes an empty name fail, since it would otherwise match the
    // PATH folder itself.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
    // Tested after the lookup, because the last entry has no colon behind it and must still be
    // tried.
    if (colon == entries.npos) break;
    entries.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::optional<std::string> find_browser() {
  if (auto set = browser_setting()) return resolve(*set);
  for (const char* name : kKnownNames)
    if (auto found = resolve(name)) return found;
  return std::nullopt;
}

orvel_base::Status explicit_browser_problem() {
  auto set = browser_setting();
  if (!set || resolve(*set)) return orvel_base::ok();
  return orvel_base::fail(
      "RUVIVUDOD_BROWSER is set to " + quoted(*set) +
      ", which is not a browser that exists. Unset it to use the one installed, or give a "
      "browser's path.");
}

Browser browser_for_printing() {
  // Checked first because find_browser also comes back empty for a bad setting, and the user would
  // then be told that no browser is installed.
  if (auto problem = explicit_browser_problem(); !problem) return {std::nullopt, problem.error()};
  if (auto found = find_browser()) return {found, {}};
  return {std::nullopt, kNoBrowser};
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // As a signed char, a byte of 0x80 or more could be negative and pass for a control character;
    // unsigned, UTF-8 text goes through unchanged.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char code[12];
          std::snprintf(code, sizeof code, "\\u{%x}", c);
          out += code;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

}  // namespace ruvivudod::pdf
