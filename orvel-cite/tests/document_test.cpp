// The citations part: its text byte for byte, every refusal of its reader,
// building it from the fold, and turning carried works back into entries.
#include "orvel_cite/document.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "orvel_cite/fold.h"
#include "orvel_cite/import.h"
#include "orvel_cite/log.h"
#include "temp_home.h"

namespace {

using orvel_cite::Citations;
using orvel_cite::DocumentWork;
using orvel_cite::Json;
using orvel_cite::Key;
using orvel_cite::Provenance;
using orvel_cite::entry::Entity;
using orvel_cite::entry::Entry;
using orvel_cite::hlc::Hlc;

// The text form of a stamp: the time to the millisecond, then the counter, then the twelve-digit
// device id. The letters of the device id must be lower case, as a refusal case below shows.
constexpr const char* kStamp = "2024-05-01T10:00:00.000Z-0000-0123456789ab";

// Takes the time first because the tests vary it most, whereas Hlc itself starts with the device.
// With the defaults, two stamps differ just by their time.
Hlc stamp(std::uint64_t millis, std::uint16_t counter = 0, std::string device = "0123456789ab") {
  return Hlc{std::move(device), millis, counter};
}

TEST(CitationsPart, WritesTheGoldenTextAndReadsItBack) {
  Citations part;
  part.resolved = Provenance{"LIB1", std::nullopt, "2024-05-01T10:00:00Z"};
  DocumentWork w;
  w.id = "W1";
  w.hlc = *Hlc::parse(kStamp);
  w.keys = {Key{"doi", "10.1/x", 2}};
  // The members are given out of order on purpose: the golden text sorts them by name with
  // capitals first, so DOI comes before author and title comes last. The title also covers
  // escaping: the quote and the control character are escaped, the slash and é are written as they
  // are.
  w.csl =
      Json::parse(
          R"({"title":"A \"quoted\"/slash é\u0001","DOI":"10.1/X","author":[{"family":"B","given":"A"}],"issued":{"date-parts":[[2020]]}})")
          .get<orvel_cite::Object>();
  part.works.push_back(w);
  DocumentWork bare;
  bare.id = "W2";
  bare.hlc = w.hlc;
  part.works.push_back(bare);

  // An absent resolved name leaves no member behind, not even a null. Empty keys and csl are still
  // written, as W2 shows with [] and {}.
  const std::string golden = R"({
  "format": "vazovoduzed/citations",
  "version": "1.0.0",
  "schema": 1,
  "resolved": {
    "library": "LIB1",
    "at": "2024-05-01T10:00:00Z"
  },
  "works": [
    {
      "id": "W1",
      "hlc": "2024-05-01T10:00:00.000Z-0000-0123456789ab",
      "keys": [
        {
          "kind": "doi",
          "value": "10.1/x",
          "keying": 2
        }
      ],
      "csl": {
        "DOI": "10.1/X",
        "author": [
          {
            "family": "B",
            "given": "A"
          }
        ],
        "issued": {
          "date-parts": [
            [
              2020
            ]
          ]
        },
        "title": "A \"quoted\"/slash é\u0001"
      }
    },
    {
      "id": "W2",
      "hlc": "2024-05-01T10:00:00.000Z-0000-0123456789ab",
      "keys": [],
      "csl": {}
    }
  ]
})";
  EXPECT_EQ(part.pretty(), golden);

  // White space after the closing brace is accepted, unlike a second value, which the refusal
  // cases cover.
  auto back = Citations::parse(golden + "\n");
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_FALSE(back->resolved.name);
  ASSERT_EQ(back->works.size(), 2u);
  EXPECT_EQ(back->works[0].keys, w.keys);
  EXPECT_EQ(back->works[0].csl, w.csl);
  EXPECT_EQ(back->pretty(), golden);

  // Once set, the name is written between library and at, so its place is fixed and doesn't depend
  // on sorting.
  part.resolved.name = "Word document";
  EXPECT_NE(
      part.pretty().find("\"library\": \"LIB1\",\n    \"name\": \"Word document\",\n    \"at\""),
      std::string::npos);
}

