// The citations part a document carries: the records of the works it cites,
// so that it renders, changes style and can fill a library on a machine whose
// library lacks them. One JSON text with the format tag
// "vazovoduzed/citations"; this module reads and writes it, builds it from
// the folded library and turns a carried work back into log entries.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_cite/csl.h"
#include "orvel_cite/entry.h"
#include "orvel_cite/error.h"
#include "orvel_cite/hlc.h"

namespace orvel_cite {

namespace fold {
struct Fold;
}

inline constexpr std::string_view kCitationsFormat = "vazovoduzed/citations";

// One identity key of a work: kind ("doi", "arxiv", "isbn",
// "title-year-author", "title-author"), its normalised value, and the keying
// number it was made with (read and written back, never decided on).
struct Key {
  std::string kind;
  std::string value;
  std::uint32_t keying = 0;

  friend bool operator==(const Key&, const Key&) = default;

  // The JSON value a work's "keys" field holds: an array of one object per
  // key with exactly "keying", "kind" and "value" (members in name order).
  static nlohmann::json serialize_list(const std::vector<Key>& keys);
  // A key list read back from such a value: an array whose elements are keys
  // in object or array form; the record reader's text on failure.
  static orvel_base::Result<std::vector<Key>> read_list(const nlohmann::json& value);
};

// Where and when the carried works were taken.
struct Provenance {
  std::string library;              // the library's id; "" from a Word file
  std::optional<std::string> name;  // "Word document", or none
  std::string at;                   // UTC "YYYY-MM-DDTHH:MM:SSZ"
};

// One carried work, under the id the document cites it by.
struct DocumentWork {
  std::string id;
  hlc::Hlc hlc;  // the newest change the library held for it
  std::vector<Key> keys;
  Object csl;  // the carried CSL-JSON variables

  // The entries that recreate the work in this library, each on a new tick
  // of `clock`: the csl members in name order ("purged" dropped), then
  // "keys" (its own keys, then the computed ones not already there) when
  // there are any.
  std::vector<entry::Entry> into_entries(hlc::Hlc& clock, std::uint64_t now) &&;
};

struct Citations {
  std::string format{kCitationsFormat};
  std::string version = "1.0.0";
  std::uint32_t schema = 1;
  Provenance resolved;
  std::vector<DocumentWork> works;

  // Reads a whole part (object or array form, whitespace after it allowed).
  // Refusals are the record reader's texts with their place, or "this part
  // says it is {format}, which is not a citations part".
  static Result<Citations> parse(std::string_view text);
  // Pretty JSON with two-space indentation, no line feed after the closing
  // brace.
  std::string pretty() const;
};

// The twenty CSL variables that travel into a document, in name order.
bool is_carried_variable(std::string_view name);

namespace document {

// The part carrying, for each asked id in order, the work the fold holds for
// it: its surviving id, the newest stamp of its group and of the memberships
// naming it, its keys and its carried variables. Fails on the first id with
// "this library holds no work {id}" or "{id} has no entries, so it has no
// clock".
Result<Citations> embed(const fold::Fold& fold, const std::vector<std::string>& ids,
                        Provenance provenance);

}  // namespace document
}  // namespace orvel_cite
