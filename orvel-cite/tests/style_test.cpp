// The offered styles, item preparation, affixes and bibliography entries,
// and whole renders through citeproc on the citation thread.
#include "orvel_cite/style.h"

#include <gtest/gtest.h>

#include "orvel_cite/archive.h"
#include "orvel_cite/cited.h"
#include "orvel_cite/fold.h"

namespace {

using orvel_cite::Json;
using orvel_cite::Object;
namespace style = orvel_cite::style;
using style::Group;
using style::Located;
using style::WorkItem;
using StyledEntry = style::StyledReference;

Object obj(const char* json) { return Json::parse(json).get<Object>(); }

// Groups point at these works by position: 0 is Smith, 1 is Jones. Smith comes first although
// Jones sorts first by author, so cited order and author order can be told apart in the results.
std::vector<WorkItem> works() {
  return {
      {"smith",
       obj(R"({"type":"article-journal","title":"On testing","author":[{"family":"Smith","given":"Ann"}],"issued":{"date-parts":[[2020]]},"container-title":"Journal of Tests","volume":"4","page":"1-10"})")},
      {"jones",
       obj(R"({"type":"book","title":"Later work","author":[{"family":"Jones","given":"Bo"}],"issued":{"date-parts":[[2018]]},"publisher":"Press"})")},
  };
}

TEST(StyleTable, OffersExactlyTheIdsWithTheirArchiveNames) {
  EXPECT_EQ(style::kOfferedStyles.front().id, "apa");
  EXPECT_EQ(style::kOfferedStyles.back().id, "environmental-modelling-and-software");
  // The position is part of the check: a row added or removed before index 27 breaks this line.
  EXPECT_EQ(style::kOfferedStyles[27].name, "Taylor & Francis Chicago (author-date)");
  // An id must match exactly. Case is not folded and spaces are not trimmed.
  for (const char* not_offered : {"APA", " apa", "apa ", "chicago-note-bibliography", ""})
    EXPECT_FALSE(style::archive_style_name(not_offered)) << not_offered;
  // Two offered ids may lead to one archived style, so an id and its archive name are not
  // interchangeable.
  EXPECT_EQ(*style::archive_style_name("journal-of-hydrology"), "elsevier-harvard");
  EXPECT_EQ(*style::archive_style_name("elsevier-harvard"), "elsevier-harvard");
  // Every offered id resolves to an independent archived style.
  for (const auto& s : style::kOfferedStyles) {
    auto archived = style::archived_style(s.id);
    EXPECT_TRUE(archived) << s.id << ": " << archived.error();
  }
  EXPECT_TRUE(style::archived_style("chicago-notes")->note);
  // The names say the edition of the styles the archive holds.
  for (const char* id : {"chicago-author-date", "chicago-notes"}) {
    const std::string xml = style::archived_style(id)->xml;
    const std::size_t title = xml.find("<title>");
    ASSERT_NE(title, std::string::npos);
    for (const auto& s : style::kOfferedStyles) {
      if (s.id != id) continue;
      // "Chicago " is 8 characters long and the edition, such as "17th", takes the next 4. A name
      // of another shape would make this compare the wrong text.
      const std::string_view edition = s.name.substr(8, 4);  // "Chicago 17th ..."
      // Only the 80 characters from the title tag on are searched, so an edition mentioned
      // elsewhere in the style does not count.
      EXPECT_NE(xml.substr(title, 80).find(std::string(edition) + " edition"), std::string::npos)
          << s.name << " / " << xml.substr(title, 80);
    }
  }
  EXPECT_EQ(style::archived_style("nope").error(), "No citation style \"nope\"");
  EXPECT_NE(orvel_cite::archive::citeproc_licence().find("Common Public Attribution"),
            std::string_view::npos);
}

TEST(Items, JoinStringListsAndTakeTheWorkId) {
  auto items = style::csl_items(
      {{"W",
        obj(R"({"id":"bib-key","ISBN":["1","2"],"keyword":[],"title":"x<y","author":[{"family":"A&B"}]})")}});
  // The work's own id replaces the record's "bib-key", so the processor knows the item by the id
  // the library uses. A list of strings becomes one string, and an empty list removes the field
  // instead of leaving an empty one.
  ASSERT_TRUE(items) << items.error();
  const Json& item = (*items)[0];
  EXPECT_EQ(item["id"], "W");
  EXPECT_EQ(item["ISBN"], "1, 2");
  EXPECT_FALSE(item.contains("keyword"));
  // Preparation leaves `<` and `&` as they are. Escaping belongs to the HTML output; doing it here
  // as well would escape the text twice and spoil the plain text.
  EXPECT_EQ(item["title"], "x<y");
  EXPECT_EQ(item["author"][0]["family"], "A&B");
  // An author that is not a list is refused with an error that names the work. `rfind` with
  // position 0 tests only the start of the message, so the detail after it may change.
  auto bad = style::csl_items({{"W", obj(R"({"author":"Smith"})")}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().rfind("Cannot format W: ", 0), 0u);
}

// A dependent style renders as its parent, in its own locale when it names
// one; without the parent it is refused.
TEST(StyleTable, DependentStylesRenderAsTheirParent) {
  const std::string parent =
      R"(<?xml version="1.0"?><style xmlns="http://purl.org/net/xbiblio/csl" class="in-text" default-locale="en-US"><info/></style>)";
  // Hands out a pointer to `parent`, which has to outlive the calls, and null for any other name.
  auto find = [&](std::string_view name) -> const std::string* {
    return name == "the-parent" ? &parent : nullptr;
  };
  const std::string dependent =
      R"(<style xmlns="http://purl.org/net/xbiblio/csl" default-locale="de-DE"><info><link href="http://www.zotero.org/styles/the-parent" rel="independent-parent"/></info></style>)";
  auto resolved = style::independent_xml("journal", dependent, find);
  ASSERT_TRUE(resolved) << resolved.error();
  // The result is the parent's XML with the dependent style's locale put in. The parent's own
  // default-locale must go, since an XML element may not carry the same attribute twice.
  EXPECT_NE(resolved->find(R"(<style default-locale="de-DE" xmlns=)"), std::string::npos)
      << *resolved;
  EXPECT_NE(resolved->find("class=\"in-text\""), std::string::npos);
  EXPECT_EQ(resolved->find("en-US"), std::string::npos);
  const std::string orphan =
      R"(<style><info><link rel="independent-parent" href="http://www.zotero.org/styles/gone"/></info></style>)";
  // The lookup returns null for "gone", and the error names the style that was asked for, not its
  // parent.
  EXPECT_EQ(style::independent_xml("journal", orphan, find).error(),
            "Citation style \"journal\" needs a parent style");
  // An independent style comes back unchanged.
  EXPECT_EQ(*style::independent_xml("x", parent, find), parent);
}

TEST(BibliographyEntries, MarginSpansAndPunctuationFixes) {
  // In plain text the margin label and the entry are joined by one space, and the double space
  // inside the entry is reduced to one.
  EXPECT_EQ(style::render_bibliography_item({"W", "[1]", "A. Smith,  T."}, false),
            "[1] A. Smith, T.");
  // In HTML the two parts become spans with no space between them, so the distance is left to the
  // page's style sheet.
  EXPECT_EQ(style::render_bibliography_item({"W", "[1]", "T"}, true),
            "<span class=\"csl-left-margin\">[1]</span><span class=\"csl-right-inline\">T</span>");
  // The ends are trimmed, then `,)` becomes `)` and `,.` becomes `.`. The next case shows the
  // limit: a comma with a space before the bracket stays, though the run of three spaces still
  // shrinks to one.
  EXPECT_EQ(style::render_bibliography_item({"W", std::nullopt, " Smith (2020,) x,.  "}, false),
            "Smith (2020) x.");
  EXPECT_EQ(style::render_bibliography_item({"W", std::nullopt, "a, ) b   c"}, false), "a, ) b c");
}

TEST(Render, AuthorDateAndNumericStylesWithTheBibliography) {
  // Located holds the label, the locator, the prefix and the suffix, in that order. The empty
  // group in the middle must keep its place, so that result 2 still belongs to group 2.
  const std::vector<Group> groups = {
      {{0, std::nullopt}}, {}, {{1, Located{"page", "12", "", ""}}, {0, std::nullopt}}};
  auto apa = style::render_document_located(works(), groups, "apa");
  ASSERT_TRUE(apa) << apa.error();
  EXPECT_FALSE(apa->note_style);
  EXPECT_EQ(apa->citations[0], "(Smith, 2020)");
  EXPECT_EQ(apa->citations[1], "");
  EXPECT_EQ(apa->citations[2], "(Jones, 2018, p. 12; Smith, 2020)");
  ASSERT_EQ(apa->bibliography.size(), 2u);
  EXPECT_EQ(apa->bibliography[0].id, "jones");  // APA sorts by author
  EXPECT_NE(apa->bibliography[1].html.find("<i>Journal of Tests</i>"), std::string::npos)
      << apa->bibliography[1].html;

  auto ieee = style::render_document_located(works(), groups, "ieee");
  ASSERT_TRUE(ieee) << ieee.error();
  EXPECT_EQ(ieee->citations[0], "[1]");
  // Smith is cited first and gets number 1, Jones gets 2. The group names Jones before Smith, but
  // the style sorts by number, and the page stays with the work it was given for.
  EXPECT_EQ(ieee->citations[2], "[1], [2, p. 12]");
  ASSERT_EQ(ieee->bibliography.size(), 2u);
  EXPECT_EQ(ieee->bibliography[0].text.rfind("[1] A. Smith", 0), 0u) << ieee->bibliography[0].text;
  EXPECT_EQ(ieee->bibliography[0].html.rfind("<span class=\"csl-left-margin\">[1]</span>", 0), 0u);

  // The two journal rows render exactly as the style they stand for.
  auto harvard = style::render_document_located(works(), groups, "elsevier-harvard");
  auto hydrology = style::render_document_located(works(), groups, "journal-of-hydrology");
  ASSERT_TRUE(harvard && hydrology);
  EXPECT_EQ(harvard->citations, hydrology->citations);
  EXPECT_EQ(harvard->bibliography[0].text, hydrology->bibliography[0].text);
}

TEST(Render, MarkupInFieldsStaysText) {
  const char* evil = "<img src=x onerror=alert(1)>";
  Object work = obj(R"({"type":"article-journal","issued":{"date-parts":[[2021]]}})");
  work["title"] = std::string("T ") + evil;
  work["container-title"] = std::string("C ") + evil;
  // The inner braces make one object of two names and values, and the outer ones an array with
  // that single author.
  work["author"] = Json::array({{{"family", std::string("F") + evil}, {"given", "G"}}});
  for (const char* id : {"apa", "ieee"}) {
    auto r = style::render_document_located({{"X", work}}, {{{0, std::nullopt}}}, id);
    ASSERT_TRUE(r) << r.error();
    // The tag may not appear as markup in the citation or the entry, but it must not vanish
    // either: the HTML shows it escaped, and the plain text keeps it as typed.
    EXPECT_EQ(r->citations_html[0].find("<img"), std::string::npos) << r->citations_html[0];
    const std::string& html = r->bibliography.at(0).html;
    EXPECT_EQ(html.find("<img"), std::string::npos) << id << ": " << html;
    EXPECT_NE(html.find("&#60;img"), std::string::npos) << id << ": " << html;
    EXPECT_NE(r->bibliography[0].text.find("<img"), std::string::npos);
  }
}

TEST(Render, NoteStylePositionsAndEmptyGroupsKeepTheirNumbers) {
  const std::vector<Group> groups = {{{0, std::nullopt}}, {},
                                     {{0, std::nullopt}}, {{0, Located{"page", "5", "", ""}}},
                                     {{1, std::nullopt}}, {{0, std::nullopt}}};
  // Groups 0, 2, 3 and 5 cite Smith and group 4 cites Jones. The empty group 1 does not break the
  // repetition, so group 2 gets the shortest form. Group 5 follows Jones and needs the short title
  // again to be clear.
  auto r = style::render_document_located(works(), groups, "chicago-notes");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->note_style);
  // The record says "On testing"; the capital comes from the style's title case.
  EXPECT_NE(r->citations[0].find("On Testing"), std::string::npos) << r->citations[0];
  EXPECT_EQ(r->citations[1], "");
  // This edition of Chicago shortens a repeated note to the author (its
  // ibid), and a later one to author and short title.
  EXPECT_EQ(r->citations[2], "Smith.");
  EXPECT_EQ(r->citations[3], "Smith, 5.");
  EXPECT_EQ(r->citations[5], "Smith, “On Testing.”");
}

// The HTML is what the processor's own HTML form makes: every text escaped,
// the style's and locale's too; rich text in a field is markup; a block is a
// block; each cite keeps its own prefix and suffix; and a repeated cite is
// shortened in an author-date style as in a note style.
TEST(Render, HtmlAsTheProcessorMakesIt) {
  std::vector<WorkItem> w = works();
  // Smith now has three authors and Jones gets two below, which brings out "et al." for the one
  // and the joining sign for the other.
  w[0].second["author"].push_back({{"family", "Brown"}, {"given", "Cy"}});
  w[0].second["author"].push_back({{"family", "Doe"}, {"given", "Di"}});
  w[0].second["title"] = "On <i>E. coli</i> & H<sub>2</sub>O";
  w[1].second["author"].push_back({{"family", "Kim"}, {"given", "Al"}});

  auto apa = style::render_document_located(w, {{{1, std::nullopt}}}, "apa");
  ASSERT_TRUE(apa) << apa.error();
  EXPECT_EQ(apa->citations[0], "(Jones & Kim, 2018)");
  // The "&" between the names comes from the style and not from a field, and it is escaped all the
  // same.
  EXPECT_EQ(apa->citations_html[0], "(Jones &#38; Kim, 2018)");
  // Only Jones is cited here, yet the bibliography holds both works. Smith is at index 1 because
  // the style sorts by author.
  const std::string& smith = apa->bibliography[1].html;
  // `<i>` and `<sub>` in a title are kept as markup while the bare `&` is escaped, so the field
  // cannot simply be escaped as a whole. The plain text drops the tags and reads "H2O".
  EXPECT_NE(smith.find("On <i>E. coli</i> &#38; H<sub>2</sub>O"), std::string::npos) << smith;
  EXPECT_NE(apa->bibliography[1].text.find("On E. coli & H2O"), std::string::npos)
      << apa->bibliography[1].text;

  // Each cite's prefix and suffix stay by that cite.
  const std::vector<Group> affixed = {
      {{0, Located{"page", "", "see", ""}}, {1, Located{"page", "4", "", "for a review"}}}};
  auto both = style::render_document_located(w, affixed, "apa");
  ASSERT_TRUE(both) << both.error();
  // Smith was given first, but the style puts Jones first, and "see" moves along with Smith. An
  // empty locator prints nothing, not even its "p."
  EXPECT_EQ(both->citations[0], "(Jones & Kim, 2018, p. 4 for a review; see Smith et al., 2020)");

  // A repeated cite of three authors is shortened where the style says so.
  const std::vector<Group> again = {{{0, std::nullopt}}, {{1, std::nullopt}}, {{0, std::nullopt}}};
  auto asa = style::render_document_located(w, again, "american-sociological-association");
  ASSERT_TRUE(asa) << asa.error();
  EXPECT_EQ(asa->citations[2], "(Smith et al. 2020)");

  // A style whose entries have blocks keeps them apart.
  auto aaa = style::render_document_located(w, {{{1, std::nullopt}}},
                                            "american-anthropological-association");
  ASSERT_TRUE(aaa) << aaa.error();
  const StyledEntry& entry = aaa->bibliography.at(0);
  EXPECT_NE(entry.html.find("<div class=\"csl-block\">"), std::string::npos) << entry.html;
  // If the blocks were joined without a space, the year would run into the name as "2018Jones".
  EXPECT_EQ(entry.text.find("2018Jones"), std::string::npos) << entry.text;
  // Its year, set in the margin after the author's block, stays after it.
  EXPECT_EQ(entry.text.rfind("Jones, Bo, and Al Kim 2018 ", 0), 0u) << entry.text;
  EXPECT_EQ(entry.html.rfind("<div class=\"csl-block\">Jones", 0), 0u) << entry.html;
}

TEST(Render, StandAloneBibliography) {
  // No groups are given, so the numbers follow the order of the records: Smith, first in works(),
  // is number 1. The hyphen in the page range becomes an en dash, and this call leaves the HTML
  // empty.
  auto refs = style::format_records(works(), "vancouver");
  ASSERT_TRUE(refs) << refs.error();
  ASSERT_EQ(refs->size(), 2u);
  EXPECT_EQ((*refs)[0].text, "1. Smith A. On testing. Journal of Tests. 2020;4:1–10.");
  EXPECT_TRUE((*refs)[0].html.empty());
  auto unknown = style::format_records(works(), "journal-of-nothing");
  EXPECT_EQ(unknown.error(), "No citation style \"journal-of-nothing\"");
}

// The groups as the command reads them, and the works they point at.
TEST(Cites, ReadSplitAndFindTheirWorks) {
  using orvel_cite::cited::Cited;
  // An id must be present and be a string, and a locator that is present may not be null.
  EXPECT_FALSE(Cited::read(Json::parse(R"({"id":"a","locator":null})")));
  EXPECT_FALSE(Cited::read(Json::parse(R"({"id":5})")));
  EXPECT_FALSE(Cited::read(Json::parse(R"({"label":"page"})")));
  EXPECT_EQ(Cited::read(Json(5)).error(), "data did not match any variant of untagged enum Cited");
  // A label without a locator points at nothing, so the split gives no located part. With a
  // locator the label defaults to "page", and the spaces around " 12 " are trimmed.
  auto only_label = Cited::read(Json::parse(R"({"id":"a","label":"chapter"})"))->split();
  EXPECT_FALSE(only_label.second);
  auto spaced = Cited::read(Json::parse(R"({"id":"a","locator":" 12 "})"))->split();
  ASSERT_TRUE(spaced.second);
  EXPECT_EQ(spaced.second->label, "page");
  EXPECT_EQ(spaced.second->locator, "12");

  using orvel_cite::entry::Entity;
  using orvel_cite::entry::Entry;
  std::vector<Entry> entries;
  std::uint64_t t = 1;
  // Each call takes the next millisecond, so the entries are stamped in the order they are added
  // and no two stamps are equal.
  auto add = [&](std::string id, std::string field, Json v, Entity e = Entity::Kind::Work) {
    entries.push_back(Entry::make({"0123456789ab", t++, 0}, e, id, field, std::move(v)));
  };
  // Each CSL field becomes an entry of its own, and the fold puts the works together again from
  // them.
  for (const auto& [id, csl] : works())
    for (const auto& [k, v] : csl) add(id, k, v);
  add("dup", "title", "Duplicate");
  // A pair's id is the two work ids with a colon between them. This relation makes "dup" and
  // "jones" one work.
  add("jones:dup", "relation", "same", Entity::Kind::Pair);
  add("gone", "title", "Gone");
  add("gone", "deleted", true);
  const auto fold = orvel_cite::fold::fold(entries);
  // Copies of works that travel with the document. Here they stand in for "gone", deleted in the
  // library, and "doc-only", which it never had.
  std::map<std::string, Object, std::less<>> carried;
  carried["gone"] = obj(
      R"({"type":"book","title":"Carried copy","author":[{"family":"Gone"}],"issued":{"date-parts":[[1999]]}})");
  carried["doc-only"] = obj(
      R"({"type":"book","title":"Doc only","author":[{"family":"Doc"}],"issued":{"date-parts":[[2001]]}})");

  const std::vector<orvel_cite::cited::SplitGroup> groups = {
      {{"smith", std::nullopt}},
      {{"smith", std::nullopt}, {"nowhere", std::nullopt}},
      {{"dup", std::nullopt}, {"jones", std::nullopt}},
      {{"gone", std::nullopt}},
      {{"doc-only", std::nullopt}},
      {{"nowhere", std::nullopt}}};
  auto r = orvel_cite::cited::render_groups_located(fold, groups, "apa", &carried);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->citations[0], "(Smith, 2020)");
  // One work that is found nowhere leaves its whole group without a citation, although Smith in
  // the same group is known. An unset result differs from the empty string that an empty group
  // gets.
  EXPECT_FALSE(r->citations[1]);
  EXPECT_FALSE(r->citations_html[1]);
  ASSERT_TRUE(r->citations[2]);  // both cites stand for one work
  EXPECT_EQ(r->citations[3], "(Gone, 1999)");
  EXPECT_EQ(r->citations[4], "(Doc, 2001)");
  EXPECT_FALSE(r->citations[5]);
  // Each id is listed once, in the order it is first met, although "nowhere" is cited twice. Works
  // rendered from a carried copy are listed too: the list tells what the library lacks, not what
  // failed to render.
  EXPECT_EQ(r->missing, (std::vector<std::string>{"nowhere", "gone", "doc-only"}));
  // The four are Smith, Jones together with its duplicate, and the two carried copies.
  EXPECT_EQ(r->bibliography.size(), 4u);

  // Nothing found anywhere: no render, so even an unknown style says nothing.
  auto nothing = orvel_cite::cited::render_groups_located(fold, {{{"nowhere", std::nullopt}}},
                                                          "no-such-style", nullptr);
  // The null pointer means that no copies are carried. The result is a success with an unset
  // citation, so a caller has to look at the citations and not only at the error.
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_FALSE(nothing->citations[0]);
  EXPECT_TRUE(nothing->bibliography.empty());
}

}  // namespace