TEST(CitationsPart, ReadsTheArrayFormDefaultsAndIgnoresUnknownMembers) {
  // The same part written by position: format, version, schema, resolved, works. Nested structs
  // are arrays too, so a null has to hold the place of the missing library name.
  const std::string array_form =
      std::string(R"(["vazovoduzed/citations","2.0",7,["L",null,"t"],[["W",")") + kStamp +
      R"(",[["isbn","978"]],{"b":1,"a":2,"a":3}]]])";
  auto part = Citations::parse(array_form);
  ASSERT_TRUE(part) << part.error().text;
  EXPECT_EQ(part->version, "2.0");
  EXPECT_EQ(part->schema, 7u);
  ASSERT_EQ(part->works.size(), 1u);
  // The key was given as two elements, a kind and a value, and its keying defaults to 0.
  EXPECT_EQ(part->works[0].keys, (std::vector<Key>{{"isbn", "978", 0}}));
  EXPECT_EQ(part->works[0].csl.at("a"), 3);  // a repeated csl member keeps its later value

  // Unknown members appear at the top level and inside a work. The work also has no keys member,
  // which reads as an empty list, and a null name reads the same as an absent one.
  const std::string object_form =
      std::string(
          R"({"extra":{"x":[1]},"format":"vazovoduzed/citations","version":"1","schema":1,"resolved":{"library":"L","name":null,"at":"t"},"works":[{"id":"W","hlc":")") +
      kStamp + R"(","csl":{},"zz":1}]})";
  auto read = Citations::parse(object_form);
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_FALSE(read->resolved.name);
  EXPECT_TRUE(read->works[0].keys.empty());
  // Unknown members are dropped on reading, so a part that is read and written again loses them.
  EXPECT_EQ(read->pretty().find("zz"), std::string::npos);
}

TEST(CitationsPart, RefusesEachFaultWithItsSentence) {
  const std::string work = std::string(R"({"id":"W","hlc":")") + kStamp + R"(","csl":{}})";
  // Builds an object-form part around the given works text. Everything but the works and the
  // format is valid, so a case fails for the one reason it is about.
  auto part = [&](const std::string& works, const std::string& format = "vazovoduzed/citations") {
    return R"({"format":")" + format +
           R"(","version":"1","schema":1,"resolved":{"library":"L","at":"t"},"works":)" + works +
           "}";
  };
  // Some of these cases have an accepted neighbour. A repeated member of the part or of a work is
  // refused, while a repeated csl member keeps its later value. Null keys are refused, while
  // absent keys are read as none.
  const struct {
    std::string text;
    std::string starts;
  } cases[] = {
      {part("[" + work + "]", "vazovoduzed/citation"),
       "this part says it is vazovoduzed/citation, which is not a citations part"},
      {part("[" + work + "]", "Vazovoduzed/citations"),
       "this part says it is Vazovoduzed/citations, which is not a citations part"},
      // A value with a line break is quoted, so the refusal stays one line.
      {part("[" + work + "]", "a\\nb"),
       "this part says it is \"a\\nb\", which is not a citations part"},
      {R"(["vazovoduzed/citations","1",1,["L",null,"t"]])",
       "invalid length 4, expected struct Citations with 5 elements"},
      {part(R"([["W"]])"), "invalid length 1, expected struct DocumentWork with 4 elements"},
      {part(R"([{"id":"W","hlc":"2024-05-01T10:00:00.000Z-0000-0123456789AB","csl":{}}])"),
       "not a clock stamp: 2024-05-01T10:00:00.000Z-0000-0123456789AB"},
      {part(R"([{"id":"W","csl":{}}])"), "missing field `hlc`"},
      {part(R"([{"id":"W","id":"V","hlc":")" + std::string(kStamp) + R"(","csl":{}}])"),
       "duplicate field `id`"},
      {R"({"format":"vazovoduzed/citations","format":"x","version":"1","schema":1,"resolved":{"library":"L","at":"t"},"works":[]})",
       "duplicate field `format`"},
      {part(R"([{"id":"W","hlc":")" + std::string(kStamp) + R"(","keys":null,"csl":{}}])"),
       "invalid type: null, expected a sequence"},
      {part(R"([{"id":"W","hlc":")" + std::string(kStamp) +
            R"(","keys":[{"kind":"k"}],"csl":{}}])"),
       "missing field `value`"},
      {R"({"format":"vazovoduzed/citations","version":"1","schema":-1,"resolved":{"library":"L","at":"t"},"works":[]})",
       "invalid value: integer `-1`"},
      {part("5"), "invalid type: integer `5`, expected a sequence"},
      {part("[5]"), "invalid type: integer `5`, expected struct DocumentWork"},
      {"\"text\"", "invalid type: string \"text\", expected struct Citations"},
      {part("[]") + " {}", ""},  // a second value after the part
      {std::string(200, '[') + std::string(200, ']'), ""},
  };
  for (const auto& c : cases) {
    auto read = Citations::parse(c.text);
    ASSERT_FALSE(read) << c.text;
    // rfind from position 0 tests for a prefix, so whatever the parser adds after the sentence is
    // not compared. An empty prefix matches any text; for those two cases it is enough that the
    // part is refused.
    EXPECT_EQ(read.error().text.rfind(c.starts, 0), 0u) << read.error().text;
  }
  // Another version and schema are accepted.
  EXPECT_TRUE(Citations::parse(part("[]")));
}

