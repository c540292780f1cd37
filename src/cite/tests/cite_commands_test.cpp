// The nine citation commands through the command table, on a library of the
// test's own: their replies byte for byte (key order included), their
// refusals, and what they leave in the library.
#include <filesystem>

#include "../../commands/tests/test_support.h"
#include "orvel_cite/document.h"

namespace ruvivudod::testing {
namespace {

// One fixed stamp for each carried work, so a test can tell a copy kept from the document by its
// unchanged stamp.
constexpr const char* kStamp = "2024-05-01T10:00:00.000Z-0000-0123456789ab";

// A citations part carrying the works given as (id, csl JSON).
std::string part_of(const std::vector<std::pair<std::string, std::string>>& works) {
  // The part is put together as plain text: ids and CSL are pasted in without escaping, so callers
  // must pass text that is already valid inside JSON.
  std::string out =
      R"j({"format":"vazovoduzed/citations","version":"1.0.0","schema":1,"resolved":{"library":"X","at":"t"},"works":[)j";
  for (std::size_t i = 0; i < works.size(); ++i) {
    if (i) out += ",";
    out += R"j({"id":")j" + works[i].first + R"j(","hlc":")j" + kStamp + R"j(","csl":)j" +
           works[i].second + "}";
  }
  return out + "]}";
}

// The only one of the two with a DOI, which the matching test relies on to recognise this work
// under a different id.
const std::pair<std::string, std::string> kSmith = {
    "W1",
    R"j({"type":"article-journal","title":"On testing","author":[{"family":"Smith","given":"Ann"}],"issued":{"date-parts":[[2020]]},"container-title":"Journal of Tests","DOI":"10.1/smith"})j"};
// The family name is in lower case on purpose for the list order: compared by bytes, "Smith" would
// come before "jones".
const std::pair<std::string, std::string> kJones = {
    "W2",
    R"j({"type":"book","title":"Later work","author":[{"family":"jones","given":"Bo"}],"issued":{"date-parts":[[2018]]},"publisher":"Press"})j"};

class CiteCommands : public CommandTest {
 protected:
  // Puts W1 and W2 into the library under those ids.
  void fill() {
    // Adding from a document keeps the given ids, so the tests can name W1 and W2 in their
    // expected replies.
    auto r = call("cite_add_from_document",
                  {{"part", part_of({kSmith, kJones})}, {"ids", {"W1", "W2"}}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.json, R"j({"added":2,"restored":0,"refused":[]})j");
  }
  // Whether this folder exists shows if a command has opened the library, so several tests check
  // that it is absent.
  fs::path library_folder() { return root / "data" / "dorarador" / "Default.ovct"; }
};

TEST_F(CiteCommands, AnEmptyLibraryListsNothingAndTheStylesNeedNone) {
  auto styles = call("cite_styles");
  ASSERT_TRUE(styles.ok);
  EXPECT_TRUE(styles.inline_answer);
  EXPECT_EQ(styles.json.rfind(R"j([{"id":"apa","name":"APA 7th edition"},)j", 0), 0u);
  EXPECT_NE(
      styles.json.find(
          R"j({"id":"taylor-and-francis-chicago-author-date","name":"Taylor & Francis Chicago (author-date)"})j"),
      std::string::npos);
  // Must come before the cite_library call below, which opens the library.
  EXPECT_FALSE(fs::exists(library_folder()));

  auto info = call("cite_library");
  ASSERT_TRUE(info.ok) << info.error;
  // Checks the first key by position, because looking values up by name would pass in any key
  // order.
  EXPECT_EQ(info.value.begin().key(), "path");
  EXPECT_EQ(info.value["path"], library_folder().string());
  EXPECT_EQ(info.value["works"], 0);
  EXPECT_EQ(call("cite_list").json, "[]");
}

TEST_F(CiteCommands, ListsRendersAndBuildsTheBibliography) {
  fill();
  EXPECT_EQ(call("cite_library").value["works"], 2);
  // Expects jones before Smith, which holds only if the author comparison ignores case.
  EXPECT_EQ(
      call("cite_list").json,
      R"j([{"id":"W2","title":"Later work","author":"jones","year":"2018","inline":"(jones, 2018)"},)j"
      R"j({"id":"W1","title":"On testing","author":"Smith","year":"2020","inline":"(Smith, 2020)"}])j");

  // Four groups for four cases: a single work, an empty group, two works of which one has a
  // locator, and an id held nowhere.
  auto r = call(
      "cite_render",
      {{"groups",
        {{"W1"}, nlohmann::json::array(), {{{"id", "W2"}, {"locator", "12"}}, "W1"}, {"nowhere"}}},
       {"style", "apa"}});
  ASSERT_TRUE(r.ok) << r.error;
  // The empty group and the unknown id both give null, but only the unknown id is listed as
  // missing. Cutting the text before "bibliography" leaves a part short enough to compare byte for
  // byte.
  EXPECT_EQ(
      r.json.substr(0, r.json.find("\"bibliography\"")),
      R"j({"noteStyle":false,"citations":["(Smith, 2020)",null,"(jones, 2018, p. 12; Smith, 2020)",null],)j"
      R"j("citationsHtml":["(Smith, 2020)",null,"(jones, 2018, p. 12; Smith, 2020)",null],"missing":["nowhere"],)j");
  // W1 is cited in two groups but has one entry. It comes second because this style orders entries
  // by author, not by first citation.
  ASSERT_EQ(r.value["bibliography"].size(), 2u);
  EXPECT_EQ(r.value["bibliography"][1]["id"], "W1");
  EXPECT_EQ(r.value["bibliography"][1]["text"],
            "Smith, A. (2020). On testing. Journal of Tests. https://doi.org/10.1/smith");

  // A numbered style counts by first appearance, so W2, cited first, becomes [1] although W1 was
  // passed first to the library.
  auto ieee = call("cite_render", {{"groups", {{"W2"}, {"W1"}}}, {"style", "ieee"}});
  ASSERT_TRUE(ieee.ok) << ieee.error;
  EXPECT_EQ(ieee.value["citations"], nlohmann::json::parse(R"j(["[1]","[2]"])j"));

  // An id must be text; the number 5 fits no accepted form of a citation, so the whole request is
  // refused.
  EXPECT_EQ(call("cite_render", {{"groups", {{{{"id", 5}}}}}, {"style", "apa"}}).error,
            "data did not match any variant of untagged enum Cited");
  // Style ids are matched exactly, so "APA" is not taken for "apa".
  EXPECT_EQ(call("cite_render", {{"groups", {{"W1"}}}, {"style", "APA"}}).error,
            "No citation style \"APA\"");

  auto bib = call("cite_bibliography", {{"ids", {"W1", "W2"}}, {"style", "vancouver"}});
  ASSERT_TRUE(bib.ok) << bib.error;
  // Here W1 was asked for first and is numbered 1, so the entries follow the order of the ids.
  EXPECT_EQ(bib.value["entries"][0].get<std::string>().rfind("1. Smith A. On testing.", 0), 0u);
  EXPECT_EQ(call("cite_bibliography", {{"ids", nlohmann::json::array()}, {"style", "apa"}}).error,
            "This document has no citations.");
  EXPECT_EQ(call("cite_bibliography", {{"ids", {"W9"}}, {"style", "apa"}}).error,
            "The local library has no reference W9.");
}

TEST_F(CiteCommands, EmbedCarriesLibraryWorksAndKeepsWhatOnlyTheDocumentHas) {
  // Nothing cited: null, and no library is made for it.
  EXPECT_EQ(call("cite_embed", {{"ids", {"", ""}}, {"existing", part_of({kSmith})}}).json, "null");
  EXPECT_FALSE(fs::exists(library_folder()));
  fill();

  const std::string doc_only = part_of({{"D1", R"j({"title":"Only here"})j"}});
  // Covers a library work, a work only the document has, a repeat and an id found in neither; two
  // works are expected back, in the order first asked for.
  auto r = call("cite_embed", {{"ids", {"W1", "D1", "W1", "nowhere"}}, {"existing", doc_only}});
  ASSERT_TRUE(r.ok) << r.error;
  // The reply is a JSON string that contains the part, so its text is taken out before it is
  // parsed as a part.
  ASSERT_TRUE(r.value.is_string());
  const std::string text = r.value.get<std::string>();
  EXPECT_EQ(text.back(), '\n');
  auto part = orvel_cite::Citations::parse(text);
  ASSERT_TRUE(part) << part.error().text;
  ASSERT_EQ(part->works.size(), 2u);
  EXPECT_EQ(part->works[0].id, "W1");
  EXPECT_EQ(part->works[0].csl.at("title"), "On testing");
  EXPECT_EQ(part->works[1].id, "D1");
  EXPECT_EQ(part->works[1].hlc.text(), kStamp);  // unchanged from the document
  // The library's id is recorded in the part, but no name for it.
  EXPECT_FALSE(part->resolved.name);

  // When no work can be written the existing part comes back as given.
  auto same = call("cite_embed", {{"ids", {"nowhere"}}, {"existing", "not a part"}});
  // The existing text is not a readable part, yet it must come back unchanged and not be lost or
  // replaced by null.
  EXPECT_EQ(same.value, "not a part");
  EXPECT_EQ(call("cite_embed", {{"ids", {"nowhere"}}}).json, "null");
}

TEST_F(CiteCommands, DocumentWorksStandAgainstTheLibraryAndCanBeAdded) {
  fill();
  // One work for each case: an id the library holds, another id with the same DOI in a different
  // spelling, a work the library lacks, and an id containing a space.
  const std::string part =
      part_of({kSmith,
               {"OTHER", R"j({"title":"Copy","DOI":"https://doi.org/10.1/SMITH"})j"},
               {"NEW", R"j({"title":"New","author":[{"family":"New"}]})j"},
               {"bad id", R"j({"title":"x"})j"}});
  auto works = call("cite_document_works", {{"part", part}});
  ASSERT_TRUE(works.ok) << works.error;
  EXPECT_EQ(
      works.json,
      R"j([{"id":"W1","title":"On testing","author":"Smith","year":"2020","inline":"(Smith, 2020)","standing":"library"},)j"
      R"j({"id":"OTHER","title":"Copy","author":"","year":"","inline":"(no author, no date)","standing":"same","libraryId":"W1","libraryInline":"(Smith, 2020)"},)j"
      R"j({"id":"NEW","title":"New","author":"New","year":"","inline":"(New, no date)","standing":"missing"},)j"
      R"j({"id":"bad id","title":"x","author":"","year":"","inline":"(no author, no date)","standing":"missing"}])j");

  // Only NEW is added. "bad id" is refused with a reason, W1 is already held and counts nowhere,
  // and "absent" is not in the part, so it is not reported either.
  auto added =
      call("cite_add_from_document", {{"part", part}, {"ids", {"NEW", "bad id", "W1", "absent"}}});
  EXPECT_EQ(
      added.json,
      R"j({"added":1,"restored":0,"refused":["bad id: its id cannot be a library id, so the document's citations could not point at it"]})j");
  // An empty choice adds nothing; it does not mean every work in the part.
  EXPECT_EQ(call("cite_add_from_document", {{"part", part}, {"ids", nlohmann::json::array()}}).json,
            R"j({"added":0,"restored":0,"refused":[]})j");
  // Missing fields are reported before the format name is judged, so this part fails on a field.
  // The next one has all its fields and gets as far as the refusal of its format.
  EXPECT_EQ(call("cite_document_works", {{"part", R"j({"format":"other"})j"}})
                .error.rfind("missing field", 0),
            0u);
  EXPECT_EQ(
      call(
          "cite_document_works",
          {{"part",
            R"j({"format":"x","version":"1","schema":1,"resolved":{"library":"","at":""},"works":[]})j"}})
          .error,
      "this part says it is x, which is not a citations part");
}

TEST_F(CiteCommands, ImportsBibtexOnlyFromAFileThePageChose) {
  // The second entry is cut off after its key, yet two works are expected, so an unfinished last
  // entry still counts as one.
  const fs::path bib =
      file("refs.bib", "@article{a, title={T}, author={Doe, Jane}, year={2001}}\n@book{b,\n");
  // This id was not issued for any file, so the command refuses before it reads or opens anything,
  // and the library folder is still absent afterwards.
  auto refused = call("cite_import_bibtex", {{"id", "f00000000000000000000000000000000"}});
  EXPECT_EQ(
      refused.error,
      "Ruze did not open or choose that file in this window, so it will not read or write it. "
      "Open the file again, or use Save as.");
  EXPECT_FALSE(fs::exists(library_folder()));
  auto r = call("cite_import_bibtex", {{"id", permit(bib)}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["added"], 2);
  EXPECT_EQ(r.value.begin().key(), "added");
  // Counts the live works as well, so the reply's number is checked against what was really
  // stored.
  EXPECT_EQ(call("cite_library").value["works"], 2);
}

}  // namespace
}  // namespace ruvivudod::testing
