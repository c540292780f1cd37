// The application's own recent list, recent.json in its local data folder:
// {"items": [[path, title], ...]}, newest first, at most 12. The page never
// sees a path: each row carries a stable key, and opening a row issues a
// fresh file id for it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "commands/allowed.h"
#include "orvel_base/result.h"

namespace ruvivudod {

inline constexpr size_t kRecentMax = 12;

using RecentItems = std::vector<std::pair<std::string, std::string>>;  // path, title

// "r" + SipHash-1-3 (zero keys) of the path's bytes and one 0xFF byte, as 16
// lower-case hexadecimal digits.
std::string recent_key(const std::string& path);

// The stored list; any failure (no file, bad JSON, missing "items") is empty.
RecentItems read_recent();

// The rows for the page, {key, title, name}, of the stored documents that
// still exist, in stored order.
nlohmann::ordered_json recent_documents();

// A fresh id for the row with this key; "{key} is not in the recent list"
// when no listed row has it.
orvel_base::Result<Chosen> open_recent(Allowed& allowed, const std::string& key);

// Puts the document first in the list (once), keeping 12. Does nothing while
// a conversion runs.
orvel_base::Status remember_document(Allowed& allowed, const std::string& id,
                                     const std::string& title);

}  // namespace ruvivudod