TEST(CitationsPart, KeyListsAndCarriedVariables) {
  EXPECT_EQ(orvel_cite::compact(Key::serialize_list({})), "[]");
  // This list goes into a log entry as plain JSON with its members sorted: keying, kind, value.
  // The document part writes the same key as kind, value, keying.
  EXPECT_EQ(orvel_cite::compact(Key::serialize_list({{"doi", "10.1000/xyz", 2}})),
            R"([{"keying":2,"kind":"doi","value":"10.1000/xyz"}])");
  // The names are compared with their case: DOI is carried and doi is not, and neither is Title.
  for (const char* carried : {"DOI", "ISBN", "URL", "container-title", "issue", "issued", "id"})
    EXPECT_TRUE(orvel_cite::is_carried_variable(carried)) << carried;
  for (const char* kept : {"doi", "Title", "note", "date-added", "keys", "deleted"})
    EXPECT_FALSE(orvel_cite::is_carried_variable(kept)) << kept;
}

// A fold made from entries written by hand.
class Folded : public ::testing::Test {
 protected:
  // The caller gives the time of every entry, so a test can say exactly which write is the newest.
  // Entries may be added in any order of time.
  void add(std::string id, std::string field, Json value, std::uint64_t millis,
           Entity entity = Entity::Kind::Work) {
    entries.push_back(
        Entry::make(stamp(millis), entity, std::move(id), std::move(field), std::move(value)));
  }
  orvel_cite::fold::Fold fold() { return orvel_cite::fold::fold(entries); }
  std::vector<Entry> entries;
};

// A and B are joined by the pair at 30, so asking for B yields one work under the smaller id A,
// with fields from both. The title is B's, written at 20, over A's from 10.
TEST_F(Folded, EmbedCarriesTheSurvivorItsNewestStampKeysAndCarriedFields) {
  add("A", "title", "Old", 10);
  add("A", "note", "kept home", 11);
  add("A", "doi", "lower", 12);
  add("A", "keys", Key::serialize_list({{"doi", "10.1/a", 2}}), 13);
  add("B", "title", "New", 20);
  add("B", "DOI", "10.1/A", 21);
  add("A:B", "relation", "same", 30, Entity::Kind::Pair);
  add("M1", "work", "B", 40, Entity::Kind::Membership);  // names the group
  add("M2", "work", 7, 50, Entity::Kind::Membership);    // not a string: passed over

  auto f = fold();
  auto part = orvel_cite::document::embed(f, {"B"}, Provenance{"L", std::nullopt, "t"});
  ASSERT_TRUE(part) << part.error().text;
  ASSERT_EQ(part->works.size(), 1u);
  const DocumentWork& w = part->works[0];
  EXPECT_EQ(w.id, "A");  // the surviving id of the merged pair
  // The newest stamp is taken over the whole group and what refers to it: the membership at 40 is
  // later than the pair at 30 and B's last field at 21. M2 has the later stamp 50 but names no
  // work, so it doesn't count.
  EXPECT_EQ(w.hlc, stamp(40));
  // B's DOI adds no key of its own here. The keys come from the stored keys field, which A alone
  // has.
  EXPECT_EQ(w.keys, (std::vector<Key>{{"doi", "10.1/a", 2}}));
  EXPECT_FALSE(w.csl.contains("note"));
  EXPECT_FALSE(w.csl.contains("doi"));
  EXPECT_EQ(w.csl.at("title"), "New");
  EXPECT_EQ(w.csl.at("DOI"), "10.1/A");

  // One unknown id refuses the whole request, even though A could have been embedded, and the
  // message names the id that was not found.
  auto none = orvel_cite::document::embed(f, {"A", "Z"}, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "this library holds no work Z");
  auto empty = orvel_cite::document::embed(f, {}, {});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->works.empty());
}

