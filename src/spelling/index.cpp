/*
 * Turns the text of a downloaded dictionary index into a checked list of packs. A text of the
 * wrong shape fails as a whole, but a bad entry is skipped alone, so one mistake does not hide the
 * rest. Shared::manifest holds the result.
 */
#include "spelling/index.h"

#include <glib.h>

#include <set>

#include "orvel_base/json.h"
#include "orvel_base/text.h"
#include "spelling/fetch.h"
#include "spelling/shared.h"

namespace ruvivudod::spelling {
using orvel_base::fail;
using orvel_base::Result;

namespace {

constexpr std::size_t kIndexDepth = 8;

std::string text_of(const nlohmann::json& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Lowers the digits in place while checking them, so that a kept digest has the same form as the
// output of sha256_hex.
bool is_digest(std::string& hex) {
  if (hex.size() != 64) return false;
  for (char& c : hex) {
    if (!g_ascii_isxdigit(c)) return false;
    c = orvel_base::ascii_lower(c);
  }
  return true;
}

}  // namespace

// The pointer leads into entries, so it lasts only while this Index lives and the vector is
// unchanged.
const IndexEntry* Index::find(const std::string& code) const {
  for (const auto& e : entries)
    if (e.code == code) return &e;
  return nullptr;
}

Result<Index> parse_index(std::string_view text) {
  if (text.size() > kMostIndexBytes) return fail("The dictionary index is larger than 1 MiB.");
  auto parsed = orvel_base::parse_json(text, kIndexDepth, "The dictionary index");
  if (!parsed) return fail(parsed.error() + ".");
  const nlohmann::json& root = *parsed;
  auto list = root.is_object() ? root.find("dictionaries") : root.end();
  if (!root.is_object() || list == root.end() || !list->is_array())
    return fail("The dictionary index has no list of dictionaries.");
  Index index;
  std::set<std::string> codes;
  for (const auto& e : *list) {
    if (!e.is_object()) continue;
    IndexEntry entry;
    entry.code = text_of(e, "code");
    entry.url = text_of(e, "url");
    entry.sha256 = text_of(e, "sha256");
    entry.licence = text_of(e, "licence");
    if (!valid_code(entry.code) || !secure_url(entry.url) || !is_digest(entry.sha256)) continue;
    if (!g_utf8_validate(entry.licence.data(), static_cast<gssize>(entry.licence.size()),
                         nullptr) ||
        entry.licence.size() > 200)
      entry.licence.clear();
    auto size = e.find("size");
    // A negative, fractional or missing size stays 0, which Shared::install lets through.
    if (size != e.end() && size->is_number_unsigned()) entry.size = size->get<std::uint64_t>();
    auto gpl = e.find("gpl");
    entry.gpl = gpl != e.end() && gpl->is_boolean() && gpl->get<bool>();
    // Done after the other checks, so an invalid entry does not claim its code and a later valid
    // one is still kept.
    if (!codes.insert(entry.code).second) continue;
    index.entries.push_back(std::move(entry));
  }
  return index;
}

}  // namespace ruvivudod::spelling
