/*
 * Turns a recovery record into JSON for the disk or for the page, and reads the stored form back.
 * Both outputs start from the same base and differ in what they add: the document stamp goes to
 * disk, picture data and the change note go to the page. Reading is strict about known keys and
 * ignores unknown ones, and any failure gives no record instead of a partial one.
 */
#include "recovery/record.hpp"

#include <set>

#include "orvel_base/json.h"

namespace ruvivudod::recovery {

namespace {

// The ordered JSON type keeps keys as inserted, so the order of these assignments is the order in
// the file.
Json base(const Record& r) {
  Json j = Json::object();
  j["id"] = r.id;
  j["manifest"] = r.manifest;
  j["html"] = r.html;
  Json furniture = Json::object();
  for (const auto& [key, value] : r.furniture) furniture[key] = value;
  j["furniture"] = std::move(furniture);
  j["at"] = r.at;
  if (!r.assets.empty()) j["assets"] = r.assets;
  return j;
}

// On failure `out` may already hold the entries before the bad one, so callers must drop it.
bool string_map(const Json& value, std::map<std::string, std::string>& out) {
  if (!value.is_object()) return false;
  for (const auto& [key, item] : value.items()) {
    if (!item.is_string()) return false;
    out[key] = item.get<std::string>();
  }
  return true;
}

}  // namespace

std::string to_disk(const Record& r) {
  Json j = base(r);
  if (r.document)
    j["document"] = {{"size", r.document->size}, {"modifiedNs", r.document->modified_ns}};
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json to_reply(const Record& r, const std::optional<std::string>& changed_since) {
  Json j = base(r);
  if (!r.asset_data.empty()) {
    Json data = Json::object();
    for (const auto& [name, url] : r.asset_data) data[name] = url;
    j["assetData"] = std::move(data);
  }
  if (changed_since) j["changedSince"] = *changed_since;
  return j;
}

std::optional<Record> parse(const std::string& text) {
  // Depth is measured on the raw text, before the parser or anything that walks the parsed value
  // meets it.
  if (orvel_base::json_nesting(text) > kRecordDepth) return std::nullopt;
  // A key given twice at the top makes the record unreadable; the JSON
  // reader alone would keep the last one.
  bool repeated = false;
  std::set<std::string> seen;
  // Depth 1 is the outermost object's keys. In {"id":"","id":"x"} the second insert finds "id"
  // present and sets the flag. Returning true keeps every value.
  auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::key && depth == 1 &&
        !seen.insert(parsed.get<std::string>()).second)
      repeated = true;
    return true;
  };
  Json j;
  try {
    j = Json::parse(text, watch);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  if (repeated || !j.is_object()) return std::nullopt;
  Record r;
  auto id = j.find("id"), manifest = j.find("manifest"), html = j.find("html"),
       furniture = j.find("furniture"), at = j.find("at");
  // The manifest may be of any type, null included, but its key must be there.
  if (id == j.end() || !id->is_string() || manifest == j.end() || html == j.end() ||
      !html->is_string() || furniture == j.end() || at == j.end() || !at->is_string())
    return std::nullopt;
  r.id = id->get<std::string>();
  r.manifest = *manifest;
  r.html = html->get<std::string>();
  if (!string_map(*furniture, r.furniture)) return std::nullopt;
  r.at = at->get<std::string>();
  if (auto assets = j.find("assets"); assets != j.end()) {
    if (!assets->is_array()) return std::nullopt;
    // Names are checked here for being strings, not for their form or number.
    for (const Json& name : *assets) {
      if (!name.is_string()) return std::nullopt;
      r.assets.push_back(name.get<std::string>());
    }
  }
  // Whatever the file says about picture data is discarded; it is read back
  // from the picture folder. Its type still has to be right.
  if (auto data = j.find("assetData"); data != j.end()) {
    std::map<std::string, std::string> ignored;
    if (!string_map(*data, ignored)) return std::nullopt;
  }
  if (auto doc = j.find("document"); doc != j.end()) {
    auto size = doc->find("size"), modified = doc->find("modifiedNs");
    // A size of -1 is refused because it is not unsigned, while a time before 1970 may be
    // negative. On a non-object find gives end(), so the lookups above do no harm.
    if (!doc->is_object() || size == doc->end() || !size->is_number_unsigned() ||
        modified == doc->end() || !modified->is_number_integer())
      return std::nullopt;
    r.document = DocumentStamp{size->get<std::uint64_t>(), modified->get<std::int64_t>()};
  }
  return r;
}

}  // namespace ruvivudod::recovery
