// One id per cited work within a document, the works recorded with their
// data, and the citations part written from them.
#include "docx_cite/works.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "docx_cite/constants.h"
#include "docx_cite/csl.h"
#include "orvel_cite/document.h"

namespace {

using namespace orvel_docx::docx_cite;
using Json = nlohmann::json;

// The same second as the text 2023-11-14T22:13:20Z that the part tests pass, plus 123
// milliseconds, so no test here reads the clock itself.
constexpr std::uint64_t kMillis = 1700000000123;

// The items of one citation field with these elements.
std::vector<Item> field(const Json& elements) {
  const std::string instruction =
      "ADDIN ZOTERO_ITEM CSL_CITATION " + Json{{"citationItems", elements}}.dump();
  auto found = items(instruction, "");
  // A field without items is turned into an empty list, so a test that builds a wrong field fails
  // on its id counts and not on an empty optional.
  return found ? std::move(*found) : std::vector<Item>{};
}

Json with_data(const Json& data, const Json& address = nullptr) {
  Json element = {{"itemData", data}};
  if (!address.is_null()) element["uris"] = Json::array({address});
  return element;
}

// Checks the form only: 26 characters of an alphabet without I, L, O and U.
bool is_ulid(const std::string& id) {
  return id.size() == 26 &&
         id.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ") == std::string::npos;
}

TEST(CiteWorks, OneIdPerWorkKeyAndTheFirstDataWins) {
  Works works;
  // 10.1/AB and 10.1/ab are one work, since the letter case of a DOI does not count, so three
  // elements give two ids. The repeated one adds neither a second id nor its title.
  const auto first = works.cite(
      field(Json::array({with_data({{"DOI", "10.1/AB"}, {"title", "First"}}),
                         with_data({{"title", "Other"}}, "http://a/1"),
                         with_data({{"DOI", "10.1/ab"}, {"title", "Same work again"}})})),
      kMillis);
  ASSERT_EQ(first.size(), 2u);  // the DOI's work once, in citation order
  EXPECT_TRUE(is_ulid(first[0]) && is_ulid(first[1]));
  EXPECT_NE(first[0], first[1]);
  const auto second =
      works.cite(field(Json::array({with_data({{"title", "Changed"}}, "http://a/1"),
                                    with_data({{"DOI", " 10.1/aB "}, {"title", "Third"}})})),
                 kMillis);
  // Ids follow the order of this citation, the address first, while works() below keeps the order
  // in which the document first cited them. The DOI matches despite its blanks and its capital.
  EXPECT_EQ(second, (std::vector<std::string>{first[1], first[0]}));
  ASSERT_EQ(works.works().size(), 2u);
  EXPECT_EQ(works.works()[0].first, first[0]);
  EXPECT_EQ(works.works()[0].second.at("title"), "First");
  EXPECT_EQ(works.works()[1].second.at("title"), "Other");
  EXPECT_EQ(works.ids().size(), 2u);
}

TEST(CiteWorks, LibraryAddressesKeepTheirIds) {
  const std::string id = "01HZX3J6Q6T5W7Y8Z9ABCDEFGH";
  Works works;
  // What follows the prefix is used as the id only if it has an id's form; "not-an-id" does not,
  // so that work gets a new one.
  const auto ids = works.cite(
      field(Json::array({with_data({{"title", "A"}}, std::string(kItemPrefix) + id),
                         with_data({{"title", "B"}}, std::string(kItemPrefix) + "not-an-id")})),
      kMillis);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], id);
  EXPECT_TRUE(is_ulid(ids[1]));  // a foreign address gets a fresh id
  EXPECT_NE(ids[1], "not-an-id");
  EXPECT_EQ(works.ids().at("dorarador:" + id), id);
}

TEST(CiteWorks, AWorkFirstCitedWithoutDataTakesTheFirstDataLater) {
  Works works;
  const auto a = works.cite(field(Json::array({with_data(Json::object(), "http://a/1")})), kMillis);
  const auto b =
      works.cite(field(Json::array({with_data({{"title", "B"}}, "http://a/2")})), kMillis);
  // A has an id already, but without data it is left out of works() until some arrives.
  EXPECT_EQ(works.works().size(), 1u);  // A waits for its data
  const auto again =
      works.cite(field(Json::array({with_data({{"title", "A"}}, "http://a/1")})), kMillis);
  // A's data is filled by now, so this later title must not replace it.
  works.cite(field(Json::array({with_data({{"title", "A changed"}}, "http://a/1")})), kMillis);
  EXPECT_EQ(again, a);
  // Filled where the document first cited it, before B.
  ASSERT_EQ(works.works().size(), 2u);
  EXPECT_EQ(works.works()[0].first, a[0]);
  EXPECT_EQ(works.works()[0].second.at("title"), "A");
  EXPECT_EQ(works.works()[1].first, b[0]);
}

TEST(CiteWorks, NoPartWithoutRecordedWorks) {
  Works works;
  EXPECT_EQ(works.part(kMillis, "2023-11-14T22:13:20Z"), std::nullopt);
  EXPECT_TRUE(works.cite({}, kMillis).empty());
  works.cite(field(Json::array({with_data(Json::object(), "http://a/1")})), kMillis);
  // The work has an id but no data, so there is still nothing to write.
  EXPECT_EQ(works.part(kMillis, "2023-11-14T22:13:20Z"), std::nullopt);
}

TEST(CiteWorks, ThePartMatchesItsReviewedGolden) {
  const std::string prefix(kItemPrefix);
  Works works;
  // Both works carry library ids, since freshly made ones could differ between runs and the bytes
  // are compared exactly. The quote, backslash, tab and en dash exercise the escaping, and the
  // year is a string beside a numeric month.
  works.cite(field(Json::array(
                 {with_data({{"type", "article-journal"},
                             {"title", "A comparison of full-field and anomaly initialization"},
                             {"DOI", "10.1007/s00382-013-1683-2"},
                             {"author", {{{"family", "Smith"}, {"given", "Doug M."}}}},
                             {"issued", {{"date-parts", Json::array({Json::array({"2013", 12})})}}},
                             {"page", "3325–3338"}},
                            prefix + "01HZX3J6Q6T5W7Y8Z9ABCDEFGH"),
                  with_data({{"type", "book"},
                             {"title", "Quotes \" and \\ and\ttabs"},
                             {"ISBN", "978-3-16-148410-0"}},
                            prefix + "01HZX3J6Q6T5W7Y8Z9ABCDEFGJ")})),
             kMillis);
  const auto part = works.part(kMillis, "2023-11-14T22:13:20Z");
  ASSERT_TRUE(part);
  EXPECT_TRUE(part->ends_with("}\n") && !part->ends_with("\n\n"));
  // What the writer and the citation commands will read back.
  const auto parsed = orvel_cite::Citations::parse(*part);
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->works.size(), 2u);
  EXPECT_EQ(parsed->resolved.name, "Word document");

  const std::filesystem::path golden =
      std::filesystem::path(ORVEL_SOURCE_DIR) / "orvel-docx/tests/cite/golden/part.json";
  // When the variable is set, the file is overwritten with the current part before it is read, so
  // the comparison then passes by itself and the change has to be checked by eye. The temporary
  // stream closes at the end of the statement, so the read below sees the full text; binary mode
  // keeps the line ends as they are.
  if (std::getenv("ORVEL_UPDATE_GOLDENS")) std::ofstream(golden, std::ios::binary) << *part;
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << golden;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(*part, expected.str());
}

}  // namespace
