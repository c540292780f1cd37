// The recovery copy record: one compact JSON object, keys in a fixed order.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "orvel_base/json.h"

namespace ruvivudod::recovery {

using Json = nlohmann::ordered_json;

// The saved document as it was when the copy was made, so that a later
// reader can tell whether the file changed since.
struct DocumentStamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // modification time, ns since 1970
  bool operator==(const DocumentStamp&) const = default;
};

struct Record {
  std::string id;  // the file id sent with the write; never resolved again
  Json manifest;
  std::string html;
  std::map<std::string, std::string> furniture;
  std::string at;                                 // "%Y-%m-%dT%H:%M:%SZ", UTC
  std::vector<std::string> assets;                // referenced picture names, byte order
  std::map<std::string, std::string> asset_data;  // never stored on disk
  std::optional<DocumentStamp> document;          // saved documents only
};

// The record as stored: id, manifest, html, furniture, at, then assets and
// document only when present. assetData is never stored.
std::string to_disk(const Record& record);

// The record as the page receives it; `changed_since` is the sentence the
// page shows when the document changed after the copy was made.
Json to_reply(const Record& record, const std::optional<std::string>& changed_since);

// How deep a record may nest: its manifest may nest as deep as a package's.
inline constexpr std::size_t kRecordDepth = orvel_base::kManifestDepth + 1;

// Reads a stored record. A missing required key, a key given twice, a value
// of the wrong type, anything after the object or nesting deeper than
// kRecordDepth (measured before parsing) makes it unreadable (none).
std::optional<Record> parse(const std::string& text);

}  // namespace ruvivudod::recovery
