// Folding logs into state: last writer per field, tombstones, purging,
// authors, fold_parts; duplicate groups and the work views over them.
#include "orvel_cite/fold.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using orvel_cite::Json;
using orvel_cite::entry::Entity;
using orvel_cite::entry::Entry;
using orvel_cite::fold::Fold;
using orvel_cite::fold::Thing;
using orvel_cite::hlc::Hlc;
namespace fold = orvel_cite::fold;

// The device used unless at() names another. With a single device, stamps are ordered by time and
// then by counter.
const std::string kDev = "aaaaaaaaaaaa";

// Entries written one per millisecond unless a time is given.
class Log {
 public:
  // Sets the stamp of the next entry, and those after it count on from there. Leaving out the
  // device goes back to kDev, even if the call before named another.
  Log& at(std::uint64_t millis, std::uint16_t counter = 0, std::string device = kDev) {
    next_ = Hlc{std::move(device), millis, counter};
    return *this;
  }
  Log& put(Entity entity, std::string id, std::string field, Json value, bool edit = false) {
    Entry e = Entry::make(next_, entity, std::move(id), std::move(field), std::move(value));
    // The origin member is what marks an entry as a person's edit. The fold keeps that mark for
    // the field, and merged views depend on it.
    if (edit) e.other["origin"] = "edit";
    entries.push_back(std::move(e));
    // Moves on one millisecond, so chained entries never tie. A tie needs two at() calls with the
    // same time.
    ++next_.millis;
    return *this;
  }
  Log& work(std::string id, std::string field, Json value, bool edit = false) {
    return put(Entity::Kind::Work, std::move(id), std::move(field), std::move(value), edit);
  }
  Log& pair(std::string ids, const char* relation) {
    return put(Entity::Kind::Pair, std::move(ids), "relation", relation);
  }
  Fold fold() const { return fold::fold(entries); }

  std::vector<Entry> entries;

 private:
  Hlc next_{kDev, 1000, 0};
};

// Keeps the order in which live_works lists them, so the tests compare that order too.
std::vector<std::string> live_ids(const Fold& f) {
  std::vector<std::string> ids;
  for (const auto& listed : f.live_works()) ids.push_back(listed.id);
  return ids;
}

TEST(Fold, NothingFoldsToEmptyState) {
  const Fold f = fold::fold({});
  EXPECT_TRUE(f.works.empty() && f.pairs.empty() && f.notes.empty() && f.purged.empty() &&
              f.authors.empty() && f.merges.parent.empty());
}

TEST(Fold, LastWriterWinsPerFieldWithEqualStampsGivenLaterWinning) {
  Log log;
  // The later stamp is added first, so the title shows that stamps decide and not the order of the
  // entries. The two notes share the stamp 20, and there the one given last wins.
  log.at(10).work("W", "title", "late");
  log.at(5).work("W", "title", "early").work("W", "volume", 3);
  log.at(20, 0).work("W", "note", "first");
  log.at(20, 0).work("W", "note", "second");
  const Fold f = log.fold();
  const Thing& w = f.works.at("W");
  EXPECT_EQ(Json(w.values), Json::parse(R"({"note": "second", "title": "late", "volume": 3})"));
  EXPECT_EQ(w.clocks.at("title").millis, 10u);
  // Each value has the stamp that won it, so the two maps must stay the same size.
  EXPECT_EQ(w.clocks.size(), w.values.size());
}

TEST(Fold, SkippedEntries) {
  Log log;
  log.work("W", "title", "kept");
  log.put(Entity::Kind::Work, "W", "volume", 1);
  // The schema is changed after the entry is made. Schema 2 is passed over, whereas schema 0 below
  // is still folded.
  log.entries.back().schema = 2;
  log.put(Entity::Kind::Work, "W", "issue", 1);
  log.entries.back().schema = 0;
  // Entity names are compared with their case, so "Work" is not the work entity and its page is
  // never folded.
  log.put(Entity::of("Work"), "W", "page", "1");
  log.put(Entity::Kind::Log, kDev, "colour", "blue");
  const Fold f = log.fold();
  EXPECT_EQ(Json(f.works.at("W").values), Json::parse(R"({"issue": 1, "title": "kept"})"));
  EXPECT_TRUE(f.authors.empty());
}

