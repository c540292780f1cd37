/*
 * The recent list is read from disk anew for each request, so no copy in memory can go stale. The
 * page receives rows keyed by a hash of the path; opening a row hashes the stored paths again
 * until one matches, then permits that path under a file id. Remembering a document goes the other
 * way, from id to path, and rewrites the whole list. Files that have vanished are hidden from the
 * page but stay stored until newer entries push them out.
 */
#include "commands/recent_documents.h"

#include <sys/stat.h>

#include <cstdio>

#include "commands/converting.h"
#include "commands/folders.h"
#include "commands/path_text.h"
#include "orvel_base/atomic.h"
#include "orvel_base/files.h"
#include "orvel_base/json.h"
#include "orvel_base/siphash.h"

namespace ruvivudod {

using orvel_base::fail;
using orvel_base::Result;
using orvel_base::Status;
namespace {

// The list file's text; nothing when it is missing, not a file or larger
// than any list of twelve entries could honestly be.
std::optional<std::string> read_file(const std::filesystem::path& p) {
  constexpr std::uint64_t kMaxList = 16u << 20;
  auto opened = orvel_base::open_regular(p);
  if (!opened) return std::nullopt;
  auto text = orvel_base::read_up_to(opened->fd.get(), kMaxList);
  if (!text || text->size() > kMaxList) return std::nullopt;
  return std::move(text).value();
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// The key depends on the path alone, so it survives a new title or a new position. Zero padding
// keeps it at 17 characters, which with the ending null fits the buffer.
std::string recent_key(const std::string& path) {
  std::string bytes = path;
  bytes.push_back(static_cast<char>(0xFF));
  char buf[24];
  std::snprintf(buf, sizeof buf, "r%016llx",
                static_cast<unsigned long long>(orvel_base::siphash13(bytes)));
  return buf;
}

RecentItems read_recent() {
  auto folder = local_data_folder();
  if (!folder) return {};
  auto text = read_file(folder.value() / "recent.json");
  if (!text) return {};
  // {"items": [[path, title], ...]} is three levels deep.
  auto parsed = orvel_base::parse_json(*text, 3, "the recent list");
  if (!parsed) return {};
  const auto& j = *parsed;
  if (!j.is_object() || !j.contains("items") || !j["items"].is_array()) return {};
  RecentItems items;
  for (const auto& pair : j["items"]) {
    // One malformed entry discards the whole list instead of being skipped, so callers see either
    // a fully valid list or an empty one.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      return {};
    items.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return items;
}

nlohmann::ordered_json recent_documents() {
  auto rows = nlohmann::ordered_json::array();
  for (const auto& [path, title] : read_recent()) {
    if (!exists(path)) continue;
    nlohmann::ordered_json row;
    row["key"] = recent_key(path);
    row["title"] = title;
    row["name"] = display_name(path);
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<Chosen> open_recent(Allowed& allowed, const std::string& key) {
  for (const auto& [path, title] : read_recent()) {
    // The existence test matches the one in recent_documents, so a file deleted after its row was
    // shown is reported as not in the list.
    if (!exists(path) || recent_key(path) != key) continue;
    return allowed.permit(path);
  }
  return fail(key + " is not in the recent list");
}

Status remember_document(Allowed& allowed, const std::string& id, const std::string& title) {
  auto path = allowed.resolve(id);
  if (!path) return fail(kRefusal);
  auto text = exact(*path);
  if (!text) return fail(text.error());
  // The id is resolved before this test, so an unknown id is refused even during a conversion.
  if (convert::CONVERTING.load()) return orvel_base::ok();

  auto folder = local_data_folder();
  if (!folder) return fail("no place to keep the recent list: " + folder.error());
  RecentItems items = read_recent();
  RecentItems next;
  // With A, B, C stored, remembering B gives B, A, C: the new entry goes first and its old one is
  // dropped. The list grows by at most one per step from a size of 1, so the equality test cannot
  // miss the limit, and with 12 others stored the oldest falls off.
  next.emplace_back(text.value(), title);
  for (auto& item : items) {
    if (item.first != text.value()) next.push_back(std::move(item));
    if (next.size() == kRecentMax) break;
  }
  nlohmann::ordered_json j;
  j["items"] = nlohmann::ordered_json::array();
  for (const auto& [p, t] : next) j["items"].push_back({p, t});
  // Through a temporary sibling and a rename: a crash never empties it.
  auto written = orvel_base::write_atomic(folder.value() / "recent.json", j.dump());
  if (!written) return fail(written.error());
  return orvel_base::ok();
}

}  // namespace ruvivudod
