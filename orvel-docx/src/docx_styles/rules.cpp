/*
 * Settles small questions of parsing and precedence on plain values, with no state between calls.
 * The functions that add to a list first erase whatever has the same key, a tab position or an
 * entry name, so the last call wins and callers go from the farthest style to the nearest. Text
 * that does not parse and names that are not found give an empty optional.
 */
#include "docx_styles/rules.h"

#include <algorithm>

#include "orvel_base/text.h"

namespace orvel_docx::docx_styles {

namespace {

// Without a "=" find gives npos and substr takes the whole entry, so a bare "keepNext" is its own
// name.
std::string_view entry_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

bool same_name(std::string_view a, std::string_view b) { return orvel_base::ascii_iequals(a, b); }

}  // namespace

std::optional<bool> autospacing(const std::optional<std::string>& auto_value,
                                const std::optional<std::string>& spacing_value) {
  if (auto_value) return *auto_value == "1" || *auto_value == "true" || *auto_value == "on";
  if (spacing_value) return false;
  return std::nullopt;
}

std::optional<std::uint32_t> small_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so value is at most 4294967295 before the next multiplication and
    // the 64-bit sum cannot overflow, however long the text is.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

void add_tab(std::vector<docx_model::TabStop>& tabs, docx_model::TabStop tab) {
  std::erase_if(tabs, [&](const docx_model::TabStop& t) { return t.pos == tab.pos; });
  tabs.push_back(std::move(tab));
}

std::vector<docx_model::TabStop> over_tabs(const std::vector<docx_model::TabStop>& upper,
                                           const std::vector<docx_model::TabStop>& lower) {
  std::vector<docx_model::TabStop> out;
  // With upper stops at 720 and lower ones at 360 and 720, the result is 360 from lower and 720
  // from upper.
  for (const docx_model::TabStop& tab : lower) {
    const bool replaced = std::any_of(
        upper.begin(), upper.end(), [&](const docx_model::TabStop& u) { return u.pos == tab.pos; });
    if (!replaced) out.push_back(tab);
  }
  out.insert(out.end(), upper.begin(), upper.end());
  std::stable_sort(
      out.begin(), out.end(),
      [](const docx_model::TabStop& a, const docx_model::TabStop& b) { return a.pos < b.pos; });
  return out;
}

void add_kept_entry(std::vector<std::string>& entries, std::string entry) {
  // A view into entry, so it has to be used up before entry is moved into the list.
  const std::string_view name = entry_name(entry);
  std::erase_if(entries, [&](const std::string& e) { return entry_name(e) == name; });
  entries.push_back(std::move(entry));
}

void drop_cnf_style(std::vector<std::string>& entries) {
  std::erase_if(entries, [](const std::string& e) { return entry_name(e) == "cnfStyle"; });
}

std::optional<std::string> id_named(const std::vector<std::pair<std::string, std::string>>& styles,
                                    std::string_view name) {
  // Taking the smallest id makes the answer independent of the order of the pairs, which
  // Styles::id_named draws from an unordered map.
  const std::pair<std::string, std::string>* chosen = nullptr;
  for (const auto& style : styles)
    if (same_name(style.second, name) && (!chosen || style.first < chosen->first)) chosen = &style;
  if (!chosen) return std::nullopt;
  return chosen->first;
}

}  // namespace orvel_docx::docx_styles
