// JSON from outside the process (packages, recovery copies, command arguments,
// state files, Word models): its nesting is measured before any tree is built,
// so nothing that recurses over a value (serialising, copying, comparing) can
// run out of stack on a hostile text.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "orvel_base/result.h"

namespace orvel_base {

// The deepest a document's manifest may nest: deeper is damaged on open and
// refused on save, so that what is saved opens again; recovery copies, which
// carry a manifest, are held to it too.
inline constexpr std::size_t kManifestDepth = 64;

// The deepest nesting of arrays and objects in `text`: 0 for a scalar, 1 for
// [] or {}, 2 for [[]]. Strings are skipped with their escapes, so brackets
// inside them do not count. Linear in the text, no recursion, no allocation;
// the text need not be valid JSON.
std::size_t json_nesting(std::string_view text);

// The refusal for a text nested deeper than `limit`: "{what} is nested more
// than {limit} levels deep" (what: "the document", "the recovery copy", ...).
std::string nested_too_deep(std::string_view what, std::size_t limit);

// Parses `text` as one JSON value after checking its nesting against `limit`.
// Failures, one sentence each: nested_too_deep(what, limit), or "{what} is not
// valid JSON: " and the parser's own words.
template <class Json = nlohmann::json>
Result<Json> parse_json(std::string_view text, std::size_t limit, std::string_view what) {
  if (json_nesting(text) > limit) return fail(nested_too_deep(what, limit));
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    return fail(std::string(what) + " is not valid JSON");
  }
  return value;
}

}  // namespace orvel_base
