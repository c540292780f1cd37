#include "docx_cite/works.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "orvel_cite/document.h"
#include "orvel_cite/id.h"
#include "orvel_cite/identity.h"

namespace orvel_docx::docx_cite {

namespace {

// The device of stamps read from a Word file: no device wrote them.
constexpr std::string_view kNoDevice = "000000000000";

}  // namespace

// A work's data goes where the document first cites it, also when a later
// citation brings the data its first citation lacked.
void Works::record(const std::string& id, orvel_cite::Object csl) {
  const std::size_t place = order_.at(id);
  auto at = works_.end();
  while (at != works_.begin() && order_.at(std::prev(at)->first) > place) --at;
  works_.emplace(at, id, std::move(csl));
}

std::vector<std::string> Works::cite(std::vector<Item> items, std::uint64_t millis) {
  std::vector<std::string> result;
  // The ids in `result`, once a field cites more works than a glance takes.
  std::unordered_set<std::string> given;
  const auto first_time = [&](const std::string& id) {
    constexpr std::size_t kGlance = 32;
    if (result.size() < kGlance) return std::find(result.begin(), result.end(), id) == result.end();
    if (given.empty()) given.insert(result.begin(), result.end());
    return given.insert(id).second;
  };
  for (Item& item : items) {
    std::string id;
    if (const auto known = ids_.find(item.work_key); known != ids_.end()) {
      id = known->second;
      // The first citation of this work came without data: the first one
      // with data fills it, so the work is not left without a record.
      if (!item.csl.empty() && !waiting_.empty() && waiting_.erase(id) > 0)
        record(id, std::move(item.csl));
    } else {
      if (item.library_id) {
        id = *item.library_id;
      } else {
        auto minted = orvel_cite::id::mint(millis);
        if (!minted) continue;
        id = std::move(*minted);
      }
      ids_.emplace(std::move(item.work_key), id);
      if (order_.try_emplace(id, order_.size()).second) {
        if (item.csl.empty()) {
          waiting_.insert(id);
        } else {
          record(id, std::move(item.csl));
        }
      } else if (!item.csl.empty() && waiting_.erase(id) > 0) {
        record(id, std::move(item.csl));
      }
    }
    if (first_time(id)) result.push_back(std::move(id));
  }
  return result;
}

std::optional<std::string> Works::part(std::uint64_t millis, std::string_view at) const {
  if (works_.empty()) return std::nullopt;
  orvel_cite::Citations citations;
  citations.resolved.library = "";
  citations.resolved.name = "Word document";
  citations.resolved.at = std::string(at);
  for (const auto& [id, csl] : works_) {
    orvel_cite::DocumentWork work;
    work.id = id;
    work.hlc = orvel_cite::hlc::Hlc{std::string(kNoDevice), millis, 0};
    work.keys = orvel_cite::identity::keys_for(csl);
    work.csl = csl;
    citations.works.push_back(std::move(work));
  }
  return citations.pretty() + "\n";
}

}  // namespace orvel_docx::docx_cite
