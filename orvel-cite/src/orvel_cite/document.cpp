#include "orvel_cite/document.h"

namespace orvel_cite {

nlohmann::json Key::serialize_list(const std::vector<Key>& keys) {
  nlohmann::json list = nlohmann::json::array();
  for (const Key& k : keys)
    list.push_back({{"kind", k.kind}, {"value", k.value}, {"keying", k.keying}});
  return list;
}

}  // namespace orvel_cite
