/*
 * Turns an edit into its JSON log line, and entity names into kinds and back. One table serves
 * both directions, so a known kind is written under exactly the name it is matched by. A name
 * outside the table is kept as text and written back unchanged.
 */
#include "orvel_cite/entry.h"

namespace orvel_cite::entry {
namespace {

struct Known {
  std::string_view name;
  Entity::Kind kind;
};
constexpr Known kKinds[] = {
    {"work", Entity::Kind::Work},
    {"collection", Entity::Kind::Collection},
    {"note", Entity::Kind::Note},
    {"attachment", Entity::Kind::Attachment},
    {"membership", Entity::Kind::Membership},
    {"log", Entity::Kind::Log},
    {"pair", Entity::Kind::Pair},
};

void append_string(std::string& out, const std::string& s) { out += compact(Json(s)); }

}  // namespace

Entity Entity::of(std::string_view text) {
  for (const Known& k : kKinds)
    if (k.name == text) return Entity(k.kind);
  // Only this path fills other_; for the known kinds it stays empty, so two equal kinds compare
  // equal.
  Entity e(Kind::Other);
  e.other_ = std::string(text);
  return e;
}

std::string_view Entity::name() const {
  for (const Known& k : kKinds)
    if (k.kind == kind_) return k.name;
  // The view points into this entity and must not outlive it.
  return other_;
}

Entry Entry::make(hlc::Hlc stamp, Entity entity, std::string id, std::string field, Json value) {
  Entry e;
  e.hlc = std::move(stamp);
  e.entity = std::move(entity);
  e.id = std::move(id);
  e.field = std::move(field);
  e.value = std::move(value);
  return e;
}

std::string Entry::line() const {
  std::string out = "{\"hlc\":\"" + hlc.text() + "\",\"entity\":";
  append_string(out, std::string(entity.name()));
  out += ",\"id\":";
  append_string(out, id);
  out += ",\"field\":";
  append_string(out, field);
  out += ",\"value\":";
  out += compact(value);
  out += ",\"schema\":" + std::to_string(schema);
  // Extra keys go last, after the six fixed ones, so an entry read with unknown keys writes them
  // out again.
  for (const auto& [key, v] : other) {
    out += ',';
    append_string(out, key);
    out += ':';
    out += compact(v);
  }
  out += '}';
  return out;
}

}  // namespace orvel_cite::entry
