// The library state folded from every device's log: each thing's fields hold
// the value of their last write by stamp, tombstones stay, purged works go,
// and duplicate works are grouped by "same" pairs and redirects. Folding the
// same entries gives the same state on every machine.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvel_cite/csl.h"
#include "orvel_cite/entry.h"
#include "orvel_cite/hlc.h"

namespace orvel_cite::fold {

struct Thing {
  std::string id;
  Object values;                                        // field to current value
  std::map<std::string, hlc::Hlc, std::less<>> clocks;  // field to the stamp that set it
  std::set<std::string, std::less<>> edited;            // fields last set by a person's edit
  bool deleted = false;                                 // "deleted" is the JSON value true
};

using Things = std::map<std::string, Thing, std::less<>>;
using Ids = std::set<std::string, std::less<>>;

// Which works stand for the same publication: groups of work ids, each under
// its smallest member id (its surviving id).
class Merges {
 public:
  // From the folded pairs ("same" joins, "distinct" dissolves a whole group),
  // the works' "redirect_to" (a join, unless it names a purged id) and the
  // purged ids. Linear apart from the ordered maps.
  static Merges build(const Things& pairs, const Things& works, const Ids& purged);

  // The ids of the group `id` is in, ascending; `id` alone when in none.
  std::vector<std::string> component(std::string_view id) const;

  // Every id that took part in a join, to its surviving id (itself when its
  // group was dissolved).
  std::map<std::string, std::string, std::less<>> parent;
  // Surviving id to the group's ids, ascending.
  std::map<std::string, std::vector<std::string>, std::less<>> components;
};

// One work of a list: a work that took part in no merge is shown as the
// fold holds it; a group is shown by the view made of its members.
struct Listed {
  std::string id;
  const Thing* alone = nullptr;
  std::optional<Thing> merged;

  const Thing& view() const { return merged ? *merged : *alone; }
};

struct Author {
  hlc::Hlc stamp;
  std::optional<std::string> name;  // none when the value was not a string
};

struct Fold {
  Things works, collections, notes, attachments, memberships, pairs;
  Ids purged;
  std::map<std::string, std::vector<Author>, std::less<>> authors;  // by device id, in fold order
  Merges merges;

  // The author name in force for the stamp's device at that stamp.
  std::optional<std::string> author_of(const hlc::Hlc& stamp) const;
  // Removes purged works, the notes, memberships and attachments of theirs,
  // and the pairs naming them.
  void drop_purged();

  // The surviving id of the group `id` is in, or `id` itself.
  std::string resolve(std::string_view id) const;
  // The view of `id`'s group as one work: fields chosen member by member,
  // a published version's over a preprint's, preprints in "_related"; none
  // when no member is a work of the state.
  std::optional<Thing> work(std::string_view id) const;
  // (key kind, key value) to the surviving id of the live work carrying it.
  std::map<std::pair<std::string, std::string>, std::string> by_key() const;
  // The works a list shows, by surviving id ascending, each with its view:
  // a group once, a deleted group not at all. A group whose surviving id is
  // no work of the state (a redirect to a missing work) is listed under it.
  // The views point into the fold, which must outlive them.
  std::vector<Listed> live_works() const;
};

// Folds entries given in any order (equal stamps keep the given order).
Fold fold(const std::vector<entry::Entry>& entries);
// The same, taking the values out of entries the caller no longer needs.
Fold fold(std::vector<entry::Entry>&& entries);

// Folds the fields of `things`, in order, into `target`, a field taking a
// thing's value only when its stamp is later than the target's; the fields
// named in `skip` are left alone. `target`'s id and deleted are kept.
void fold_parts(const std::vector<const Thing*>& things, Thing& target,
                std::initializer_list<std::string_view> skip);

}  // namespace orvel_cite::fold
