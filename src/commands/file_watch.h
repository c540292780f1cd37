// The file-watch state: the process's one watcher, whose findings reach the
// page as the application event "file-changed" {id, change}.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/allowed.h"
#include "orvel_shell/app.h"
#include "orvel_watch/watcher.h"

namespace ruvivudod {

inline constexpr const char* kFileChanged = "file-changed";

// {"id": id, "change": "changed" | "removed" | "same"}, keys in that order.
nlohmann::ordered_json file_changed_payload(const std::string& id, orvel_watch::Change change);

class FileWatch {
 public:
  using Emit = std::function<void(const std::string& event, const nlohmann::ordered_json& payload)>;

  // The watcher starts its threads; each finding is emitted as "file-changed".
  explicit FileWatch(Emit emit, orvel_watch::Timing timing = {});

  // The state start-up registers: findings are emitted to every page of the
  // application (a failed emit is dropped).
  static std::shared_ptr<FileWatch> for_app(orvel_shell::App& app);

  orvel_watch::Watcher& watcher() { return *watcher_; }

 private:
  std::unique_ptr<orvel_watch::Watcher> watcher_;
};

// file_watch: resolves the id (the refusal text for one never issued) and
// watches the file as it is now; the watcher's error text on failure.
orvel_base::Status file_watch(Allowed& allowed, FileWatch& watch, const std::string& id);

}  // namespace ruvivudod
