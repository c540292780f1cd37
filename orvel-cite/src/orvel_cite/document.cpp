/*
 * Moves cited works between the folded library and the citations part of a document. embed copies
 * each asked work out of the fold with its newest stamp, pretty writes the result as JSON text,
 * and into_entries turns a carried work into log entries for a library. The same list of carried
 * variables filters both directions. The stamp a work carries is written out but not replayed: new
 * entries take their stamps from the caller's clock.
 */
#include "orvel_cite/document.h"

#include <algorithm>
#include <array>

#include "orvel_cite/fold.h"
#include "orvel_cite/identity.h"

namespace orvel_cite {

using entry::Entity;
using entry::Entry;
using Ordered = nlohmann::ordered_json;

namespace {

// Must stay in byte order, with capitals before lower case ("URL" before "abstract"), because the
// lookup is a binary search and would miss misplaced names. The array size has to match the number
// of names: a larger one would leave empty names at the end and break the order.
constexpr std::array<std::string_view, 20> kCarried = {
    "DOI",     "ISBN",  "ISSN",  "URL",    "abstract", "accessed", "author",    "container-title",
    "edition", "id",    "issue", "issued", "language", "page",     "publisher", "publisher-place",
    "source",  "title", "type",  "volume"};

// Members appear in the order they are inserted here, unlike serialize_list, whose plain JSON
// objects sort them by name.
Ordered key_object(const Key& k) {
  Ordered o = Ordered::object();
  o["kind"] = k.kind;
  o["value"] = k.value;
  o["keying"] = k.keying;
  return o;
}

}  // namespace

bool is_carried_variable(std::string_view name) {
  return std::binary_search(kCarried.begin(), kCarried.end(), name);
}

nlohmann::json Key::serialize_list(const std::vector<Key>& keys) {
  nlohmann::json list = nlohmann::json::array();
  for (const Key& k : keys)
    list.push_back({{"kind", k.kind}, {"value", k.value}, {"keying", k.keying}});
  return list;
}

// Insertion order fixes the member order of the text. "name" is left out when there is none,
// whereas "keys" is written even when empty.
std::string Citations::pretty() const {
  Ordered top = Ordered::object();
  top["format"] = format;
  top["version"] = version;
  top["schema"] = schema;
  Ordered prov = Ordered::object();
  prov["library"] = resolved.library;
  if (resolved.name) prov["name"] = *resolved.name;
  prov["at"] = resolved.at;
  top["resolved"] = std::move(prov);
  Ordered list = Ordered::array();
  for (const DocumentWork& w : works) {
    Ordered o = Ordered::object();
    o["id"] = w.id;
    o["hlc"] = w.hlc.text();
    Ordered keys = Ordered::array();
    for (const Key& k : w.keys) keys.push_back(key_object(k));
    o["keys"] = std::move(keys);
    // A sorted JSON value becomes an ordered one member by member, so the
    // csl keeps its name order at every depth.
    o["csl"] = Ordered::parse(nlohmann::json(w.csl).dump());
    list.push_back(std::move(o));
  }
  top["works"] = std::move(list);
  return top.dump(2, ' ', false, Ordered::error_handler_t::replace);
}

// Consumes the work: its keys and the values of its carried variables are moved into the entries.
// For example, a csl of "deleted", "title" and "type" with one key in the final list gives three
// entries, for "title", "type" and "keys".
std::vector<Entry> DocumentWork::into_entries(hlc::Hlc& clock, std::uint64_t now) && {
  std::vector<Key> list = std::move(keys);
  // The computed keys have to be taken before the loop below moves the values out of csl.
  for (Key& k : identity::keys_for(csl)) {
    // The keying number is left out of the comparison, so when a carried and a computed key share
    // kind and value, the carried one stays with its own number.
    const bool known = std::any_of(list.begin(), list.end(), [&](const Key& have) {
      return have.kind == k.kind && have.value == k.value;
    });
    if (!known) list.push_back(std::move(k));
  }
  std::vector<Entry> out;
  out.reserve(csl.size() + 1);
  for (auto& [name, value] : csl) {
    // Only what a document carries is replayed: a crafted part cannot write
    // the library's own members ("redirect_to", "deleted", "purged", …).
    if (!is_carried_variable(name)) continue;
    // Ticking just before each entry gives it a stamp of its own; skipped variables use up no
    // tick.
    clock.tick(now);
    out.push_back(Entry::make(clock, Entity::Kind::Work, id, name, std::move(value)));
  }
  if (!list.empty()) {
    clock.tick(now);
    out.push_back(Entry::make(clock, Entity::Kind::Work, id, "keys", Key::serialize_list(list)));
  }
  return out;
}

namespace document {

namespace {

// The newest stamp of the group's work objects and of the memberships whose
// work stands for `representative`.
std::optional<hlc::Hlc> newest_stamp(const fold::Fold& fold, const std::string& representative,
                                     const std::vector<std::string>& group) {
  // Stays empty when neither the works nor the memberships have a stamp, which embed reports as an
  // error.
  std::optional<hlc::Hlc> newest;
  auto take = [&](const fold::Thing& thing) {
    for (const auto& [field, stamp] : thing.clocks)
      if (!newest || stamp > *newest) newest = stamp;
  };
  for (const std::string& member : group)
    if (auto it = fold.works.find(member); it != fold.works.end()) take(it->second);
  // Every membership is scanned on each call, so embed's cost grows with the asked ids times the
  // memberships.
  for (const auto& [id, membership] : fold.memberships) {
    const std::string* work = string_member(membership.values, "work");
    if (!work) continue;
    // A work without a parent entry stands for itself. If a has parent b, a membership naming a
    // counts towards b, so changing it also renews the stamp of b.
    auto parent = fold.merges.parent.find(*work);
    const std::string& stands_for = parent == fold.merges.parent.end() ? *work : parent->second;
    if (stands_for == representative) take(membership);
  }
  return newest;
}

}  // namespace

// Works come out in the order asked, and an id asked twice is carried twice. The first failure
// discards the works gathered so far.
Result<Citations> embed(const fold::Fold& fold, const std::vector<std::string>& ids,
                        Provenance provenance) {
  Citations out;
  out.resolved = std::move(provenance);
  for (const std::string& asked : ids) {
    std::optional<fold::Thing> work = fold.work(asked);
    if (!work) return failure(Error::message("this library holds no work " + asked));
    const std::string representative = fold.resolve(asked);
    auto stamp = newest_stamp(fold, representative, fold.merges.component(representative));
    if (!stamp) return failure(Error::message(asked + " has no entries, so it has no clock"));
    DocumentWork carried;
    carried.id = work->id;
    carried.hlc = std::move(*stamp);
    // Keys that are absent, not an array or unreadable leave the carried list empty instead of
    // failing the embed; into_entries can still compute keys from the csl.
    if (auto keys = work->values.find("keys");
        keys != work->values.end() && keys->second.is_array()) {
      if (auto read = Key::read_list(keys->second)) carried.keys = std::move(*read);
    }
    // "keys" is not a carried variable, so it travels only in its own field and never inside the
    // csl.
    for (auto& [name, value] : work->values)
      if (is_carried_variable(name)) carried.csl.emplace(name, std::move(value));
    out.works.push_back(std::move(carried));
  }
  return out;
}

}  // namespace document
}  // namespace orvel_cite
