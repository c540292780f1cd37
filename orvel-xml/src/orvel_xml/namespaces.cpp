#include "orvel_xml/namespaces.h"

namespace orvel_xml {

void Namespaces::bind(std::string_view prefix, std::string_view uri) {
  bindings_.push_back({prefix, uri, nullptr});
}

void Namespaces::bind_owned(std::string_view prefix, std::string uri) {
  auto owned = std::make_unique<std::string>(std::move(uri));
  const std::string_view view = *owned;
  bindings_.push_back({prefix, view, std::move(owned)});
}

void Namespaces::release(std::size_t mark) {
  if (mark < bindings_.size()) bindings_.resize(mark);
}

std::optional<std::string_view> Namespaces::lookup(std::string_view prefix) const {
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
    if (it->prefix == prefix) return it->uri;
  }
  if (prefix == "xml") return kXmlNamespace;
  if (prefix == "xmlns") return kXmlnsNamespace;
  return std::nullopt;
}

}  // namespace orvel_xml