TEST(Fold, TombstonesAndEdits) {
  Log log;
  // A later false brings the work back, but the field stays in values as false. B shows that the
  // string "true" is not a deletion.
  log.work("A", "deleted", true).work("A", "deleted", false);
  log.work("B", "deleted", "true");
  log.work("C", "deleted", true);
  log.work("D", "title", "x", true);
  // The edit mark belongs to the winning write and not to the field's history: the later plain
  // write to E clears it.
  log.work("E", "title", "x", true).work("E", "title", "y");
  const Fold f = log.fold();
  EXPECT_FALSE(f.works.at("A").deleted);
  EXPECT_EQ(f.works.at("A").values.at("deleted"), false);
  EXPECT_FALSE(f.works.at("B").deleted);
  EXPECT_TRUE(f.works.at("C").deleted);
  EXPECT_TRUE(f.works.at("D").edited.contains("title"));
  EXPECT_TRUE(f.works.at("E").edited.empty());
  EXPECT_EQ(live_ids(f), (std::vector<std::string>{"A", "B", "D", "E"}));
}

TEST(Fold, PurgingRemovesTheWorkAndEverythingOfIt) {
  Log log;
  // Purging has no regard for stamps: the title written after it is gone as well. For K, purged is
  // false, which is no purge.
  log.work("P", "title", "gone").work("P", "purged", true).work("P", "title", "later");
  log.work("K", "title", "kept").work("K", "purged", false);
  log.put(Entity::Kind::Note, "n1", "work", "P").put(Entity::Kind::Note, "n2", "work", "K");
  log.put(Entity::Kind::Membership, "m1", "work", "P");
  log.put(Entity::Kind::Attachment, "a1", "work", "P");
  // Notes, memberships and attachments go along with the work they name. A collection is not bound
  // to one work, so a work field on it changes nothing.
  log.put(Entity::Kind::Collection, "c1", "work", "P");
  // A pair is dropped if either side is purged, so P is tried on both sides. K:X stays although X
  // has no entries, and so does an id that has no colon to split at.
  log.pair("P:K", "same").pair("K:P", "same").pair("K:X", "same").pair("nocolon", "same");
  log.work("Q", "purged", true).work("Q", "purged", false);
  const Fold f = log.fold();
  EXPECT_FALSE(f.works.contains("P"));
  EXPECT_FALSE(f.works.contains("Q"));  // a later false undoes nothing
  EXPECT_TRUE(f.works.contains("K"));
  EXPECT_EQ(f.notes.size(), 1u);
  EXPECT_TRUE(f.notes.contains("n2"));
  EXPECT_TRUE(f.memberships.empty());
  EXPECT_TRUE(f.attachments.empty());
  EXPECT_TRUE(f.collections.contains("c1"));
  EXPECT_EQ(f.pairs.size(), 2u);
  EXPECT_TRUE(f.pairs.contains("K:X") && f.pairs.contains("nocolon"));
  EXPECT_EQ(f.purged, (fold::Ids{"P", "Q"}));
}

TEST(Fold, AuthorOfTheDeviceAtAStamp) {
  Log log;
  log.at(100).put(Entity::Kind::Log, kDev, "author", "Ann");
  log.at(200).put(Entity::Kind::Log, kDev, "author", "Bob");
  // A null ends the name: stamps from 300 on have no author. The entry of the other device at 200
  // must not affect kDev.
  log.at(300).put(Entity::Kind::Log, kDev, "author", nullptr);
  log.at(200).put(Entity::Kind::Log, "bbbbbbbbbbbb", "author", "Cy");
  const Fold f = log.fold();
  // A name holds from its own stamp onwards, that stamp included: 99 has none, 100 is already Ann,
  // and 250 with counter 9 is still Bob.
  struct Case {
    std::uint64_t millis;
    std::uint16_t counter;
    std::optional<std::string> name;
  } cases[] = {{99, 0, std::nullopt}, {100, 0, "Ann"}, {150, 0, "Ann"},
               {200, 0, "Bob"},       {250, 9, "Bob"}, {300, 0, std::nullopt}};
  for (const Case& c : cases)
    EXPECT_EQ(f.author_of(Hlc{kDev, c.millis, c.counter}), c.name) << c.millis;
  EXPECT_EQ(f.author_of(Hlc{"cccccccccccc", 500, 0}), std::nullopt);
}

