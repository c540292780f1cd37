/*
 * Joins the watcher to the page: file_watch turns an id into a path and registers both, and each
 * later finding comes back through the Emit callback under the same id.
 */
#include "commands/file_watch.h"

namespace ruvivudod {

nlohmann::ordered_json file_changed_payload(const std::string& id, orvel_watch::Change change) {
  nlohmann::ordered_json j;
  j["id"] = id;
  j["change"] = orvel_watch::change_text(change);
  return j;
}

FileWatch::FileWatch(Emit emit, orvel_watch::Timing timing) {
  watcher_ = std::make_unique<orvel_watch::Watcher>(
      [emit = std::move(emit)](const std::string& id, orvel_watch::Change change) {
        try {
          emit(kFileChanged, file_changed_payload(id, change));
        } catch (...) {
          // A failed emit is neither reported nor retried.
        }
      },
      timing);
}

// The callback keeps a reference to `app`, not a copy, so the application must outlive the watcher
// that calls it.
std::shared_ptr<FileWatch> FileWatch::for_app(orvel_shell::App& app) {
  return std::make_shared<FileWatch>(
      [&app](const std::string& event, const nlohmann::ordered_json& payload) {
        app.emit(event, payload);
      });
}

orvel_base::Status file_watch(Allowed& allowed, FileWatch& watch, const std::string& id) {
  auto path = allowed.resolve(id);
  if (!path) return orvel_base::fail(kRefusal);
  return watch.watcher().watch(id, *path);
}

}  // namespace ruvivudod
