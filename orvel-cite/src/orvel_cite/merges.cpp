// Duplicate groups and the work views built on them.
#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "orvel_cite/fold.h"
#include "orvel_cite/identity.h"

namespace orvel_cite::fold {
namespace {

const std::string* string_value(const Thing& t, std::string_view field) {
  return string_member(t.values, field);
}

bool relation_is(const Thing& pair, std::string_view relation) {
  // A deleted pair has no relation, so deleting a "same" or "distinct" pair withdraws its effect
  // on the groups.
  const std::string* r = string_value(pair, "relation");
  return !pair.deleted && r && *r == relation;
}

// A pair id's two work ids, split at the first ':'.
std::optional<std::pair<std::string_view, std::string_view>> pair_ids(std::string_view id) {
  const std::size_t colon = id.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // Both halves are views into the given id, which must outlive them; "a:b:c" gives "a" and "b:c".
  return std::make_pair(id.substr(0, colon), id.substr(colon + 1));
}

// Union-find over the ids that take part in joins, held as views into the
// folded pairs and works, which outlive it. The root of a set is always its
// smallest id, whatever order the joins come in; paths are compressed as
// they are walked.
class Groups {
 public:
  std::size_t add(std::string_view id) {
    // The index, id and parent tables grow together, and a new id starts as its own root.
    auto [it, fresh] = index_.try_emplace(id, ids_.size());
    if (fresh) {
      ids_.push_back(id);
      parent_.push_back(ids_.size() - 1);
    }
    return it->second;
  }
  // Looking up must not add: an id named only by a "distinct" pair belongs to no group.
  std::optional<std::size_t> find_index(std::string_view id) const {
    auto it = index_.find(id);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }
  // The first loop finds the root and the second points each step at it: with 3 under 2, 2 under 1
  // and 1 under 0, root(3) returns 0 and leaves 3 and 2 directly under 0.
  std::size_t root(std::size_t i) {
    std::size_t r = i;
    while (parent_[r] != r) r = parent_[r];
    while (parent_[i] != r) i = std::exchange(parent_[i], r);
    return r;
  }
  void join(std::string_view a, std::string_view b) {
    const std::size_t ra = root(add(a));
    const std::size_t rb = root(add(b));
    if (ra == rb) return;
    // Comparing ids rather than set sizes keeps the smallest id on top: after joining b with c and
    // then a with c, b goes under a, and a is the root of all three.
    if (ids_[ra] < ids_[rb]) {
      parent_[rb] = ra;
    } else {
      parent_[ra] = rb;
    }
  }
  std::size_t size() const { return ids_.size(); }
  std::string_view id(std::size_t i) const { return ids_[i]; }
  // Every index, in ascending order of its id.
  std::vector<std::size_t> in_order() const {
    std::vector<std::size_t> order(ids_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return ids_[a] < ids_[b]; });
    return order;
  }

 private:
  std::unordered_map<std::string_view, std::size_t> index_;
  std::vector<std::string_view> ids_;
  std::vector<std::size_t> parent_;
};

}  // namespace

// Joins must all be made before any "distinct" pair is looked at, since the flags are kept by root
// and a later join could change the root.
Merges Merges::build(const Things& pairs, const Things& works, const Ids& purged) {
  Groups groups;
  for (const auto& [id, pair] : pairs) {
    if (!relation_is(pair, "same")) continue;
    if (auto ids = pair_ids(id)) groups.join(ids->first, ids->second);
  }
  for (const auto& [id, work] : works) {
    const std::string* target = string_value(work, "redirect_to");
    // The target need not be a known work; it still joins the group and can become its surviving
    // id. A purged target is left out, so it can't come back as a survivor.
    if (target && !purged.contains(*target)) groups.join(id, *target);
  }
  std::vector<bool> dissolved(groups.size(), false);
  for (const auto& [id, pair] : pairs) {
    if (!relation_is(pair, "distinct")) continue;
    auto ids = pair_ids(id);
    if (!ids) continue;
    auto a = groups.find_index(ids->first), b = groups.find_index(ids->second);
    if (!a || !b) continue;
    const std::size_t ra = groups.root(*a);
    // One "distinct" pair inside a set dissolves all of it, not just that pair: with a same as b,
    // b same as c and a distinct from c, each of the three stands alone.
    if (ra == groups.root(*b)) dissolved[ra] = true;
  }

  Merges m;
  // Ascending order makes the end hint correct for the parent map and leaves each component list
  // sorted, which the binary searches in Fold::work depend on.
  for (std::size_t i : groups.in_order()) {
    const std::size_t r = groups.root(i);
    const std::string id(groups.id(i));
    // In a dissolved set each id survives as itself; otherwise the root, the smallest id, survives
    // for all.
    std::string survivor(dissolved[r] ? groups.id(i) : groups.id(r));
    m.components[survivor].push_back(id);
    m.parent.emplace_hint(m.parent.end(), id, std::move(survivor));
  }
  return m;
}