TEST(Fold, FoldPartsTakesLaterStampsAndKeepsTheFirstAmongEquals) {
  // Both titles have the stamp 5, and a is given first, so its value stays. This is the opposite
  // of folding a log, where the last of two equal stamps wins.
  Thing a, b, target;
  a.values = {{"title", "a"}, {"skip", "a"}};
  a.clocks.insert_or_assign("title", Hlc{kDev, 5, 0});
  // Newer than the target's stamp of 1, so it would win if the field were not in the list of
  // fields to skip.
  a.clocks.insert_or_assign("skip", Hlc{kDev, 9, 0});
  a.edited.insert("title");
  // The orphan value has no stamp and so can't be compared. It is left out of the target.
  b.values = {{"title", "b"}, {"orphan", "b"}};
  b.clocks.insert_or_assign("title", Hlc{kDev, 5, 0});
  target.id = "T";
  target.values = {{"skip", "t"}};
  target.clocks.insert_or_assign("skip", Hlc{kDev, 1, 0});
  fold::fold_parts({&a, &b}, target, {"skip"});
  EXPECT_EQ(Json(target.values), Json::parse(R"({"skip": "t", "title": "a"})"));
  EXPECT_TRUE(target.edited.contains("title"));
  EXPECT_EQ(target.id, "T");
}

TEST(Merges, GroupsResolveToTheirSmallestId) {
  struct Case {
    const char* name;
    // Adds its entries after A, B and C have been given titles, so their stamps are later than
    // those titles.
    std::function<void(Log&)> write;
    // Pairs of an id and the id it must resolve to. A group resolves to its smallest id whichever
    // way a redirect points, and an id in no group resolves to itself.
    std::vector<std::pair<std::string, std::string>> resolved;
    std::vector<std::string> live;
  } cases[] = {
      {"same pairs chain",
       [](Log& l) { l.pair("B:C", "same").pair("A:B", "same"); },
       {{"A", "A"}, {"B", "A"}, {"C", "A"}},
       {"A"}},
      {"a redirect to a smaller id",
       [](Log& l) { l.work("C", "redirect_to", "A"); },
       {{"C", "A"}},
       {"A", "B"}},
      {"a redirect from the smaller id",
       [](Log& l) { l.work("A", "redirect_to", "C"); },
       {{"C", "A"}},
       {"A", "B"}},
      {"distinct inside a group dissolves all of it",
       [](Log& l) { l.pair("A:B", "same").pair("B:C", "same").pair("A:C", "distinct"); },
       {{"A", "A"}, {"B", "B"}, {"C", "C"}},
       {"A", "B", "C"}},
      {"distinct between works in no group",
       [](Log& l) { l.pair("A:B", "distinct"); },
       {{"A", "A"}, {"B", "B"}},
       {"A", "B", "C"}},
      {"a deleted same pair joins nothing",
       [](Log& l) { l.pair("A:B", "same").put(Entity::Kind::Pair, "A:B", "deleted", true); },
       {{"B", "B"}},
       {"A", "B", "C"}},
      {"same then distinct is distinct",
       [](Log& l) { l.pair("A:B", "same").pair("A:B", "distinct"); },
       {{"B", "B"}},
       {"A", "B", "C"}},
      {"a redirect to a purged work is ignored",
       [](Log& l) { l.work("Z", "purged", true).work("C", "redirect_to", "Z"); },
       {{"C", "C"}},
       {"A", "B", "C"}},
  };
  for (const Case& c : cases) {
    Log log;
    for (const char* id : {"A", "B", "C"}) log.work(id, "title", id);
    c.write(log);
    const Fold f = log.fold();
    for (const auto& [id, survivor] : c.resolved)
      EXPECT_EQ(f.resolve(id), survivor) << c.name << " " << id;
    EXPECT_EQ(live_ids(f), c.live) << c.name;
  }
}

TEST(Merges, ComponentsAndViewsOfIdsOutsideGroups) {
  Log log;
  log.work("A", "title", "a").pair("A:B", "same");
  const Fold f = log.fold();
  EXPECT_EQ(f.merges.component("B"), (std::vector<std::string>{"A", "B"}));
  // An id the fold has never seen forms a group of its own, but it has no view, as the next check
  // shows.
  EXPECT_EQ(f.merges.component("Q"), (std::vector<std::string>{"Q"}));
  EXPECT_FALSE(f.work("Q"));
  ASSERT_TRUE(f.work("B"));
  EXPECT_EQ(f.work("B")->id, "A");
}

