/*
 * Keeps each application's recent files as JSON lines, appended by record under an exclusive file
 * lock and read back by entries, newest first. The file and its lock are the only state, so
 * separate processes can share a list. Repeated paths are normal on disk: newest_per_path drops
 * the older ones on reading, and trim does so for good once the file passes kTrimAbove. Order in
 * the file carries meaning, oldest line first, and the "at" text is not used for sorting.
 */
#include "orvel_recent/recent.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "orvel_base/atomic.h"
#include "orvel_base/json.h"
#include "orvel_base/text.h"
#include "orvel_base/unique_fd.h"
#include "orvel_base/xdg.h"

namespace orvel_recent {
namespace fs = std::filesystem;
using orvel_base::fail;
using orvel_base::UniqueFd;
using OJson = nlohmann::ordered_json;

namespace {

std::string sys(int e) { return std::strerror(e); }

// The key becomes a file name in list_path, so neither "/" nor "." may pass; this keeps "../page"
// from naming a file elsewhere.
bool valid_key(const std::string& app) {
  if (app.empty() || app.size() > 64) return false;
  for (char c : app) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The limit is in bytes, and the cut steps back over UTF-8 continuation bytes so that no character
// is split. With max 256 and a two-byte character at bytes 255 and 256, n drops to 255 and the
// whole character goes.
std::string cut(const std::string& text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// Only a string "path" is required; other fields that are absent or of another type stay empty.
// Nothing is thrown for malformed JSON, so one bad line costs only itself.
std::optional<Entry> parse_line(const std::string& line) {
  // A line is one flat object; a later format may nest a little.
  if (orvel_base::json_nesting(line) > 8) return std::nullopt;
  try {
    auto j = nlohmann::json::parse(line);
    if (!j.is_object()) return std::nullopt;
    if (!j.contains("path") || !j["path"].is_string()) return std::nullopt;
    Entry e;
    e.path = j["path"].get<std::string>();
    if (j.contains("app") && j["app"].is_string()) e.app = j["app"].get<std::string>();
    if (j.contains("title") && j["title"].is_string()) e.title = j["title"].get<std::string>();
    if (j.contains("at") && j["at"].is_string()) e.at = j["at"].get<std::string>();
    return e;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// The dump escapes line breaks inside strings, so an entry takes exactly one line. Invalid UTF-8
// is replaced instead of throwing, and the ordered type keeps "path" first.
std::string line_of(const Entry& e) {
  OJson j;
  j["path"] = e.path;
  j["app"] = e.app;
  j["title"] = e.title;
  j["at"] = e.at;
  return j.dump(-1, ' ', false, OJson::error_handler_t::replace) + "\n";
}

std::string read_all(int fd) {
  std::string out;
  char buf[16384];
  // The offset is rewound first, so the whole file is read wherever the descriptor stood.
  if (::lseek(fd, 0, SEEK_SET) < 0) return out;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// All parsed lines of a list, oldest first.
std::vector<Entry> parse_all(const std::string& text) {
  std::vector<Entry> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (auto e = parse_line(line)) out.push_back(std::move(*e));
  }
  return out;
}

// The newest entry of each path, newest first.
std::vector<Entry> newest_per_path(const std::vector<Entry>& oldest_first) {
  std::vector<Entry> out;
  std::map<std::string, bool> seen;
  // Walking from the end makes the first sighting of a path its newest: lines A1, B1, A2 give A2,
  // B1.
  for (auto it = oldest_first.rbegin(); it != oldest_first.rend(); ++it) {
    if (seen.emplace(it->path, true).second) out.push_back(*it);
  }
  return out;
}

// Rewrites the list (whose lock the caller holds) with the newest line of
// each of the kKeepPaths most recent paths, through a temporary sibling.
void trim(const fs::path& list, int fd) {
  auto keep = newest_per_path(parse_all(read_all(fd)));
  // The list is newest first here, so shrinking it drops the oldest paths.
  if (keep.size() > kKeepPaths) keep.resize(kKeepPaths);
  std::string text;
  // Written in reverse to restore oldest first, the order that later appends and newest_per_path
  // depend on.
  for (auto it = keep.rbegin(); it != keep.rend(); ++it) text += line_of(*it);
  (void)orvel_base::write_private(list, text);
}

}  // namespace

std::optional<fs::path> state_folder() {
  auto base = orvel_base::xdg_state_home();
  if (!base) return std::nullopt;
  return *base / "vazovoduzed";
}

std::optional<fs::path> list_path(const std::string& app) {
  if (!valid_key(app)) return std::nullopt;
  auto folder = state_folder();
  if (!folder) return std::nullopt;
  return *folder / "recent" / (app + ".jsonl");
}

orvel_base::Status record(const std::string& app, const std::string& path,
                          const std::string& title) {
  auto list = list_path(app);
  if (!valid_key(app)) return fail("not an application key: " + app);
  if (!list) return fail("no HOME or XDG_STATE_HOME, so there is nowhere to keep the recent list");

  Entry e;
  // Resolving links gives a file reached by several names one path, and so one entry. When
  // realpath fails, as for a missing file, the path is kept as given.
  char* real = ::realpath(path.c_str(), nullptr);
  e.path = real ? std::string(real) : path;
  std::free(real);
  // This dump throws on invalid UTF-8. Without the check, line_of would replace the bad bytes and
  // the list would hold a path that names another file or none.
  try {
    (void)nlohmann::json(e.path).dump();
  } catch (const nlohmann::json::exception&) {
    return fail("cannot record " + path + ": its name is not valid UTF-8");
  }
  e.app = app;
  e.title = cut(title, kMaxTitle);
  e.at = orvel_base::utc_now();
  const std::string line = line_of(e);

  std::error_code ec;
  fs::create_directories(list->parent_path(), ec);
  if (ec) return fail("cannot record in " + list->string() + ": " + ec.message());
  ::chmod(list->parent_path().c_str(), 0700);

  UniqueFd fd;
  // Each pass opens, locks, then compares device and inode with what the name holds now. On a
  // mismatch the reset closes the descriptor, which also releases its lock; after five such passes
  // it is left invalid and the check below the loop reports it.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // O_NOFOLLOW makes the open fail when the list name itself is a symbolic link, and O_APPEND
    // places the write at the current end of the file.
    fd.reset(::open(list->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return fail("cannot record in " + list->string() + ": " + sys(errno));
    if (::flock(fd.get(), LOCK_EX) != 0)
      return fail("cannot record in " + list->string() + ": " + sys(errno));
    // A trim by another process may have renamed a new file over the one we
    // opened while we waited for the lock: append to the file the name holds.
    struct stat mine, named;
    if (::fstat(fd.get(), &mine) == 0 && ::stat(list->c_str(), &named) == 0 &&
        mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
      break;
    }
    fd.reset();
  }
  if (!fd.valid()) return fail("cannot record in " + list->string() + ": it keeps being replaced");
  if (int err = orvel_base::write_all(fd.get(), line); err != 0)
    return fail("cannot record in " + list->string() + ": " + sys(err));

  struct stat st;
  // The lock is still held here, so no other record call can append to this file between the read
  // and the replacement. The size includes the line just written.
  if (::fstat(fd.get(), &st) == 0 && static_cast<std::size_t>(st.st_size) > kTrimAbove) {
    // Reading needs a descriptor of its own (ours is write-only).
    UniqueFd rd(::open(list->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (rd.valid()) trim(*list, rd.get());
  }
  return orvel_base::ok();  // the lock goes with the descriptor
}

// An invalid key, no state folder and a list that cannot be opened all give an empty result. No
// lock is taken; a line caught half written does not parse and is skipped.
std::vector<Entry> entries(const std::string& app) {
  auto list = list_path(app);
  if (!list) return {};
  UniqueFd fd(::open(list->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return {};
  return newest_per_path(parse_all(read_all(fd.get())));
}

}  // namespace orvel_recent