std::vector<std::string> Merges::component(std::string_view id) const {
  auto p = parent.find(id);
  // Any member's id leads to the same list, and an id that took part in no join yields a list of
  // just itself.
  const std::string_view survivor = p == parent.end() ? id : std::string_view(p->second);
  auto c = components.find(survivor);
  if (c == components.end()) return {std::string(id)};
  return c->second;
}

std::string Fold::resolve(std::string_view id) const {
  auto p = merges.parent.find(id);
  return p == merges.parent.end() ? std::string(id) : p->second;
}

std::optional<Thing> Fold::work(std::string_view id) const {
  const std::vector<std::string> group = merges.component(id);
  std::vector<const Thing*> members;
  for (const std::string& member : group) {
    // A group can name ids that are no work of the state, such as an unseen redirect target; these
    // add nothing to the view.
    auto it = works.find(member);
    if (it != works.end()) members.push_back(&it->second);
  }
  if (members.empty()) return std::nullopt;

  Thing view;
  if (members.size() == 1) {
    // One work alone: folding it into an empty view copies it.
    view = *members.front();
    // The copy carries the work's own id, which differs from the surviving one when the group's
    // smallest id is an unseen work.
    view.id = resolve(id);
    return view;
  }
  view.id = resolve(id);

  auto type_is = [](const Thing* t, std::string_view type) {
    const std::string* v = string_value(*t, "type");
    return v && *v == type;
  };
  auto preprint_by_doi = [](const Thing* t) {
    const std::string* doi = string_value(*t, "DOI");
    return doi && identity::preprint_doi(*doi);
  };
  // This asks whether some member has a container title and is neither typed nor identified by DOI
  // as a preprint, nor typed "document". Only beside such a member is a "document" taken for a
  // preprint; two documents alone are folded as equals.
  const bool has_published = std::any_of(members.begin(), members.end(), [&](const Thing* t) {
    return !t->values.empty() && !type_is(t, "preprint") && !preprint_by_doi(t) &&
           !type_is(t, "document") && t->values.contains("container-title");
  });
  std::vector<const Thing*> preprints, others;
  for (const Thing* t : members) {
    const bool preprint =
        type_is(t, "preprint") || preprint_by_doi(t) || (type_is(t, "document") && has_published);
    (preprint ? preprints : others).push_back(t);
  }

  if (!preprints.empty() && !others.empty()) {
    fold_parts(preprints, view, {"DOI", "URL"});
    Thing published;
    fold_parts(others, published, {});
    // Published values are laid over the preprint ones, so the published version wins wherever
    // both have a field.
    for (const auto& [field, value] : published.values) {
      view.values[field] = value;
      if (auto clock = published.clocks.find(field); clock != published.clocks.end())
        view.clocks.insert_or_assign(field, clock->second);
    }
    const std::string* published_doi = string_value(published, "DOI");

    // A person's edit of a preprint made after the works were declared the
    // same outlives the published version's value.
    std::optional<hlc::Hlc> merged_at;
    for (const auto& [pid, pair] : pairs) {
      if (!relation_is(pair, "same")) continue;
      auto ids = pair_ids(pid);
      // Only "same" pairs with both ends in this group count, and the latest of their relation
      // clocks is kept. A group held together by redirects alone has no such time, so the step
      // below is skipped.
      if (!ids || !std::binary_search(group.begin(), group.end(), ids->first) ||
          !std::binary_search(group.begin(), group.end(), ids->second))
        continue;
      auto clock = pair.clocks.find("relation");
      if (clock != pair.clocks.end() && (!merged_at || clock->second > *merged_at))
        merged_at = clock->second;
    }
    if (merged_at) {
      Thing again;
      fold_parts(preprints, again, {"DOI", "URL"});
      for (const auto& [field, value] : again.values) {
        const hlc::Hlc& clock = again.clocks.at(field);
        // With the merge at 100 and the published title at 90, a preprint title edited at 120 wins
        // and one edited at 95 does not; had the published title changed at 130, the edit at 120
        // would lose too.
        if (!again.edited.contains(field) || !(clock > *merged_at)) continue;
        auto mine = view.clocks.find(field);
        if (mine != view.clocks.end() && !(mine->second < clock)) continue;
        view.values[field] = value;
        view.clocks.insert_or_assign(field, clock);
      }
    }

    const auto published_key =
        published_doi ? identity::normalise_doi(*published_doi) : std::optional<std::string>();
    Json related = Json::array();
    std::optional<hlc::Hlc> related_clock;
    for (const Thing* p : preprints) {
      Json record = {{"relation", "preprint"}};
      if (const std::string* doi = string_value(*p, "DOI")) {
        // A preprint DOI that normalises to the published one is left out, as it would point the
        // record back at the work itself.
        if (identity::normalise_doi(*doi) != published_key) record["DOI"] = *doi;
      }
      if (const std::string* url = string_value(*p, "URL")) record["URL"] = *url;
      // The record starts with its relation alone, so a size above 1 means a DOI or URL was added.
      if (record.size() > 1) related.push_back(std::move(record));
      for (const char* field : {"DOI", "URL"}) {
        auto clock = p->clocks.find(field);
        if (clock != p->clocks.end() && (!related_clock || clock->second > *related_clock))
          related_clock = clock->second;
      }
    }
    if (!related.empty()) {
      view.values["_related"] = std::move(related);
      if (related_clock) {
        view.clocks.insert_or_assign("_related", *related_clock);
      } else {
        // The list is built here, so a clock left from folding an older "_related" value would not
        // describe it.
        view.clocks.erase("_related");
      }
    }

    Json keys = Json::array();
    // Keys of the published works come first, and a key equal to one already listed is dropped.
    for (const auto* list : {&others, &preprints}) {
      for (const Thing* t : *list) {
        auto k = t->values.find("keys");
        if (k == t->values.end() || !k->second.is_array()) continue;
        for (const Json& key : k->second)
          if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
      }
    }
    if (!keys.empty()) {
      view.values["keys"] = std::move(keys);
      // The union comes from several works, so no single clock fits it.
      view.clocks.erase("keys");
    }
  } else {
    fold_parts(members, view, {});
  }
  // One deleted member marks the whole group deleted, which drops it from by_key and live_works.
  view.deleted =
      std::any_of(members.begin(), members.end(), [](const Thing* t) { return t->deleted; });
  return view;
}

