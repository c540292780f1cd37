// Which document the page was working on, for its restart after its web
// process ended: the file id of the last recovery copy the page wrote or
// cleared (empty for a document never saved), and whether that copy was
// still there (written, not cleared since).
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace ruvivudod::recovery {

class Working {
 public:
  struct Document {
    std::string id;
    bool copy = false;
  };
  void written(const std::string& id) { set({id, true}); }
  void cleared(const std::string& id) { set({id, false}); }
  std::optional<Document> last() {
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  void set(Document d) {
    std::lock_guard lock(mutex_);
    last_ = std::move(d);
  }
  std::mutex mutex_;
  std::optional<Document> last_;
};

}  // namespace ruvivudod::recovery
