/*
 * Splits paths as plain bytes. The path functions first reduce a path to its last component, and
 * the name functions then cut that at its last dot.
 */
#include "commands/path_text.h"

#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace ruvivudod {
std::optional<std::string> last_component(std::string_view path) {
  // Set aside trailing separators and "." components, as a path walk would.
  while (!path.empty()) {
    if (path.back() == '/') {
      path.remove_suffix(1);
    } else if (path == "." || (path.size() >= 2 && path.substr(path.size() - 2) == "/.")) {
      // Only the dot goes; the slash before it falls in the next round. So "/a/b/./" shrinks to
      // "/a/b/.", "/a/b/" and "/a/b", giving "b".
      path.remove_suffix(1);
    } else {
      break;
    }
  }
  if (path.empty()) return std::nullopt;
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "..") return std::nullopt;
  return std::string(name);
}

std::optional<std::string> extension_of_name(std::string_view name) {
  if (name == "..") return std::nullopt;
  size_t dot = name.rfind('.');
  // A leading dot belongs to the name, so ".profile" has no extension, while "a." has an empty
  // one.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

std::optional<std::string> extension_of(std::string_view path) {
  auto name = last_component(path);
  if (!name) return std::nullopt;
  return extension_of_name(*name);
}

std::string stem_of_name(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

std::string display_name(std::string_view path) {
  auto name = last_component(path);
  // A root such as "/" has no last component and is shown whole.
  return orvel_base::utf8::lossy(name ? std::string_view(*name) : path);
}

}  // namespace ruvivudod
