// EndNote records: each Cite with a title becomes an item with a CSL map
// and a work key; names, types, years, numbers and addresses as EndNote
// writes them; and records that attack the reader.
#include "docx_cite/records.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "docx_cite/csl.h"
#include "orvel_base/base64.h"

namespace {

using namespace orvel_docx::docx_cite;
using Json = nlohmann::json;

// One Cite around `record` (the record's inner XML) and `outside` (more of
// the Cite, such as its Year).
std::string cite(const std::string& record, const std::string& outside = "") {
  // `outside` goes in front of the record, so a Cite's Year is read before the record's own year;
  // the full record below expects its 2013 to win over 1999 all the same.
  return "<Cite>" + outside + "<record>" + record + "</record></Cite>";
}

std::string endnote(const std::string& cites) { return "<EndNote>" + cites + "</EndNote>"; }

const std::string kTitle = "<titles><title>T</title></titles>";

// The CSL map of the one item `record` makes.
Json csl_of(const std::string& record, const std::string& outside = "") {
  const auto found = endnote_items(endnote(cite(record, outside)));
  // ASSERT macros need a function that returns void, so a wrong count is recorded with ADD_FAILURE
  // and a null Json returned. The recorded failure matters: contains() is false on null, so a test
  // for an absent key would otherwise pass with no item made.
  if (found.size() != 1) {
    ADD_FAILURE() << found.size() << " items from " << record;
    return nullptr;
  }
  return Json(found.front().csl);
}

TEST(CiteRecords, AFullRecordBecomesCslJson) {
  // Several elements compete or need cleaning. The title is joined from three style runs,
  // secondary-title wins over the periodical's full-title, the first url that is not blank is
  // taken, and the doubled resolver prefix is cut from the DOI while its capital S stays. The
  // ampersand is decoded in the publisher but kept escaped in db-id, which goes into the work key.
  const std::string record =
      "<database name=\"My.enl\">My.enl</database>"
      "<rec-number>17</rec-number>"
      "<foreign-keys><key app=\"EN\" db-id=\"a&amp;b\">17</key></foreign-keys>"
      "<ref-type name=\"Journal Article\">17</ref-type>"
      "<contributors><authors>"
      "<author><style face=\"normal\" font=\"default\" size=\"100%\">Smith, Doug "
      "M.</style></author>"
      "<author>World Health Organization</author>"
      "</authors><secondary-authors><author>Eade, Rosie</author></secondary-authors>"
      "</contributors>"
      "<titles><title><style face=\"normal\">A comparison of </style>"
      "<style face=\"italic\">full-field</style><style face=\"normal\"> initialization"
      "</style></title><secondary-title>Climate Dynamics</secondary-title></titles>"
      "<periodical><full-title>Clim. Dyn.</full-title></periodical>"
      "<pages>3325-3338</pages><volume>41</volume><number>11-12</number>"
      "<dates><year><style>2013</style></year></dates>"
      "<publisher>Springer &amp; Sons</publisher><pub-location>Berlin</pub-location>"
      "<isbn>0930-7575</isbn>"
      "<electronic-resource-num>https://doi.org/https://doi.org/10.1007/S00382</"
      "electronic-resource-num>"
      "<urls><related-urls><url>  </url><url>http://a/1</url><url>http://a/2</url>"
      "</related-urls></urls>";
  const auto found =
      endnote_items(endnote(cite(record, "<Author>Smith</Author><Year>1999</Year>")));
  ASSERT_EQ(found.size(), 1u);
  const Item& item = found.front();
  EXPECT_EQ(item.work_key, "endnote:a&amp;b:17");  // the db-id as written
  EXPECT_FALSE(item.library_id);
  EXPECT_FALSE(item.locator);
  const Json expected = {
      {"type", "article-journal"},
      {"title", "A comparison of full-field initialization"},
      {"container-title", "Climate Dynamics"},
      {"author",
       {{{"family", "Smith"}, {"given", "Doug M."}}, {{"literal", "World Health Organization"}}}},
      {"editor", {{{"family", "Eade"}, {"given", "Rosie"}}}},
      {"issued", {{"date-parts", {{2013}}}}},
      {"page", "3325-3338"},
      {"volume", "41"},
      {"issue", "11-12"},
      {"publisher", "Springer & Sons"},
      {"publisher-place", "Berlin"},
      {"ISSN", "0930-7575"},
      {"DOI", "10.1007/S00382"},
      {"URL", "http://a/1"}};
  // The whole map is compared, so an added key fails too; the database, record number and foreign
  // keys must leave no trace in it.
  EXPECT_EQ(Json(item.csl), expected);
}

// The name attribute decides and the element's text does not. Trailing spaces are ignored, but
// letter case is not, so "journal article" falls back to article just as an empty name does.
TEST(CiteRecords, ReferenceTypesMapByExactName) {
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"Journal Article   ", "article-journal"},
      {"journal article", "article"},
      {"Book Section", "chapter"},
      {"Computer Program", "software"},
      {"Web Page", "webpage"},
      {"Conference Proceedings", "paper-conference"},
      {"", "article"},
      {"Generic", "article"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(csl_of(kTitle + "<ref-type name=\"" + c.name + "\">1</ref-type>")["type"], c.type);
  }
  // The last ref-type started counts; none at all reads as an article.
  EXPECT_EQ(csl_of("<ref-type name=\"Book\"/><ref-type name=\"Map\">0</ref-type>" + kTitle)["type"],
            "map");
  EXPECT_EQ(csl_of(kTitle)["type"], "article");
}