TEST_F(Folded, UnreadableKeysAreDroppedWithoutError) {
  // Three shapes that are not a key list: a string, an object, and an array whose one element
  // lacks its kind. The work is still embedded with an empty key list.
  for (const Json& keys : {Json("doi"), Json::object(), Json::parse(R"([{"value":"x"}])")}) {
    // The fixture's entries last for the whole test, so they are emptied to leave this round's
    // keys as the sole value folded.
    entries.clear();
    add("A", "title", "T", 1);
    add("A", "keys", keys, 2);
    auto part = orvel_cite::document::embed(fold(), {"A"}, {});
    ASSERT_TRUE(part) << part.error().text;
    EXPECT_TRUE(part->works[0].keys.empty()) << keys.dump();
  }
}

TEST(IntoEntries, RecreatesMembersInNameOrderThenKeysOnFreshTicks) {
  DocumentWork w;
  w.id = "W";
  w.csl = Json::parse(R"({"title":"T","DOI":"10.1/x","purged":true})").get<orvel_cite::Object>();
  w.keys = {{"doi", "10.1/x", 0}};
  // The clock already stands at 1000 and the time passed in is 1000 as well. As the time can't
  // advance, each new stamp must raise the counter, which gives 1, 2 and 3.
  Hlc clock = stamp(1000, 0, "aaaaaaaaaaaa");
  // The work is used up by the call, and the clock is taken by reference and moved on. Three
  // entries come from three csl members and one key list because purged is not replayed.
  auto entries = std::move(w).into_entries(clock, 1000);
  ASSERT_EQ(entries.size(), 3u);
  // The order is by name and not as written in the JSON: capitals sort before small letters, so
  // DOI precedes title. The keys entry follows the csl members.
  EXPECT_EQ(entries[0].field, "DOI");
  EXPECT_EQ(entries[1].field, "title");
  EXPECT_EQ(entries[2].field, "keys");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].hlc.counter, i + 1);
    EXPECT_EQ(entries[i].id, "W");
  }
  // The carried doi key stays once, with its own keying; the computed
  // title-author key follows it.
  const Json& keys = entries[2].value;
  EXPECT_EQ(keys[0], Json::parse(R"({"keying":0,"kind":"doi","value":"10.1/x"})"));
  for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_NE(keys[i]["kind"], "doi");

  DocumentWork empty;
  empty.id = "E";
  // A work with neither csl nor keys yields no entries and must not tick the clock, so a copy is
  // passed in and compared with the clock it was made from.
  Hlc untouched = clock;
  EXPECT_TRUE(std::move(empty).into_entries(untouched, 1000).empty());
  EXPECT_EQ(untouched, clock);
}

TEST(IntoEntries, ReplaysOnlyTheCarriedVariables) {
  DocumentWork w;
  w.id = "W";
  // In a log these names do more than hold data: redirect_to merges works, deleted hides one and
  // purged removes it for good. Replaying them would let a document change the library in those
  // ways, so they must be left out.
  w.csl = Json::parse(R"({"title":"T","redirect_to":"X","deleted":true,"_related":["Y"],
                          "purged":true,"note":"n"})")
              .get<orvel_cite::Object>();
  Hlc clock = stamp(1000, 0, "aaaaaaaaaaaa");
  std::vector<std::string> fields;
  for (const auto& e : std::move(w).into_entries(clock, 1000)) fields.push_back(e.field);
  for (const std::string& f : fields)
    EXPECT_TRUE(orvel_cite::is_carried_variable(f) || f == "keys") << f;
  // The loop above would also pass on an empty list. This makes sure that the title was in fact
  // replayed.
  EXPECT_NE(std::find(fields.begin(), fields.end(), "title"), fields.end());
}

