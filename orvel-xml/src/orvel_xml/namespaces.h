// Namespace bindings in scope. Prefixes and URIs are views into the reader's
// input; a URI written with references is decoded once and owned here while
// its scope lasts. Lookups cost the same however many declarations are in
// scope, so a tag with thousands of them cannot slow the reader to a crawl.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvel_xml {

inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

class Namespaces {
 public:
  // Binds `prefix` ("" for the default namespace) to `uri` until the scope is
  // released. Both must outlive the binding.
  void bind(std::string_view prefix, std::string_view uri);
  // The same for a URI that had to be decoded: the text is kept here.
  void bind_owned(std::string_view prefix, std::string uri);

  // A mark to release back to when the element that made the bindings ends.
  std::size_t mark() const { return bindings_.size(); }
  void release(std::size_t mark) {
    if (mark < bindings_.size()) unbind(mark);
  }

  // The URI the innermost binding of `prefix` names. "xml" and "xmlns" are
  // always bound to their fixed URIs; the default namespace "" gives nothing
  // until it is declared (and "" once it has been undeclared with xmlns="").
  std::optional<std::string_view> lookup(std::string_view prefix) const;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Binding {
    std::string_view prefix;
    std::string_view uri;
    std::size_t outer;  // the binding of the same prefix it hides, or kNone
    std::unique_ptr<std::string> owned;
  };
  void push(std::string_view prefix, std::string_view uri, std::unique_ptr<std::string> owned);
  void unbind(std::size_t mark);

  std::vector<Binding> bindings_;
  std::unordered_map<std::string_view, std::size_t> innermost_;
  // The last few answers: bindings change rarely (a Word part declares its
  // namespaces on the root), while every element and attribute looks one up.
  struct Answer {
    std::string_view prefix;
    std::string_view uri;
  };
  mutable std::array<Answer, 4> cache_;
  mutable std::size_t cached_ = 0;
  mutable std::size_t next_slot_ = 0;
};

}  // namespace orvel_xml