// Only the first comma splits, so "Smith, John, Jr." gives the family Smith and the given name
// "John, Jr.". Empty sides differ: "Smith," leaves given out, while ", John" keeps an empty
// family. Without a comma the trimmed text becomes a literal, even when nothing is left.
TEST(CiteRecords, NamesSplitAtTheFirstComma) {
  const struct {
    const char* text;
    Json name;
  } cases[] = {
      {" Smith ,  John A. ", {{"family", "Smith"}, {"given", "John A."}}},
      {"Smith,", {{"family", "Smith"}}},
      {", John", {{"family", ""}, {"given", "John"}}},
      {"Smith, John, Jr.", {{"family", "Smith"}, {"given", "John, Jr."}}},
      {"  Acme Corporation ", {{"literal", "Acme Corporation"}}},
      {"", {{"literal", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(endnote_name(c.text), c.name);
  }
}

TEST(CiteRecords, AuthorsCountOnlyInsideContributors) {
  // Outside contributors, authors are plain fields; inside
  // secondary-authors they are editors; an empty author still counts.
  Json csl = csl_of(kTitle + "<authors><author>Loose, A</author></authors>");
  EXPECT_FALSE(csl.contains("author"));
  // Here secondary-authors stands after the closing contributors tag and its author still becomes
  // an editor, so that element, unlike authors, does not depend on contributors. Names in
  // tertiary-authors go nowhere, even inside contributors.
  csl = csl_of(kTitle +
               "<contributors><authors><author>A, B</author><author> </author></authors>"
               "<tertiary-authors><author>Not, Counted</author></tertiary-authors></contributors>"
               "<secondary-authors><author>Ed, Itor</author></secondary-authors>");
  EXPECT_EQ(csl["author"], Json({{{"family", "A"}, {"given", "B"}}, {{"literal", ""}}}));
  EXPECT_EQ(csl["editor"], Json({{{"family", "Ed"}, {"given", "Itor"}}}));
}

// The four characters must form a number as a whole, sign included. "2013a" is cut to 2013 and
// "-044" reads as -44, but "c. 2013" is cut to "c. 2" and "20 13" to "20 1", which do not read;
// "201" is too short, and full-width digits are not accepted. Cite/Year steps in only when the
// record has no year.
TEST(CiteRecords, YearsReadFromTheFirstFourCharacters) {
  const struct {
    std::string year;       // dates/year, or none when empty
    std::string cite_year;  // Cite/Year, or none when empty
    Json issued;            // null for none
  } cases[] = {
      {"2013a", "", 2013},
      {"c. 2013", "1999", nullptr},  // a year that does not read is not replaced
      {"", "1999", 1999},
      {"-044", "", -44},
      {"+123", "", 123},
      {"201", "", nullptr},
      {"20 13", "", nullptr},
      {"２０１３", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year + "|" + c.cite_year);
    const std::string dates = c.year.empty() ? "" : "<dates><year>" + c.year + "</year></dates>";
    const std::string outside = c.cite_year.empty() ? "" : "<Year>" + c.cite_year + "</Year>";
    const Json csl = csl_of(kTitle + dates, outside);
    if (c.issued.is_null()) {
      EXPECT_FALSE(csl.contains("issued"));
    } else {
      EXPECT_EQ(csl["issued"], Json({{"date-parts", {{c.issued}}}}));
    }
  }
}

// A journal article's number is an ISSN even in the shape of an ISBN. For a book the shape
// decides: nine characters with a hyphen in fifth place make an ISSN, so 1234-5678 is one, while
// 12345-678 has its hyphen in sixth place and 1234-56789 is ten long. The characters around the
// hyphen need not be digits, as the row with é shows.
TEST(CiteRecords, IsbnOrIssnByTypeAndShape) {
  const struct {
    const char* type;
    const char* number;
    const char* key;
  } cases[] = {
      {"Journal Article", "978-3-16-148410-0", "ISSN"},
      {"Book", "1234-5678", "ISSN"},
      {"Book", "9783161484100", "ISBN"},
      {"Book", "12345-678", "ISBN"},
      {"Book", "é234-5678", "ISSN"},  // nine characters, not nine bytes
      {"Book", "1234-56789", "ISBN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.number);
    const Json csl = csl_of(kTitle + "<ref-type name=\"" + c.type + "\">0</ref-type><isbn>" +
                            c.number + "</isbn>");
    EXPECT_EQ(csl[c.key], c.number);
    EXPECT_FALSE(csl.contains(std::string(c.key) == "ISSN" ? "ISBN" : "ISSN"));
  }
}

TEST(CiteRecords, WorkKeysFromRecordNumbersOrIdentity) {
  // Six Cites give five keys, in document order. A record number is the first choice for the key,
  // then the DOI in lower case, and last the trimmed, lower-case title, a bar and the issued value
  // as JSON.
  const std::string body =
      // The database id of the first key that has one, even a later one.
      cite(kTitle +
           "<rec-number>5</rec-number><foreign-keys><key app=\"EN\">5</key>"
           "<key db-id=\"xyz\">5</key><key db-id=\"other\">5</key></foreign-keys>") +
      // A record number without any key: an empty database id.
      cite(kTitle + "<rec-number>12</rec-number>") +
      // The same record again: the same key.
      cite(
          "<titles><title>Other title</title></titles><rec-number>5</rec-number>"
          "<foreign-keys><key db-id=\"xyz\"/><key db-id=\"xyz\">5</key></foreign-keys>") +
      // Neither record number nor DOI: title and date.
      cite("<titles><title> The TITLE </title></titles><dates><year>2001</year></dates>") +
      // A DOI without a record number.
      cite(kTitle + "<electronic-resource-num>10.1/AB</electronic-resource-num>") +
      // No title: no item.
      cite("<rec-number>9</rec-number>");
  std::vector<std::string> keys;
  // Equal keys are not merged at this stage: endnote:xyz:5 is listed twice, under two titles.
  // Joining them into one work is left to Works::cite.
  for (const Item& i : endnote_items(endnote(body))) keys.push_back(i.work_key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"endnote:xyz:5", "endnote::12", "endnote:xyz:5",
                                      "title:the title|{\"date-parts\":[[2001]]}", "doi:10.1/ab"}));
}

// The first record sets a URL, a type and an author and the second sets none of them, so anything
// carried over between Cites would show up in the second map.
TEST(CiteRecords, EachCiteStartsAfresh) {
  const auto found = endnote_items(
      endnote(cite(kTitle + "<urls><url>http://a/1</url></urls><ref-type name=\"Book\">6</ref-type>"
                            "<contributors><authors><author>A</author></authors></contributors>") +
              cite("<titles><title>U</title></titles>")));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(Json(found[1].csl), Json({{"type", "article"}, {"title", "U"}}));
}

TEST(CiteRecords, ReferencesAreResolvedOneByOne) {
  // Decoding is done once: an escaped ampersand followed by "lt;" stays as that text and is not
  // read again as a sign. The nbsp reference is not one of XML's predefined entities and is
  // dropped, which leaves the blank before the full stop.
  const Json csl = csl_of(
      "<titles><title>A &amp; B &#x41;&#66; &lt;i&gt; &amp;lt; &nbsp;.</title>"
      "</titles>");
  EXPECT_EQ(csl["title"], "A & B AB <i> &lt; .");
}

TEST(CiteRecords, AnXmlFaultEndsTheReadingWithWhatWasMade) {
  // The Cite closed before the fault survives, but the sound one after it is not reached: the
  // wrong end tag for title stops the reader, hence one item out of three.
  const auto found = endnote_items(
      endnote(cite(kTitle) + "<Cite><record><titles><title>X</titles>" + cite(kTitle)));
  EXPECT_EQ(found.size(), 1u);
  EXPECT_TRUE(endnote_items("<EndNote><Cite").empty());
  EXPECT_TRUE(endnote_items("").empty());
  // Element names are compared as written: a prefix or other case is
  // another element.
  EXPECT_TRUE(endnote_items("<EndNote><en:Cite><record>" + kTitle +
                            "</record></en:Cite>"
                            "<cite><record>" +
                            kTitle + "</record></cite></EndNote>")
                  .empty());
}

TEST(CiteRecords, DoctypesDeclareNothingAndEntityBombsStayEmpty) {
  // From b on, each of the lettered entities repeats the one before it ten times, so expanding i
  // in full would make 10 to the 9th characters from the ten of a. The references must come out as
  // empty text instead.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE EndNote [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
      "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">"
      "<!ENTITY file SYSTEM \"file:///etc/passwd\">]>" +
      endnote(cite("<titles><title>&i;Laughs&file;</title></titles><pages>&i;</pages>"));
  // In the field data, base64-encoded, as EndNote stores records.
  const auto found = items("ADDIN EN.CITE.DATA", orvel_base::base64::encode(laughs));
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1u);
  // The pages element holds nothing but a reference, so it ends up empty and leaves no page key.
  // The title keeps just the letters between its references.
  EXPECT_EQ(Json(found->front().csl), Json({{"type", "article"}, {"title", "Laughs"}}));

  // A DOCTYPE inside the records ends nothing by itself and declares
  // nothing that a reference could expand.
  const auto inside = endnote_items("<EndNote><!DOCTYPE x [<!ENTITY t \"expanded\">]>" +
                                    cite("<titles><title>&t;T</title></titles>") + "</EndNote>");
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside.front().csl.at("title"), "T");
}

