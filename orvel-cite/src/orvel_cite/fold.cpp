/*
 * Replays log entries in stamp order into one map of things per kind, so that the last write of
 * each field stands. Purges are collected during the replay and applied when it is over, and the
 * merge groups are then built from what is left. Both public overloads run the same template,
 * which copies values out of const entries and moves them out of the others. Two further routines
 * work on folded state: one overlays several things on a target, the other finds the author name
 * for a stamp.
 */
#include "orvel_cite/fold.h"

#include <algorithm>
#include <type_traits>

namespace orvel_cite::fold {
namespace {

using entry::Entity;
using entry::Entry;

bool is_true(const Json& v) { return v.is_boolean() && v.get<bool>(); }

// Folds one entry into its thing, `last` remembering the thing of the
// previous entry: an import writes a work's fields one after another.
template <class E>
void fold_entry(Things& things, Thing*& last, E&& e) {
  // Saves a lookup in runs of one id. Map nodes do not move on insertion, so the pointer stays
  // good while things are added.
  if (!last || last->id != e.id) {
    auto [it, fresh] = things.try_emplace(e.id);
    if (fresh) it->second.id = e.id;
    last = &it->second;
  }
  Thing& thing = *last;
  auto clock = thing.clocks.find(e.field);
  // Only a strictly later stamp blocks the write; at equal stamps the entry folded second wins.
  if (clock != thing.clocks.end() && clock->second > e.hlc) return;
  if (clock == thing.clocks.end()) {
    thing.clocks.emplace(e.field, e.hlc);
  } else {
    clock->second = e.hlc;
  }
  // The mark follows the current value: a write with origin "edit" sets it, and a later write
  // without that origin clears it.
  auto origin = e.other.find("origin");
  if (origin != e.other.end() && origin->second.is_string() &&
      origin->second.template get_ref<const std::string&>() == "edit") {
    thing.edited.insert(e.field);
  } else if (!thing.edited.empty()) {
    if (auto mark = thing.edited.find(e.field); mark != thing.edited.end())
      thing.edited.erase(mark);
  }
  // Only the JSON value true deletes, so a later false brings the thing back.
  if (e.field == "deleted") thing.deleted = is_true(e.value);
  thing.values[e.field] = std::forward<E>(e).value;
}

// The work a note, membership or attachment belongs to, when it is purged.
bool belongs_to_purged(const Thing& thing, const Ids& purged) {
  auto work = thing.values.find("work");
  return work != thing.values.end() && work->second.is_string() &&
         purged.contains(work->second.get_ref<const std::string&>());
}

template <class Pred>
void erase_if(Things& things, Pred pred) {
  for (auto it = things.begin(); it != things.end();) {
    it = pred(it->second) ? things.erase(it) : std::next(it);
  }
}

template <class Entries>
Fold fold_all(Entries&& entries) {
  using E =
      std::conditional_t<std::is_const_v<std::remove_reference_t<Entries>>, const Entry, Entry>;
  std::vector<E*> sorted;
  sorted.reserve(entries.size());
  for (E& e : entries) sorted.push_back(&e);
  auto by_stamp = [](const Entry* a, const Entry* b) { return a->hlc < b->hlc; };
  if (!std::is_sorted(sorted.begin(), sorted.end(), by_stamp))
    std::stable_sort(sorted.begin(), sorted.end(), by_stamp);

  Fold f;
  // Each kind remembers its own last thing, since a work and a note could carry the same id.
  struct Target {
    Things* things;
    Thing* last = nullptr;
  } works{&f.works}, collections{&f.collections}, notes{&f.notes}, attachments{&f.attachments},
      memberships{&f.memberships}, pairs{&f.pairs};
  for (E* e : sorted) {
    // Skips the entry whole, so its purge or author name does not count either.
    if (e->schema >= 2) continue;
    Target* into = nullptr;
    switch (e->entity.kind()) {
      case Entity::Kind::Work:
        into = &works;
        break;
      case Entity::Kind::Collection:
        into = &collections;
        break;
      case Entity::Kind::Note:
        into = &notes;
        break;
      case Entity::Kind::Attachment:
        into = &attachments;
        break;
      case Entity::Kind::Membership:
        into = &memberships;
        break;
      case Entity::Kind::Pair:
        into = &pairs;
        break;
      case Entity::Kind::Log:
        if (e->field == "author") {
          std::optional<std::string> name;
          if (e->value.is_string()) name = e->value.template get<std::string>();
          f.authors[e->id].push_back({e->hlc, std::move(name)});
        }
        continue;
      case Entity::Kind::Other:
        continue;
    }
    // Nothing takes an id out of this set again, so a later "purged" of false does not bring the
    // work back.
    if (e->entity.kind() == Entity::Kind::Work && e->field == "purged" && is_true(e->value))
      f.purged.insert(e->id);
    if constexpr (std::is_const_v<E>) {
      fold_entry(*into->things, into->last, *e);
    } else {
      fold_entry(*into->things, into->last, std::move(*e));
    }
  }
  // Must wait for the whole replay: erasing earlier could leave a `last` pointer on a removed
  // thing and let later entries create the work anew.
  if (!f.purged.empty()) f.drop_purged();
  f.merges = Merges::build(f.pairs, f.works, f.purged);
  return f;
}

}  // namespace

Fold fold(const std::vector<Entry>& entries) { return fold_all(entries); }
// The named parameter is a non-const lvalue, so fold_all works on plain Entry and moves the values
// out.
Fold fold(std::vector<Entry>&& entries) { return fold_all(entries); }

void Fold::drop_purged() {
  erase_if(works, [&](const Thing& t) { return purged.contains(t.id); });
  erase_if(notes, [&](const Thing& t) { return belongs_to_purged(t, purged); });
  erase_if(memberships, [&](const Thing& t) { return belongs_to_purged(t, purged); });
  erase_if(attachments, [&](const Thing& t) { return belongs_to_purged(t, purged); });
  erase_if(pairs, [&](const Thing& t) {
    // The pair a:b goes when either a or b is purged; an id without a colon stays.
    const std::size_t colon = t.id.find(':');
    if (colon == std::string::npos) return false;
    return purged.contains(std::string_view(t.id).substr(0, colon)) ||
           purged.contains(std::string_view(t.id).substr(colon + 1));
  });
}

void fold_parts(const std::vector<const Thing*>& things, Thing& target,
                std::initializer_list<std::string_view> skip) {
  for (const Thing* thing : things) {
    for (const auto& [field, value] : thing->values) {
      if (std::find(skip.begin(), skip.end(), field) != skip.end()) continue;
      auto clock = thing->clocks.find(field);
      if (clock == thing->clocks.end()) continue;
      auto mine = target.clocks.find(field);
      // On equal stamps the target keeps what it has, so of several tied things the first in the
      // list wins.
      if (mine != target.clocks.end() && !(clock->second > mine->second)) continue;
      target.values[field] = value;
      target.clocks.insert_or_assign(field, clock->second);
      if (thing->edited.contains(field)) {
        target.edited.insert(field);
      } else {
        target.edited.erase(field);
      }
    }
  }
}

std::optional<std::string> Fold::author_of(const hlc::Hlc& stamp) const {
  auto list = authors.find(stamp.device);
  if (list == authors.end()) return std::nullopt;
  const Author* chosen = nullptr;
  for (const Author& a : list->second) {
    // Picks the latest stamp not after the one asked for, and the last among equals. With names
    // set at 5 and 9, a stamp at 7 gets the name from 5. If the chosen value was not a string the
    // answer is none, not an earlier name.
    if (a.stamp > stamp) continue;
    if (!chosen || !(a.stamp < chosen->stamp)) chosen = &a;
  }
  return chosen ? chosen->name : std::nullopt;
}

}  // namespace orvel_cite::fold
