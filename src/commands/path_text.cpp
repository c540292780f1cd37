#include "commands/path_text.h"

namespace ruvivudod {
namespace {

// Length of the well-formed sequence starting at s[i], or 0 when the bytes
// there are not a well-formed sequence. `*maximal` gets the length of the
// longest prefix that could have started a valid sequence (at least 1).
size_t sequence_at(std::string_view s, size_t i, size_t* maximal) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  *maximal = 1;
  if (c < 0x80) return 1;
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    unsigned char n = b(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (n < l || n > h) return 0;
    *maximal = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_utf8(std::string_view bytes) {
  size_t i = 0, maximal = 0;
  while (i < bytes.size()) {
    size_t n = sequence_at(bytes, i, &maximal);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0, maximal = 0;
  while (i < bytes.size()) {
    size_t n = sequence_at(bytes, i, &maximal);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += maximal;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::optional<std::string> last_component(std::string_view path) {
  // Set aside trailing separators and "." components, as a path walk would.
  while (!path.empty()) {
    if (path.back() == '/') {
      path.remove_suffix(1);
    } else if (path == "." || (path.size() >= 2 && path.substr(path.size() - 2) == "/.")) {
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
  return lossy(name ? std::string_view(*name) : path);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace ruvivudod
