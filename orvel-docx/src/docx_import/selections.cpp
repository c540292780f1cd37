/*
 * Simple filters that walk a list once and keep its order, while mark_names and dominant_values
 * add to a set or map the caller owns, so repeated calls accumulate there. No function calls
 * another or keeps state between calls.
 */
#include "docx_import/selections.h"

#include <algorithm>

namespace orvel_docx::docx_import {

std::vector<std::string> entry_names(const Package& package) { return package.names(); }

std::vector<std::string> kept_entries(std::string_view text) {
  std::vector<std::string> out;
  // "a;;b;" gives "a" and "b": the empty piece is skipped at position 0, and after the last ";"
  // the text is empty, which ends the loop.
  while (!text.empty()) {
    const std::size_t semi = text.find(';');
    if (semi != 0) out.emplace_back(text.substr(0, semi));
    if (semi == std::string_view::npos) break;
    text.remove_prefix(semi + 1);
  }
  return out;
}

std::vector<std::string> table_style_ids(const std::vector<docx_model::Block>& blocks) {
  std::vector<std::string> out;
  for (const auto& b : blocks)
    if (b.kind == "table" && !b.table_style.empty()) out.push_back(b.table_style);
  return out;
}

std::vector<std::string> toc_marks(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& name : names) {
    // Tested before the filters, so only accepted names count towards the four.
    if (out.size() == 4) break;
    if (name.size() < 4 || name.size() > 40 || !name.starts_with("_Toc")) continue;
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (plain) out.push_back(name);
  }
  return out;
}

// The views point into `changes`, which must outlive the result unmodified.
std::vector<std::string_view> deletion_ids(const std::vector<docx_model::Change>& changes) {
  std::vector<std::string_view> out;
  for (const auto& c : changes)
    if (c.kind == "del") out.push_back(c.id);
  return out;
}

std::vector<std::size_t> image_positions(const std::vector<docx_model::Block>& blocks,
                                         std::size_t start) {
  std::vector<std::size_t> out;
  for (std::size_t i = start; i < blocks.size(); ++i)
    if (blocks[i].kind == "image") out.push_back(i);
  return out;
}

void mark_names(const std::vector<docx_model::Block>& blocks, std::set<std::string>& names) {
  for (const auto& b : blocks)
    for (const auto& r : b.runs)
      if (!r.mark.empty()) names.insert(r.mark);
}

void dominant_values(std::map<std::string, std::pair<std::string, std::size_t>>& counts,
                     std::map<std::string, std::string>& out) {
  // emplace leaves a key already in `out` with its old value.
  for (auto& [key, value] : counts) out.emplace(key, std::move(value.first));
  counts.clear();
}

}  // namespace orvel_docx::docx_import
