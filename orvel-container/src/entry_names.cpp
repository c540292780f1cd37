/*
 * Judges archive entry names one at a time or as a list, and reads the raw names out of a zip's
 * central directory. directory_names does not judge what it returns; that takes a call to
 * entry_names_refusal. Refusal reasons are views of string literals, so they outlive the names
 * they are about.
 */
#include "entry_names.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "orvel_base/utf8.h"

namespace orvel_container {

using orvel_base::fail_with;
using orvel_base::Result;

// The first test that hits gives the reason, so "/a\b" is refused for its backslash. An empty name
// passes here.
std::optional<std::string_view> entry_name_refusal(std::string_view name) {
  if (name.find('\0') != std::string_view::npos)
    return "it holds a part whose name has a NUL character";
  if (!orvel_base::utf8::valid(name)) return "it holds a part whose name is not valid UTF-8";
  if (name.find('\\') != std::string_view::npos)
    return "it holds a part whose name has a backslash";
  if (!name.empty() && name.front() == '/') return "it holds a part whose name is absolute";
  std::size_t start = 0;
  // Whole segments are compared: "a/../b" yields "a", then ".." and is refused, while "a..b"
  // passes. After a trailing slash start equals the size and substr gives an empty segment.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    std::size_t end = slash == std::string_view::npos ? name.size() : slash;
    if (name.substr(start, end - start) == "..")
      return "it holds a part whose name leads out of its folder with \"..\"";
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return std::nullopt;
}

std::optional<std::string_view> entry_names_refusal(const std::vector<std::string>& names) {
  std::unordered_set<std::string_view> seen;
  seen.reserve(names.size());
  for (const std::string& name : names) {
    if (auto reason = entry_name_refusal(name)) return reason;
    if (!seen.insert(name).second) return "it holds two parts with the same name";
  }
  return std::nullopt;
}

Result<std::vector<std::string>, zip_end::CheckError> directory_names(
    zip_end::Source& source, const zip_end::Directory& dir) {
  const zip_end::CheckError damaged{
      true, std::string(zip_end::kRefusalPrefix) + "its directory is damaged"};
  // Every header takes at least 46 bytes, so the declared size bounds the count.
  if (dir.entries > dir.size / 46) return fail_with(damaged);
  std::vector<std::string> names;
  // A declared count of 1,000,000 still reserves only 65536 slots; the list grows from there as
  // records are read.
  names.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(dir.entries, 65536)));
  const std::uint64_t end = dir.offset + dir.size;
  std::uint64_t pos = dir.offset;
  unsigned char header[46];
  for (std::uint64_t i = 0; i < dir.entries; ++i) {
    if (end - pos < 46) return fail_with(damaged);
    auto got = source.read(pos, header, sizeof header);
    if (!got) return fail_with(zip_end::CheckError{false, got.error()});
    if (*got != sizeof header) return fail_with(damaged);
    // Little-endian: bytes 34 12 give 0x1234.
    auto u16 = [&](int at) {
      return static_cast<std::uint64_t>(header[at] | (header[at + 1] << 8));
    };
    if (header[0] != 0x50 || header[1] != 0x4B || header[2] != 0x01 || header[3] != 0x02)
      return fail_with(damaged);
    const std::uint64_t name_len = u16(28);
    // Fixed part, name, extra field and comment: at most 46 + 3 * 65535 = 196651, so no overflow.
    const std::uint64_t record = 46 + name_len + u16(30) + u16(32);
    if (end - pos < record) return fail_with(damaged);
    // Sized by length, so a NUL inside the name survives for entry_name_refusal to find.
    std::string name(name_len, '\0');
    auto name_got = source.read(pos + 46, name.data(), name_len);
    if (!name_got) return fail_with(zip_end::CheckError{false, name_got.error()});
    if (*name_got != name_len) return fail_with(damaged);
    names.push_back(std::move(name));
    pos += record;
  }
  return names;
}

}  // namespace orvel_container
