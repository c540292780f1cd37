// One field-level edit of the citation library and its log line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orvel_base/result.h"
#include "orvel_cite/csl.h"
#include "orvel_cite/hlc.h"

namespace orvel_cite::entry {

// The kinds of things an entry edits: seven known names, matched exactly,
// and any other text kept as read.
class Entity {
 public:
  enum class Kind { Work, Collection, Note, Attachment, Membership, Log, Pair, Other };

  Entity(Kind kind = Kind::Work) : kind_(kind) {}
  static Entity of(std::string_view text);

  Kind kind() const { return kind_; }
  std::string_view name() const;
  friend bool operator==(const Entity&, const Entity&) = default;

 private:
  Kind kind_;
  std::string other_;  // the text of an unknown kind
};

struct Entry {
  hlc::Hlc hlc;  // its device is the device whose log holds the entry
  Entity entity;
  std::string id;
  std::string field;
  Json value;  // null is a value like any other
  std::uint32_t schema = 1;
  Object other;  // keys of a read line beyond the six above, kept

  // An entry of schema 1 with no other keys.
  static Entry make(hlc::Hlc stamp, Entity entity, std::string id, std::string field, Json value);

  // The compact JSON line, without its line feed: "hlc", "entity", "id",
  // "field", "value", "schema", then the other keys in name order.
  std::string line() const;

  // Reads one line: a JSON object, whitespace around it allowed. Failures
  // are the record reader's texts with their position ("missing field `id`
  // at line 1 column 2").
  static orvel_base::Result<Entry> read_line(std::string_view line);
};

}  // namespace orvel_cite::entry
