// The file-id table: the page names files only by opaque ids that this table
// issued when a person chose the file (chooser, command line, recent list, a
// conversion job). Every file command resolves its id here first.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvel_base/result.h"

namespace ruvivudod {

// Said by every file command given an id this table did not issue.
inline constexpr const char* kRefusal =
    "Ruze did not open or choose that file in this window, so it will not read or write it. "
    "Open the file again, or use Save as.";

// The reply that hands an id to the page: {"id", "name"} in that order.
struct Chosen {
  std::string id;
  std::string name;
  nlohmann::ordered_json to_json() const;
};

nlohmann::ordered_json to_json(const std::vector<Chosen>& list);

// A fresh file id: "f" and 32 lower-case hexadecimal digits from the system's
// random source. Fails (with a sentence) when the random source fails; an id is
// never made from the clock.
orvel_base::Result<std::string> new_id();

// The path as UTF-8 text, or the sentence saying the name cannot be used.
orvel_base::Result<std::string> exact(const std::string& path);

class Allowed {
 public:
  // Issues a new id for the path (a copy of its bytes) and records it. Fails,
  // recording nothing, when no id can be made.
  orvel_base::Result<Chosen> permit(const std::string& path);

  // The path an id names, exact text match; nothing for an id never issued.
  std::optional<std::string> resolve(const std::string& id) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::string> paths_;
};

}  // namespace ruvivudod