TEST(Merges, ARedirectToAMissingWorkIsListedUnderItsSurvivingId) {
  Log log;
  // A itself has no entries. It is still the smallest id of the group, so B's title is listed and
  // found under A.
  log.work("B", "title", "kept").work("B", "redirect_to", "A");
  const Fold f = log.fold();
  EXPECT_EQ(f.resolve("B"), "A");
  EXPECT_EQ(live_ids(f), (std::vector<std::string>{"A"}));
  ASSERT_TRUE(f.work("A"));
  EXPECT_EQ(f.work("A")->values.at("title"), "kept");
  EXPECT_EQ(f.live_works().at(0).view().values.at("title"), "kept");
}

TEST(Merges, ALongChainBuildsInLinearTime) {
  Log log;
  for (int i = 0; i < 20000; ++i) {
    char a[16], b[16];
    // Zero padding makes the order of the strings match the order of the numbers, so W000000 is
    // the smallest id of the chain. The 20000 redirects join 20001 ids, of which the first has no
    // entries of its own.
    std::snprintf(a, sizeof a, "W%06d", i);
    std::snprintf(b, sizeof b, "W%06d", i + 1);
    log.work(b, "redirect_to", a);
  }
  const Fold f = log.fold();
  EXPECT_EQ(f.resolve("W020000"), "W000000");
  EXPECT_EQ(f.merges.component("W010000").size(), 20001u);
}

// An article and its preprint declared the same.
Log preprint_group() {
  Log log;
  log.at(100)
      .work("A", "type", "article-journal")
      .work("A", "container-title", "J")
      .work("A", "title", "Published title")
      .work("A", "DOI", "10.1000/pub")
      .work("A", "URL", "https://pub.example/a")
      .work("A", "keys", Json::parse(R"([{"kind": "doi", "value": "10.1000/pub", "keying": 2}])"));
  // The clock goes back to 100, so both works are written over the same milliseconds. P also lists
  // the published DOI among its keys, which lets a test see that a shared key is kept once.
  log.at(100)
      .work("P", "type", "article")
      .work("P", "title", "Preprint title")
      .work("P", "DOI", "https://doi.org/10.1101/2020.01.01.123456")
      .work("P", "URL", "https://preprint.example/p")
      .work("P", "abstract", "Only here")
      .work("P", "keys",
            Json::parse(R"([{"kind": "doi", "value": "10.1101/2020.01.01.123456", "keying": 2},
                                         {"kind": "doi", "value": "10.1000/pub", "keying": 2}])"));
  return log;
}

TEST(Views, APublishedVersionOutranksItsPreprint) {
  Log log = preprint_group();
  log.at(200).pair("A:P", "same");
  const Fold f = log.fold();
  auto view = f.work("P");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->id, "A");
  EXPECT_EQ(view->values.at("title"), "Published title");
  EXPECT_EQ(view->values.at("DOI"), "10.1000/pub");
  EXPECT_EQ(view->values.at("URL"), "https://pub.example/a");
  EXPECT_EQ(view->values.at("abstract"), "Only here");
  // The preprint's own DOI and URL would be lost behind the published ones, so they are kept here
  // exactly as they were written.
  EXPECT_EQ(view->values.at("_related"), Json::parse(R"([{"relation": "preprint",
      "DOI": "https://doi.org/10.1101/2020.01.01.123456", "URL": "https://preprint.example/p"}])"));
  // The key lists are joined with the published work's first, and the DOI both hold appears once.
  // As the result comes from two works, the view gives no stamp for it.
  EXPECT_EQ(view->values.at("keys"), Json::parse(R"([
      {"kind": "doi", "value": "10.1000/pub", "keying": 2},
      {"kind": "doi", "value": "10.1101/2020.01.01.123456", "keying": 2}])"));
  EXPECT_FALSE(view->clocks.contains("keys"));
  EXPECT_EQ(live_ids(f), (std::vector<std::string>{"A"}));
}

