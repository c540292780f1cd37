// CSL-JSON items and the JSON values the library holds without a fixed
// record. nlohmann::json keeps object members in byte order of their names
// and lets a repeated name keep its later value, as these values require.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvel_cite {

using Json = nlohmann::json;
// One CSL-JSON item: variable name to value, ordered by name.
using Object = Json::object_t;

// The member `name` of `item` when it is a JSON string, else null.
inline const std::string* string_member(const Object& item, std::string_view name) {
  auto it = item.find(name);
  if (it == item.end() || !it->second.is_string()) return nullptr;
  return it->second.get_ptr<const std::string*>();
}

// Compact JSON text: UTF-8 kept, control characters escaped; never throws
// (an ill-formed UTF-8 sequence becomes U+FFFD).
inline std::string compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace orvel_cite
