#include "orvel_xml/namespaces.h"

namespace orvel_xml {

void Namespaces::bind(std::string_view prefix, std::string_view uri) {
  bindings_.push_back({prefix, uri, nullptr});
  cached_ = 0;
}

void Namespaces::bind_owned(std::string_view prefix, std::string uri) {
  auto owned = std::make_unique<std::string>(std::move(uri));
  const std::string_view view = *owned;
  bindings_.push_back({prefix, view, std::move(owned)});
  cached_ = 0;
}

std::optional<std::string_view> Namespaces::lookup(std::string_view prefix) const {
  for (std::size_t i = 0; i < cached_; ++i) {
    if (cache_[i].prefix == prefix) return cache_[i].uri;
  }
  const auto uri = search(prefix);
  if (cached_ < cache_.size()) {
    cache_[cached_++] = {prefix, uri};
  } else {
    cache_[next_slot_] = {prefix, uri};
    next_slot_ = (next_slot_ + 1) % cache_.size();
  }
  return uri;
}

std::optional<std::string_view> Namespaces::search(std::string_view prefix) const {
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
    if (it->prefix == prefix) return it->uri;
  }
  if (prefix == "xml") return kXmlNamespace;
  if (prefix == "xmlns") return kXmlnsNamespace;
  return std::nullopt;
}

}  // namespace orvel_xml