class FromDocument : public ::testing::Test {
 protected:
  // A failed assertion here stops the test body from running, so the tests never work on a library
  // that was not created.
  void SetUp() override {
    auto made = orvel_cite::Library::create(home.root / "lib");
    ASSERT_TRUE(made) << made.error().text;
    library = std::move(*made);
  }
  // Reads the log again from disk on each call. A failed read gives an empty list, which then
  // shows up as a wrong entry count in the test.
  std::vector<Entry> entries() {
    auto read = orvel_cite::log::read_all(library.log_folder());
    return read ? std::move(read->entries) : std::vector<Entry>{};
  }
  // Leaves the stamp and the keys at their defaults, so the title is the one thing a new work
  // brings along.
  static DocumentWork work(std::string id) {
    DocumentWork w;
    w.id = std::move(id);
    w.csl = Json::parse(R"({"title":"Carried"})").get<orvel_cite::Object>();
    return w;
  }
  // Members are destroyed in reverse order, so home has to stay declared before library to outlive
  // the library created under it.
  TempHome home;
  orvel_cite::Library library;
};

TEST_F(FromDocument, AddsRestoresAndRefuses) {
  auto first =
      orvel_cite::import::from_document(library, {work("A"), work("B")}, 5000, std::nullopt);
  ASSERT_TRUE(first) << first.error().text;
  EXPECT_EQ(first->added, (std::vector<std::string>{"A", "B"}));
  // B deleted, then carried again: one "deleted" false entry, no new date.
  ASSERT_TRUE(orvel_cite::log::Writer::open(library.log_folder(), library.device())
                  ->append({Entry::make(stamp(6000, 0, library.device()), Entity::Kind::Work, "B",
                                        "deleted", true)}));
  const std::size_t before = entries().size();
  // One call covers the possible outcomes. A is live and stays as it is, B is deleted and gets
  // restored, and the ids with a colon, with a space or with nothing in them are refused. C is new
  // and listed twice.
  auto second = orvel_cite::import::from_document(
      library, {work("A"), work("B"), work("a:b"), work(""), work("a b"), work("C"), work("C")},
      7000, std::nullopt);
  ASSERT_TRUE(second) << second.error().text;
  EXPECT_EQ(second->restored, (std::vector<std::string>{"B"}));
  // The second C is not recognised as already added by the same call, so it is reported and
  // written twice.
  EXPECT_EQ(second->added, (std::vector<std::string>{"C", "C"}));
  ASSERT_EQ(second->refused.size(), 3u);
  for (const auto& [id, why] : second->refused) EXPECT_EQ(why, orvel_cite::import::kNotALibraryId);
  const auto after = entries();
  // deleted=false for B, then title and date-added twice for C.
  ASSERT_EQ(after.size(), before + 5);
  // Entries come back in the order they were appended, so the first new one sits at the old size.
  // It belongs to B, which comes before C in the list. B's title is not written again, which the
  // count of five confirms.
  EXPECT_EQ(after[before].field, "deleted");
  EXPECT_EQ(after[before].value, false);
  EXPECT_EQ(after.back().field, "date-added");
  auto state = library.state();
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->work("B")->deleted);

  // Nothing to do: no append at all.
  const auto size =
      std::filesystem::file_size(library.log_folder() / (library.device() + ".jsonl"));
  // A is live, so this import has nothing to write. Comparing the size of the device's log file
  // would catch even an empty line being appended.
  auto third = orvel_cite::import::from_document(library, {work("A")}, 8000, std::nullopt);
  ASSERT_TRUE(third);
  EXPECT_EQ(std::filesystem::file_size(library.log_folder() / (library.device() + ".jsonl")), size);
}

}  // namespace
