#include "docx_package/parts.h"

#include <algorithm>

#include "docx_model/validators.h"
#include "docx_ns/prefixes.h"
#include "docx_package/limits.h"
#include "docx_package/stores.h"
#include "zip_read.hpp"

namespace orvel_docx::docx_import {

namespace {

using orvel_base::Refusal;

// Books one read; gives the content when there is one.
std::optional<std::string> booked(std::string_view name,
                                  orvel_base::Result<std::string, Refusal> read) {
  if (read) {
    mark_used(name);
    return std::move(read).value();
  }
  const Refusal& refusal = read.error();
  switch (refusal.kind) {
    case Refusal::Kind::Missing:
      return std::nullopt;
    case Refusal::Kind::PartTooLarge:
    case Refusal::Kind::RatioTooHigh:
    case Refusal::Kind::TotalTooLarge:
      mark_used(name);
      note_refusal(refusal);
      return std::nullopt;
    case Refusal::Kind::Unreadable:
      mark_used(name);
      // The main part there but damaged is said as such, not as a file
      // without one (text that is not UTF-8 makes no Word document at all).
      if (name == "word/document.xml" && refusal.cause != "not valid UTF-8") note_refusal(refusal);
      return std::nullopt;
    default:
      mark_used(name);
      return std::nullopt;
  }
}

}  // namespace

orvel_base::Result<std::string, Refusal> metered_read(const Package& package, std::string_view name,
                                                      const orvel_base::Limits& limits, bool text) {
  const std::uint64_t so_far = unpacked();
  const std::uint64_t left = limits.total_limit > so_far ? limits.total_limit - so_far : 0;
  orvel_base::Limits capped = limits;
  capped.part_limit = std::min(capped.part_limit, left);
  capped.media_limit = std::min(capped.media_limit, left);
  for (auto& [key, limit] : capped.overrides) limit = std::min(limit, left);
  auto read = text ? orvel_container::read_text(package.archive(), name, capped)
                   : orvel_container::read_part(package.archive(), name, capped);
  if (read) {
    add_unpacked(read->size());
    return std::move(read).value();
  }
  Refusal refusal = read.error();
  const std::uint64_t cap = capped.limit_for(name);
  if (refusal.kind == Refusal::Kind::PartTooLarge && cap < limits.limit_for(name)) {
    if (!refusal.size) add_unpacked(cap + 1);
    refusal = Refusal::total_too_large(so_far + refusal.size.value_or(cap + 1), limits.total_limit);
  } else if (refusal.kind == Refusal::Kind::PartTooLarge && !refusal.size) {
    add_unpacked(cap + 1);
  } else if (refusal.kind == Refusal::Kind::RatioTooHigh) {
    add_unpacked(refusal.unpacked);
  }
  return orvel_base::fail_with(std::move(refusal));
}

std::optional<std::string> read_part(const Package& package, std::string_view name) {
  auto text = booked(name, metered_read(package, name, import_limits(), true));
  if (!text) return std::nullopt;
  if (auto rewritten = docx_ns::usual_prefixes(*text)) return std::move(*rewritten);
  return text;
}

std::optional<std::string> read_bytes(const Package& package, std::string_view name) {
  return booked(name, metered_read(package, name, import_limits(), false));
}

std::string language_of(std::string_view styles, std::string_view attribute) {
  const std::size_t defaults = styles.find("<w:docDefaults>");
  if (defaults == std::string_view::npos) return {};
  const std::size_t inner = defaults + std::string_view("<w:docDefaults>").size();
  const std::size_t close = styles.find("</w:docDefaults>", inner);
  if (close == std::string_view::npos) return {};
  const std::string_view block = styles.substr(inner, close - inner);
  const std::size_t lang = block.find("<w:lang ");
  if (lang == std::string_view::npos) return {};
  std::string_view tag = block.substr(lang);
  if (const std::size_t gt = tag.find('>'); gt != std::string_view::npos) tag = tag.substr(0, gt);
  const std::string key = std::string(attribute) + "=\"";
  // The attribute's name stands after white space, so "w:bidi" is not
  // found inside another name ending in it.
  std::size_t val = tag.find(key);
  const auto after_space = [&](std::size_t at) {
    const char c = tag[at - 1];  // never the first: the tag starts "<w:lang "
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  };
  while (val != std::string_view::npos && !after_space(val)) val = tag.find(key, val + 1);
  if (val == std::string_view::npos) return {};
  std::string_view value = tag.substr(val + key.size());
  // Up to the next double quote; without one, up to the attribute's next
  // name or the end.
  std::size_t stop = value.find('"');
  if (stop == std::string_view::npos) stop = value.find(key);
  if (stop != std::string_view::npos) value = value.substr(0, stop);
  if (!docx_model::lang_tag_ok(value)) return {};
  return std::string(value);
}

std::string document_message(std::string_view file_name) {
  const std::vector<Refusal>& all = refusals();
  if (all.empty()) return "no word/document.xml: this is not a Word document";
  const Refusal* chosen = &all.front();
  for (const Refusal& refusal : all) {
    if (refusal.name == "word/document.xml") {
      chosen = &refusal;
      break;
    }
  }
  return not_opened(file_name, chosen->sentence());
}

}  // namespace orvel_docx::docx_import
