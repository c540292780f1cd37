/*
 * Stores the name switch in the shared preferences and works out which name a save records.
 * Reading the switch falls back to true at each obstacle, while writing it refuses to replace a
 * file it cannot parse, since that would lose other programs' keys. saver_name() tries the account
 * name, then the passwd comment, then the login name, and passes each through clean_name(), so a
 * candidate that cleans to nothing gives way to the next.
 */
#include "orvel_signin/prefs.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "orvel_base/atomic.h"
#include "orvel_base/json.h"
#include "orvel_recent/recent.h"
#include "orvel_signin/small_file.h"

namespace orvel_signin {
namespace {

namespace fs = std::filesystem;
using orvel_base::fail;

constexpr const char* kKey = "nameInDocuments";
// The preferences are a few keys; a larger file is not the suite's.
constexpr std::size_t kMaxPrefsBytes = 1024 * 1024;
constexpr std::size_t kMaxPrefsDepth = 64;
// Counted in code points as decode() finds them, so the result may be longer than 255 bytes.
constexpr std::size_t kMaxNameChars = 255;

// The file's text, or nothing when it is missing, not a regular file, too
// large or unreadable.
std::optional<std::string> read_prefs(const fs::path& path) {
  auto text = read_small_file(path, kMaxPrefsBytes);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// One UTF-8 sequence starting at `i`: its code point and length. A broken
// sequence is taken as one byte standing for itself.
std::pair<char32_t, std::size_t> decode(const std::string& s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return {b, 1};
  char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    // A following byte must have the form 10xxxxxx; otherwise just the lead byte is consumed and
    // decoding resumes right after it.
    if ((c >> 6) != 2) return {b, 1};
    cp = (cp << 6) | (c & 0x3f);
  }
  return {cp, static_cast<std::size_t>(len)};
}

// White space as Unicode counts it, and the control characters.
bool separates(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
  switch (c) {
    case U' ':
    case 0x85:
    case 0xa0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
      return true;
    default:
      // The range of fixed-width spaces; the zero-width space U+200B lies just outside it and
      // stays in names.
      return c >= 0x2000 && c <= 0x200a;
  }
}

// A variable that is set but empty still ends the search.
std::optional<std::string> env_first_set(std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (const char* v = std::getenv(n)) return std::string(v);
  return std::nullopt;
}

// The full name (the comment field up to its first comma) that a
// passwd-format file records for `login`, or empty.
std::string full_name_of(const std::string& login, const fs::path& passwd) {
  // The first line for the login decides, even if its comment is empty.
  auto text = read_small_file(passwd, 16 * 1024 * 1024);
  if (!text) return {};
  std::size_t at = 0;
  while (at < text->size()) {
    std::size_t end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();
    const std::string line = text->substr(at, end - at);
    at = end + 1;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.compare(0, colon, login) != 0 || colon != login.size())
      continue;
    // name:password:uid:gid:comment:home:shell
    std::size_t field = colon;
    // From the colon after the name, three more steps reach the one before the comment. In
    // "ada:x:1000:1000:Ada Lovelace,,,:/home/ada:/bin/sh" the colons are at 3, 5, 10 and 15, so
    // the comment starts at 16 and is cut to "Ada Lovelace".
    for (int k = 0; k < 3 && field != std::string::npos; ++k) field = line.find(':', field + 1);
    if (field == std::string::npos) return {};
    std::string comment = line.substr(field + 1, line.find(':', field + 1) - field - 1);
    return comment.substr(0, comment.find(','));
  }
  return {};
}

}  // namespace

std::optional<fs::path> prefs_path() {
  auto folder = orvel_recent::state_folder();
  if (!folder) return std::nullopt;
  return *folder / "prefs.json";
}

// Reads the file afresh on each call, so a change made by another program shows at the next save.
bool name_in_documents() {
  auto path = prefs_path();
  if (!path) return true;
  auto text = read_prefs(*path);
  if (!text) return true;
  auto value = orvel_base::parse_json(*text, kMaxPrefsDepth, "the preferences");
  if (!value || !value->is_object()) return true;
  auto it = value->find(kKey);
  // The type is checked strictly: the string "false" or the number 0 leaves the switch on.
  if (it == value->end() || !it->is_boolean()) return true;
  return it->get<bool>();
}

orvel_base::Status set_name_in_documents(bool on) {
  auto path = prefs_path();
  if (!path)
    return fail("The switch could not be stored: there is no folder for the suite's settings.");
  std::error_code ec;
  // The error is not looked at here; a folder that could not be made shows up as a failed write
  // below.
  fs::create_directories(path->parent_path(), ec);
  // The ordered type keeps the keys in file order; an existing switch keeps its place and a new
  // one goes last.
  nlohmann::ordered_json prefs = nlohmann::ordered_json::object();
  // symlink_status looks at the link itself, so a dangling link counts as present and is refused
  // rather than replaced by a new file.
  if (fs::exists(fs::symlink_status(*path, ec))) {
    auto text = read_prefs(*path);
    auto value = text ? orvel_base::parse_json<nlohmann::ordered_json>(*text, kMaxPrefsDepth,
                                                                       "the preferences")
                      : orvel_base::Result<nlohmann::ordered_json>(orvel_base::fail("unreadable"));
    if (!value || !value->is_object())
      return fail("The switch could not be stored: " + path->string() +
                  " is not a settings file Ruze can read, so it was left as it is.");
    prefs = std::move(*value);
  }
  prefs[kKey] = on;
  auto written = orvel_base::write_atomic(*path, prefs.dump(2) + "\n");
  if (!written) return fail("The switch could not be stored: " + written.error());
  return orvel_base::ok();
}

// A run of separators only sets `gap`, and the space is written once another character follows.
// Thus "Ada  Lovelace" becomes "Ada Lovelace", and leading or trailing separators leave nothing
// behind.
std::string clean_name(const std::string& text) {
  std::string out;
  std::size_t chars = 0;
  bool gap = false;
  for (std::size_t i = 0; i < text.size() && chars < kMaxNameChars;) {
    auto [cp, len] = decode(text, i);
    if (separates(cp)) {
      gap = !out.empty();
    } else {
      if (gap) {
        out += ' ';
        ++chars;
        gap = false;
        // The space may itself be the 255th character; it is then trimmed after the loop.
        if (chars >= kMaxNameChars) break;
      }
      out.append(text, i, len);
      ++chars;
    }
    i += len;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::optional<std::string> saver_name(bool on, const std::optional<std::string>& account_name,
                                      const fs::path& passwd) {
  if (!on) return std::nullopt;
  if (account_name) {
    std::string name = clean_name(*account_name);
    if (!name.empty()) return name;
  }
  auto login = env_first_set({"USER", "LOGNAME", "USERNAME"});
  // With no login name there is nothing to look up in `passwd` or to fall back on.
  if (!login || login->empty()) return std::nullopt;
  std::string full = clean_name(full_name_of(*login, passwd));
  if (!full.empty()) return full;
  std::string name = clean_name(*login);
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace orvel_signin
