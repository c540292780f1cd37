// CSL citation JSON in field instructions: which items a field yields, their
// work keys, library ids, locators and CSL maps, and what makes a field
// yield nothing.
#include "docx_cite/csl.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "docx_cite/constants.h"

namespace {

using namespace orvel_docx::docx_cite;
using Json = nlohmann::json;

// A well-formed library id: 26 characters, in upper case. The tests below show that the same id in
// lower case is not accepted.
const std::string kUlid = "01HZX3J6Q6T5W7Y8Z9ABCDEFGH";
// The closing space matters, since the tests append the JSON directly.
const std::string kHead = "ADDIN ZOTERO_ITEM CSL_CITATION ";

// The argument becomes the value of "citationItems" as it is, so callers wrap their elements in
// Json::array; a bare element would make the member an object.
std::string field(const Json& citation_items) {
  return kHead + Json{{"citationItems", citation_items}}.dump();
}

// A field without items and an empty list both come out as an empty vector here. Tests that must
// tell them apart compare with std::nullopt directly.
std::vector<std::string> keys_of(const std::optional<std::vector<Item>>& items) {
  std::vector<std::string> out;
  if (items) {
    for (const Item& i : *items) out.push_back(i.work_key);
  }
  return out;
}

// A library address wins wherever it stands in the list and is the one case that sets library_id.
// Otherwise the first string address is the key, unchanged. Without a usable address the key is
// the DOI, trimmed and in lower case, and after that the title and date: " Über ALLES " issued
// 2001-2 gives "title:über alles|" followed by the date as compact JSON.
TEST(CiteCsl, WorkKeysComeFromLibraryAddressesThenAnyAddressThenIdentity) {
  // Built from the same constant the code matches against, so the cases follow a change of prefix.
  // In the scheme case, substr(4) drops the first four characters and "https" takes their place.
  const std::string library = std::string(kItemPrefix) + kUlid;
  const struct {
    const char* what;
    Json element;
    std::string key;
    std::optional<std::string> library_id;
  } cases[] = {
      {"a foreign address first, a library address second",
       {{"uris", {"http://zotero.org/users/1/items/AB", library}}},
       "dorarador:" + kUlid,
       kUlid},
      {"a library address as the one \"uri\" string",
       {{"uri", library}},
       "dorarador:" + kUlid,
       kUlid},
      {"under the prefix but not a library id: a foreign address",
       {{"uris", {std::string(kItemPrefix) + "../../secrets"}}},
       std::string(kItemPrefix) + "../../secrets",
       std::nullopt},
      {"a library id in lower case is no library id",
       {{"uris", {std::string(kItemPrefix) + "01hzx3j6q6t5w7y8z9abcdefgh"}}},
       std::string(kItemPrefix) + "01hzx3j6q6t5w7y8z9abcdefgh",
       std::nullopt},
      {"the prefix on another scheme is foreign",
       {{"uris", {"https" + library.substr(4)}}},
       "https" + library.substr(4),
       std::nullopt},
      {"\"uris\" comes before \"uri\"",
       {{"uris", {"http://a/1"}}, {"uri", {library}}},
       "http://a/1",
       std::nullopt},
      {"non-string addresses are passed over",
       {{"uris", {1, nullptr, "http://a/2"}}},
       "http://a/2",
       std::nullopt},
      {"a \"uris\" of another type is not replaced by \"uri\"",
       {{"uris", 7}, {"uri", "http://a/3"}, {"itemData", {{"DOI", " 10.1000/AbC "}}}},
       "doi:10.1000/abc",
       std::nullopt},
      {"no addresses: the DOI",
       {{"itemData", {{"DOI", "10.5555/XYZ"}, {"title", "T"}}}},
       "doi:10.5555/xyz",
       std::nullopt},
      {"no addresses and a blank DOI: the title and date",
       {{"itemData",
         {{"DOI", " \t"}, {"title", " Über ALLES "}, {"issued", {{"date-parts", {{2001, 2}}}}}}}},
       "title:über alles|{\"date-parts\":[[2001,2]]}",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = items(field(Json::array({c.element})), "");
    // ASSERT, because front() on a missing or empty result would be undefined.
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().work_key, c.key);
    EXPECT_EQ(found->front().library_id, c.library_id);
  }
}

TEST(CiteCsl, ElementsWithoutAWorkKeyAreDroppedAndAFieldOfNoneHasNoItems) {
  // A title of blanks counts as no title, and there is neither an address nor a DOI to fall back
  // on, so no key can be made.
  const Json keyless = {{"itemData", {{"type", "book"}, {"title", "  "}}}};
  // The title "T" would give a key if it stood alone, but it does not stand in for the address
  // here, and the element is dropped.
  const Json empty_address = {{"uris", {""}}, {"itemData", {{"title", "T"}}}};
  const Json kept = {{"uri", "http://a/1"}};
  // Elements that are not objects are passed over one by one. They do not spoil the field, and the
  // good element among them is kept.
  EXPECT_EQ(keys_of(items(field(Json::array({keyless, 3, "x", nullptr, kept, empty_address})), "")),
            std::vector<std::string>{"http://a/1"});
  // When nothing is left the result is nullopt, not an empty vector, so a result that is present
  // has an item in it.
  EXPECT_EQ(items(field(Json::array({keyless, empty_address, 3})), ""), std::nullopt);
  EXPECT_EQ(items(field(Json::array()), ""), std::nullopt);
}

// Reading starts at the first brace and stops where that value closes, so neither the words before
// it nor the text after it matter. A fault inside the value loses the whole field, even when an
// element before the fault was complete.
TEST(CiteCsl, FieldsWhoseJsonCannotBeReadHaveNoItems) {
  const std::string one = R"({"uri":"http://a/1"})";
  const struct {
    const char* what;
    std::string instruction;
    std::vector<std::string> keys;
  } cases[] = {
      {"text after the value is ignored",
       kHead + R"({"citationItems":[)" + one + R"(]} trailing {"citationItems":[]} ]]]})",
       {"http://a/1"}},
      {"leading text before the first brace is ignored",
       "  ADDIN CSL_CITATION x y " + std::string(R"({"citationItems":[)") + one + "]}",
       {"http://a/1"}},
      {"a repeated member keeps its later value",
       kHead + R"({"citationItems":[],"citationItems":[)" + one + "]}",
       {"http://a/1"}},
      {"no instruction keyword is needed", R"({"citationItems":[)" + one + "]}", {"http://a/1"}},
      {"JSON that does not parse", kHead + R"({"citationItems":[)" + one, {}},
      {"an invalid escape", kHead + R"({"citationItems":[{"uri":"\q"}]})", {}},
      {"citationItems not an array", kHead + R"({"citationItems":{"0":)" + one + "}}", {}},
      {"no citationItems", kHead + R"({"items":[)" + one + "]}", {}},
      {"no brace and no records", kHead + "nothing", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The empty lists in the table stand for "no items", because keys_of turns nullopt into an
    // empty vector.
    EXPECT_EQ(keys_of(items(c.instruction, "")), c.keys);
  }
}

TEST(CiteCsl, NestingIsRefusedBeforeAnyTreeIsBuilt) {
  // The depth must be at least 4. At 3 the member "x" would have no value and the JSON would be
  // invalid, and below 3 the unsigned subtraction would wrap round. A depth of 5 gives "x":[[]].
  const auto nested = [](std::size_t depth) {
    // The root object, the citationItems array and the element are three
    // levels; the rest are arrays in the element's member "x".
    std::string deep = std::string(depth - 3, '[') + std::string(depth - 3, ']');
    return kHead + R"({"citationItems":[{"uri":"http://a/1","x":)" + deep + "}]}";
  };
  // The limit is inclusive: a value exactly kMaxJsonDepth levels deep is read, and one level more
  // refuses the whole field, including an address that stands before the deep part.
  EXPECT_EQ(keys_of(items(nested(kMaxJsonDepth), "")), std::vector<std::string>{"http://a/1"});
  EXPECT_EQ(items(nested(kMaxJsonDepth + 1), ""), std::nullopt);
  EXPECT_EQ(items(nested(10000), ""), std::nullopt);
  // Unclosed nesting ends the same way.
  EXPECT_EQ(items(kHead + R"({"citationItems":)" + std::string(10000, '['), ""), std::nullopt);
}

TEST(CiteCsl, TheCslMapIsItemDataWithoutIdAndWithTrimmedNames) {
  // Trimming covers family, given and literal when they are strings, so the number 3 and the
  // suffix " Jr " stay as they are, as do list entries that are not objects. It removes Unicode
  // spaces too: U+00A0 and U+3000 around "C" go. The names under "reviewed-author" keep their
  // blanks, unlike those in the four other name lists here.
  const Json element = {
      {"uri", "http://a/1"},
      {"itemData",
       {{"id", 109},
        {"type", "article-journal"},
        {"title", " Kept as written "},
        {"author", {{{"family", " Smith "}, {"given", "\tDoug M. "}}, " not a name ", 5}},
        {"editor", {{{"literal", " Org "}, {"family", 3}}}},
        {"translator", {{{"given", " T "}, {"suffix", " Jr "}}}},
        {"container-author", {{{"family", "\u00a0C\u3000"}}}},
        {"reviewed-author", {{{"family", " R "}}}},
        {"ISSN", "0930-7575"}}}};
  const auto found = items(field(Json::array({element})), "");
  ASSERT_TRUE(found);
  const Json expected = {
      {"type", "article-journal"},
      {"title", " Kept as written "},
      {"author", {{{"family", "Smith"}, {"given", "Doug M."}}, " not a name ", 5}},
      {"editor", {{{"literal", "Org"}, {"family", 3}}}},
      {"translator", {{{"given", "T"}, {"suffix", " Jr "}}}},
      {"container-author", {{{"family", "C"}}}},
      {"reviewed-author", {{{"family", " R "}}}},
      {"ISSN", "0930-7575"}};
  // Compared as JSON objects, so the order of members plays no part.
  EXPECT_EQ(Json(found->front().csl), expected);

  // itemData that is no object gives an empty map; the item stays.
  const auto bare = items(field(Json::array({Json{{"uri", "http://a/2"}, {"itemData", "x"}}})), "");
  // The address alone gives the key, so an item can exist without any CSL data, and users of the
  // map must expect it to be empty.
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->front().csl.empty());
}

// Strings are trimmed and numbers are written out as text, so 12 gives "12" and 2.5 gives "2.5". A
// blank, boolean or array locator gives no locator at all, whatever its label. A label that is
// missing, empty or a boolean becomes "page", while the number 7 becomes "7".
TEST(CiteCsl, LocatorsAreTextWithPageForAMissingLabel) {
  const struct {
    Json locator;
    Json label;
    std::optional<Locator> expected;
  } cases[] = {
      {12, nullptr, Locator{"12", "page"}}, {" 12-14 ", " chapter ", Locator{"12-14", "chapter"}},
      {"3", "", Locator{"3", "page"}},      {"3", 7, Locator{"3", "7"}},
      {"3", true, Locator{"3", "page"}},    {2.5, nullptr, Locator{"2.5", "page"}},
      {" \t", "page", std::nullopt},        {"", "page", std::nullopt},
      {true, nullptr, std::nullopt},        {Json::array({1}), nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locator.dump() + " " + c.label.dump());
    Json element = {{"uri", "http://a/1"}, {"locator", c.locator}};
    // A null in the table means that the member is left out of the element, not that it is written
    // as null.
    if (!c.label.is_null()) element["label"] = c.label;
    const auto found = items(field(Json::array({element})), "");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->front().locator, c.expected);
  }
  const auto none = items(field(Json::array({Json{{"uri", "http://a/1"}}})), "");
  EXPECT_EQ(none->front().locator, std::nullopt);
}

