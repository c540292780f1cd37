/*
 * Keeps the declarations in scope as a stack, bindings_, with innermost_ mapping a prefix to the
 * index of its newest entry. push records the index it hides in outer, and unbind walks back from
 * the top restoring those indexes, so scopes must be released innermost first. Both empty the
 * small answer cache that lookup consults first.
 */
#include "orvel_xml/namespaces.h"

namespace orvel_xml {

void Namespaces::push(std::string_view prefix, std::string_view uri,
                      std::unique_ptr<std::string> owned) {
  auto [it, fresh] = innermost_.try_emplace(prefix, bindings_.size());
  const std::size_t outer = fresh ? kNone : it->second;
  it->second = bindings_.size();
  bindings_.push_back({prefix, uri, outer, std::move(owned)});
  cached_ = 0;
}

void Namespaces::bind(std::string_view prefix, std::string_view uri) { push(prefix, uri, nullptr); }

void Namespaces::bind_owned(std::string_view prefix, std::string uri) {
  // The string sits on the heap so that the view stays valid when bindings_ grows and moves its
  // entries; a short string held inline would move with them.
  auto owned = std::make_unique<std::string>(std::move(uri));
  const std::string_view view = *owned;
  push(prefix, view, std::move(owned));
}

void Namespaces::unbind(std::size_t mark) {
  while (bindings_.size() > mark) {
    const Binding& b = bindings_.back();
    if (b.outer == kNone) {
      innermost_.erase(b.prefix);
    } else {
      innermost_[b.prefix] = b.outer;
    }
    bindings_.pop_back();
  }
  cached_ = 0;
}

std::optional<std::string_view> Namespaces::lookup(std::string_view prefix) const {
  for (std::size_t i = 0; i < cached_; ++i) {
    if (cache_[i].prefix == prefix) return cache_[i].uri;
  }
  const auto it = innermost_.find(prefix);
  if (it == innermost_.end()) {
    if (prefix == "xml") return kXmlNamespace;
    if (prefix == "xmlns") return kXmlnsNamespace;
    return std::nullopt;
  }
  const Binding& b = bindings_[it->second];
  // Keyed by the binding's own prefix: the caller's text may not outlive
  // the call, the binding's lives until the cache is emptied with it.
  const Answer answer{b.prefix, b.uri};
  if (cached_ < cache_.size()) {
    cache_[cached_++] = answer;
  } else {
    cache_[next_slot_] = answer;
    next_slot_ = (next_slot_ + 1) % cache_.size();
  }
  return b.uri;
}

}  // namespace orvel_xml
