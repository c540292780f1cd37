/*
 * Reads parts out of the package under the import limits and turns what came of those reads into
 * results or a message. Both readers pass their outcome through one helper, which marks the name
 * as used and notes refusals over size or compression ratio, so callers see only content or
 * nothing. The message for a document that did not open is chosen from the refusals on record, so
 * it has to be asked for after the reads.
 */
#include "docx_import/parts.h"

#include "bounded.hpp"
#include "docx_import/limits.h"
#include "docx_import/stores.h"
#include "docx_model/validators.h"
#include "docx_ns/prefixes.h"

namespace orvel_docx::docx_import {

namespace {

using orvel_container::Refusal;

// Books one bounded read; gives the content when there is one.
template <class Read>
std::optional<std::string> booked(std::string_view name, Read read) {
  if (read) {
    mark_used(name);
    return std::move(read).value();
  }
  const Refusal& refusal = read.error();
  switch (refusal.kind) {
    case Refusal::Kind::Missing:
      // A missing part is not marked as used, since there was nothing under that name to read.
      return std::nullopt;
    case Refusal::Kind::PartTooLarge:
    case Refusal::Kind::RatioTooHigh:
      mark_used(name);
      note_refusal(refusal);
      return std::nullopt;
    default:
      mark_used(name);
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> read_part(const Package& package, std::string_view name) {
  auto text = booked(name, orvel_container::read_text(package.archive(), name, import_limits()));
  if (!text) return std::nullopt;
  // Without a rewritten text, the part goes back exactly as it was read.
  if (auto rewritten = docx_ns::usual_prefixes(*text)) return std::move(*rewritten);
  return text;
}

std::optional<std::string> read_bytes(const Package& package, std::string_view name) {
  return booked(name, orvel_container::read_part(package.archive(), name, import_limits()));
}

std::string language_of(std::string_view styles) {
  const std::size_t defaults = styles.find("<w:docDefaults>");
  if (defaults == std::string_view::npos) return {};
  const std::size_t inner = defaults + std::string_view("<w:docDefaults>").size();
  const std::size_t close = styles.find("</w:docDefaults>", inner);
  if (close == std::string_view::npos) return {};
  // Searching only inside the defaults keeps a w:lang of some later style from being taken.
  const std::string_view block = styles.substr(inner, close - inner);
  const std::size_t lang = block.find("<w:lang ");
  if (lang == std::string_view::npos) return {};
  std::string_view tag = block.substr(lang);
  // Cut at the tag's end, so a w:lang with only w:eastAsia gives an empty result instead of a
  // following element's w:val.
  if (const std::size_t gt = tag.find('>'); gt != std::string_view::npos) tag = tag.substr(0, gt);
  constexpr std::string_view kVal = "w:val=\"";
  const std::size_t val = tag.find(kVal);
  if (val == std::string_view::npos) return {};
  std::string_view value = tag.substr(val + kVal.size());
  // Up to the next double quote; without one, up to the next w:val=" or
  // the end.
  std::size_t stop = value.find('"');
  if (stop == std::string_view::npos) stop = value.find(kVal);
  if (stop != std::string_view::npos) value = value.substr(0, stop);
  if (!docx_model::lang_tag_ok(value)) return {};
  return std::string(value);
}

std::string document_message(std::string_view file_name) {
  const std::vector<Refusal>& all = refusals();
  if (all.empty()) return "no word/document.xml: this is not a Word document";
  // The first refusal stands unless one names the main part, which explains the failure better.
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