TEST(CiteRecords, RecordsAreFoundInTheInstructionOrTheData) {
  const std::string records = endnote(cite(kTitle + "<rec-number>1</rec-number>"));
  const std::string encoded = orvel_base::base64::encode(records);
  // Records in the instruction win: once the EndNote tag is found there, the data is not used,
  // even when the instruction yields no item. The split at 7 bytes gives a first piece that ends
  // in "==" and cuts the EndNote tag in two, so the tag exists only after the pieces are joined.
  // Leading junk is skipped up to the tag.
  const struct {
    const char* what;
    std::string instruction;
    std::string data;
    std::size_t count;
  } cases[] = {
      {"in the instruction", "ADDIN EN.CITE " + records, "", 1},
      {"in the instruction, data ignored", "ADDIN EN.CITE " + records, "!!", 1},
      {"base64 in the data", "ADDIN EN.CITE ", encoded, 1},
      {"base64 with white space", "ADDIN EN.CITE.DATA",
       encoded.substr(0, 10) + "\r\n " + encoded.substr(10), 1},
      {"in padded pieces", "ADDIN EN.CITE",
       orvel_base::base64::encode(records.substr(0, 7)) +
           orvel_base::base64::encode(records.substr(7)),
       1},
      {"data before the records' start", "ADDIN EN.CITE",
       orvel_base::base64::encode("\xff\xfe junk " + records), 1},
      {"records without a Cite give none", "ADDIN EN.CITE <EndNote></EndNote>", encoded, 0},
      {"data that is not base64", "ADDIN EN.CITE", "<EndNote>", 0},
      {"base64 without records", "ADDIN EN.CITE", orvel_base::base64::encode("<End"), 0},
      {"no data at all", "ADDIN EN.CITE", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = items(c.instruction, c.data);
    // Finding no items is reported as nullopt and not as an empty list.
    if (c.count == 0) {
      EXPECT_EQ(found, std::nullopt);
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(found->size(), c.count);
      EXPECT_EQ(found->front().work_key, "endnote::1");
    }
  }
  // Piecewise data longer than the limit gives no items.
  std::string long_data = orvel_base::base64::encode(records.substr(0, 7));
  while (long_data.size() <= 200000) long_data += "Yw==";
  EXPECT_EQ(items("ADDIN EN.CITE", long_data + orvel_base::base64::encode(records.substr(7))),
            std::nullopt);
}

}  // namespace