TEST(CiteCsl, IdentityKeysFoldDoiAndTitle) {
  // The DOI folds ASCII letters only, so "Ä" stays, while the title gets full Unicode lower case,
  // where one letter can become two code points. A DOI that is not a string is passed over for the
  // title. The date follows the bar as JSON with sorted members, so "date-parts" comes before
  // "literal" although it was written second; without a date nothing follows the bar. A blank
  // title gives an empty key even when there is a date.
  const struct {
    Json csl;
    std::string key;
  } cases[] = {
      {{{"DOI", " 10.1000/ÄbC "}}, "doi:10.1000/Äbc"},  // only ASCII letters fold
      {{{"DOI", 10}, {"title", "T"}}, "title:t|"},
      {{{"title", "ΣΟΦΟΣ"}}, "title:σοφο\u03c2|"},  // full mapping, final sigma
      {{{"title", "İ"}}, "title:i\u0307|"},
      {{{"title", "A"},
        {"issued", {{"literal", "x"}, {"date-parts", Json::array({Json::array({"2013", 12})})}}}},
       "title:a|{\"date-parts\":[[\"2013\",12]],\"literal\":\"x\"}"},
      {{{"title", "A"}, {"issued", "2013"}}, "title:a|\"2013\""},
      {{{"title", "\u2003"}, {"issued", "2013"}}, ""},
      {{{"title", 5}}, ""},
      {Json::object(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csl.dump());
    // Called directly on a CSL map, without a field around it, so an empty key can be seen here;
    // through items() such an element is dropped.
    EXPECT_EQ(identity_key(c.csl.get<orvel_cite::Object>()), c.key);
  }
}

TEST(CiteCsl, EndNoteInstructionsAreNeverReadAsJson) {
  // A brace in an EndNote citation's instruction (or data field) does not
  // make it CSL JSON: the records are looked for instead.
  const std::string json = R"({"citationItems":[{"uri":"http://a/1"}]})";
  EXPECT_EQ(items("ADDIN EN.CITE " + json, ""), std::nullopt);
  EXPECT_EQ(items("ADDIN EN.CITE.DATA " + json, ""), std::nullopt);
  const std::string record =
      "<EndNote><Cite><record><titles><title>A {braced} title</title></titles></record>"
      "</Cite></EndNote>";
  // Records and valid CSL JSON stand in one instruction. The title checked below comes from the
  // record, so the braces in it did not start a JSON read.
  const auto found = items("ADDIN EN.CITE " + record + " " + json, "");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->front().csl.at("title"), "A {braced} title");
}

}  // namespace
