// The outcome file of a conversion: whether it succeeded, how many pages a
// PDF got, what was lost or changed, and the failure with its kind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "orvel_base/result.h"

namespace orvel_convert {

// "lost": something the target format does not keep (or a Word import note);
// "changed": something the program changed on the way.
struct Note {
  std::string kind;
  std::string what;
};

struct Outcome {
  bool ok = false;
  std::optional<std::uint32_t> pages;  // pages of a PDF written
  std::vector<Note> notes;
  std::optional<std::string> error;  // the failure, as a sentence
  std::optional<std::string>
      code;  // "job", "exists", "no-browser", "unreadable", "export", "failed"
  std::vector<std::string> outputs;  // files written besides the output; always empty here
};

// A failed outcome with nothing else in it.
Outcome failure(std::string code, std::string error);

// Compact JSON with all six keys in the order ok, pages, notes, error, code,
// outputs (notes as kind, what).
nlohmann::ordered_json outcome_json(const Outcome& outcome);

// Reads an outcome sent by the page: only `ok` is required; `pages`, `error`
// and `code` may be absent or null, the lists absent. Unknown keys are
// ignored. A fault is one phrase naming the key ("`pages` is not ...").
orvel_base::Result<Outcome> outcome_from_json(const nlohmann::json& value);

// Replaces the outcome file atomically: a reader sees the old file or the
// whole new one, and a link planted beside it is never written through.
// Failure: "cannot write the result {path}: {cause}".
orvel_base::Status write_outcome(const std::filesystem::path& path, const Outcome& outcome);

}  // namespace orvel_convert