std::map<std::pair<std::string, std::string>, std::string> Fold::by_key() const {
  std::map<std::pair<std::string, std::string>, std::string> keys;
  // Every member of a group has the same view: build it once per group.
  std::map<std::string, std::optional<Thing>, std::less<>> views;
  for (const auto& [id, work] : works) {
    const std::string survivor = resolve(id);
    auto it = views.find(survivor);
    // The loop variable hides the method of the same name, so the call needs "this". Any member's
    // id would build the same view.
    if (it == views.end()) it = views.emplace(survivor, this->work(id)).first;
    const std::optional<Thing>& view = it->second;
    if (!view || view->deleted) continue;
    auto list = view->values.find("keys");
    if (list == view->values.end() || !list->second.is_array()) continue;
    for (const Json& key : list->second) {
      if (!key.is_object()) continue;
      auto kind = key.find("kind"), value = key.find("value");
      if (kind == key.end() || value == key.end() || !kind->is_string() || !value->is_string())
        continue;
      // When two groups claim the same kind and value, the one visited later replaces the earlier.
      keys[{kind->get<std::string>(), value->get<std::string>()}] = survivor;
    }
  }
  return keys;
}

// Two sequences are merged here, lone works and group survivors. It relies on both running in
// ascending id order, and the result keeps that order.
std::vector<Listed> Fold::live_works() const {
  // A group is listed under its surviving id, even when that id is no work
  // of the state (a redirect to a work this library never saw).
  Ids survivors;
  for (const auto& [id, work] : works) {
    if (merges.parent.contains(id)) survivors.insert(resolve(id));
  }
  std::vector<Listed> live;
  live.reserve(works.size());
  auto merged = survivors.begin();
  auto list_groups_before = [&](const std::string* id) {
    // Groups below the given id are listed first, and null lists all that remain. With works a, c
    // and d, and c grouped with an unseen b, the result is a, b, d.
    for (; merged != survivors.end() && (!id || *merged < *id); ++merged) {
      auto view = work(*merged);
      if (view && !view->deleted) live.push_back({*merged, nullptr, std::move(view)});
    }
  };
  for (const auto& [id, work] : works) {
    if (merges.parent.contains(id)) continue;
    list_groups_before(&id);
    // A lone work is listed by pointer into this state, without a copy, so the list must not
    // outlive the Fold; a group carries its own built view.
    if (!work.deleted) live.push_back({id, &work, std::nullopt});
  }
  list_groups_before(nullptr);
  return live;
}

}  // namespace orvel_cite::fold