TEST(Views, APersonsEditOfThePreprintAfterTheMergeOutlivesThePublishedValue) {
  {
    Log log = preprint_group();
    log.at(200).pair("A:P", "same");
    log.at(300).work("P", "title", "Edited", true);
    EXPECT_EQ(log.fold().work("A")->values.at("title"), "Edited");
  }
  {
    Log log = preprint_group();
    // At 150 the edit is newer than the published title but older than the merge at 200, so the
    // published title stays. In the block above, the edit at 300 comes after the merge and wins.
    log.at(150).work("P", "title", "Edited too early", true);
    log.at(200).pair("A:P", "same");
    EXPECT_EQ(log.fold().work("A")->values.at("title"), "Published title");
  }
  {
    Log log = preprint_group();
    log.at(200).pair("A:P", "same");
    // Being later than the merge is not enough: without the edit mark, the preprint's title still
    // gives way to the published one.
    log.at(300).work("P", "title", "Not an edit");
    EXPECT_EQ(log.fold().work("A")->values.at("title"), "Published title");
  }
}

TEST(Views, GroupsWithoutAPublishedVersionFoldByStamp) {
  Log log;
  log.at(100)
      .work("A", "type", "preprint")
      .work("A", "title", "old")
      .work("A", "keys", Json::array({1}));
  log.at(200)
      .work("B", "DOI", "10.48550/arXiv.1")
      .work("B", "title", "new")
      .work("B", "keys", Json::array({2}));
  log.at(300).pair("A:B", "same");
  auto view = log.fold().work("A");
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->values.contains("_related"));
  EXPECT_EQ(view->values.at("title"), "new");
  // With no published version the keys are folded like any other field. The later list replaces
  // the earlier one, giving [2] and not [1, 2].
  EXPECT_EQ(view->values.at("keys"), Json::array({2}));
}

TEST(Views, DocumentsArePreprintsOnlyBesideAPublishedVersion) {
  Log log;
  log.work("A", "type", "article-journal")
      .work("A", "container-title", "J")
      .work("A", "title", "a");
  // D's title is written after A's and would win by stamp. It loses because a document grouped
  // with a published article is treated as its preprint.
  log.work("D", "type", "document").work("D", "URL", "https://d.example").work("D", "title", "d");
  log.work("E", "type", "document").work("E", "title", "e");
  log.work("F", "type", "book").work("F", "title", "f");
  log.pair("A:D", "same").pair("E:F", "same");
  const Fold f = log.fold();
  EXPECT_EQ(f.work("A")->values.at("title"), "a");
  EXPECT_EQ(f.work("A")->values.at("_related"),
            Json::parse(R"([{"relation": "preprint", "URL": "https://d.example"}])"));
  EXPECT_EQ(f.work("E")->values.at("title"), "f");  // both ordinary: the later stamp wins
  EXPECT_FALSE(f.work("E")->values.contains("_related"));
}

TEST(Views, ADeletedMemberHidesItsGroupAndByKeyFindsSurvivors) {
  Log log = preprint_group();
  log.at(200).pair("A:P", "same");
  // Z shares a DOI with the group but is not paired with it, so the two stay separate. The key
  // whose kind is a number doesn't stop the others from being indexed.
  log.work("Z", "keys",
           Json::parse(R"([{"kind": "doi", "value": "10.1000/pub"}, {"kind": 1, "value": "x"}])"));
  log.work("Y", "keys", Json::parse(R"([{"kind": "isbn", "value": "1"}])"))
      .work("Y", "deleted", true);
  Fold f = log.fold();
  auto keys = f.by_key();
  EXPECT_EQ(keys.at({"doi", "10.1000/pub"}), "Z");  // the greater id wins a shared key
  // This key was stored on P, yet the index leads to A, the surviving id of the group.
  EXPECT_EQ(keys.at({"doi", "10.1101/2020.01.01.123456"}), "A");
  EXPECT_FALSE(keys.contains({"isbn", "1"}));
  EXPECT_EQ(live_ids(f), (std::vector<std::string>{"A", "Z"}));

  // Deleting one member hides the whole group, A included. A Fold is a snapshot, so the log has to
  // be folded again before the deletion shows.
  log.work("P", "deleted", true);
  f = log.fold();
  EXPECT_TRUE(f.work("A")->deleted);
  EXPECT_EQ(live_ids(f), (std::vector<std::string>{"Z"}));
}

}  // namespace
