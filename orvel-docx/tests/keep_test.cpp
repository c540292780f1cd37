// Parts kept for the round trip, the parts left out on purpose, and the
// notes of the keeper; the report of unread parts where the keeper's budget
// sends parts to it.
#include "docx_package/keep.h"

#include <gtest/gtest.h>

#include "docx_package/stores.h"
#include "docx_package/unread.h"
#include "orvel_base/base64.h"
#include "word_package.h"

namespace {

using namespace orvel_docx::docx_import;
using word_package::open;

constexpr std::size_t MiB = 1024 * 1024;

// A web extension without this store reference is turned down as incomplete, as one of the tests
// below shows.
const std::string kRef = "<we:reference storeType=\"OMEX\"/>";
// The padding is spaces inside the root, after the reference, so a part can grow to any size and
// stay a well-formed add-in. The tags and the reference come on top of it.
std::string addin(std::size_t padding = 0) {
  return "<we:webextension xmlns:we=\"urn:we\">" + kRef + std::string(padding, ' ') +
         "</we:webextension>";
}

std::vector<std::string> names_of(const std::vector<orvel_docx::docx_model::KeptPart>& parts) {
  std::vector<std::string> names;
  for (const auto& part : parts) names.push_back(part.name);
  return names;
}

// Starts an import of `package` with `read` already read by the main pass,
// and runs the keeper.
Kept keep(const Package& package, const std::vector<std::string>& read = {}) {
  // The scope is a local of this function, yet the tests ask is_used and unread_parts after it has
  // returned. They rely on the marks of this import staying readable once the scope object is
  // gone.
  auto scope = ImportScope::begin(package);
  EXPECT_TRUE(scope);
  // The marks have to be set before keep_parts runs, because it decides by them: an unread
  // customXml item is kept, one already read is not.
  for (const std::string& name : read) mark_used(name);
  return keep_parts(package, package.names());
}

// The parts go in as vbaProject, activeX1, VBAData and come out in byte order of their names,
// where capital V sorts before a, and a before v.
TEST(Keeper, LeavesOutMacrosAndActiveX) {
  Package package = open({{"word/document.xml", word_package::document()},
                          {"word/vbaProject.bin", "macro"},
                          {"word/activeX/activeX1.xml", "<ax/>"},
                          {"word/VBAData.xml", "<v/>"}});
  const Kept kept = keep(package, {"word/document.xml"});
  EXPECT_EQ(kept.left_out,
            (std::vector<std::string>{"word/VBAData.xml", "word/activeX/activeX1.xml",
                                      "word/vbaProject.bin"}));
  EXPECT_TRUE(kept.parts.empty());
  // Macro and ActiveX parts show up in left_out alone; a refused add-in or label writes a note as
  // well.
  EXPECT_TRUE(kept.notes.empty());
  EXPECT_EQ(left_out_note(kept.left_out),
            "3 parts were left out on purpose: word/VBAData.xml, word/activeX/activeX1.xml, "
            "word/vbaProject.bin");
  // The wording follows the count, and an empty list gives no text at all rather than a sentence
  // about 0 parts.
  EXPECT_EQ(left_out_note({"word/vbaProject.bin"}),
            "1 part was left out on purpose: word/vbaProject.bin");
  EXPECT_EQ(left_out_note({}), std::nullopt);
}

// Add-in parts stand or fall together. webextension1 would pass by itself, but webextension2 has
// no store reference, so both are left out and the note names the one that failed.
TEST(Keeper, KeepsNoAddinWhenOneFails) {
  Package package = open({{"word/document.xml", word_package::document()},
                          {"word/webextensions/webextension1.xml", addin()},
                          {"word/webextensions/webextension2.xml", "<we:webextension/>"}});
  const Kept kept = keep(package);
  EXPECT_EQ(kept.notes, std::vector<std::string>{
                            "Office add-in parts were not kept: "
                            "word/webextensions/webextension2.xml: add-in XML is incomplete or "
                            "has no store reference"});
  EXPECT_EQ(kept.left_out, (std::vector<std::string>{"word/webextensions/webextension1.xml",
                                                     "word/webextensions/webextension2.xml"}));
  EXPECT_TRUE(kept.parts.empty());
  // keep was called without names here, so it is the keeper that marked both parts, although it
  // kept neither.
  EXPECT_TRUE(is_used("word/webextensions/webextension1.xml"));
  EXPECT_TRUE(is_used("word/webextensions/webextension2.xml"));
}

// 20 MiB and 5 MiB are each below 24 MB; only their sum, a little over 25 MiB, is too much. The
// whole group has to be added up before any of it is kept, and both parts are left out, not just
// the second.
TEST(Keeper, KeepsNoAddinWhenTogetherTheyPassTheBudget) {
  Package package = open({{"word/webextensions/webextension1.xml", addin(20 * MiB)},
                          {"word/webextensions/webextension2.xml", addin(5 * MiB)}});
  const Kept kept = keep(package);
  EXPECT_EQ(kept.notes,
            std::vector<std::string>{"Office add-in parts were not kept: the add-in parts "
                                     "together exceed the 24 MB preservation budget"});
  EXPECT_EQ(kept.left_out.size(), 2u);
  EXPECT_TRUE(kept.parts.empty());
}

// The package relationship rId9 leads to taskpanes.xml, and the relationships part of
// taskpanes.xml leads to webextension1.xml. That second link is kept as a part of its own, so
// kept.rels holds only the first. rId1 points at word/document.xml, which is not kept, and is
// dropped.
TEST(Keeper, KeepsPassingAddinsWithTheirRelationships) {
  const std::string taskpanes_type =
      "http://schemas.microsoft.com/office/2011/relationships/webextensiontaskpanes";
  Package package = open({
      {"_rels/.rels",
       word_package::rels({{"rId1", word_package::type("officeDocument"), "word/document.xml"},
                           {"rId9", taskpanes_type, "word/webextensions/taskpanes.xml"}})},
      {"word/document.xml", word_package::document()},
      {"word/webextensions/taskpanes.xml", "<wetp:taskpanes xmlns:wetp=\"urn:t\"/>"},
      {"word/webextensions/_rels/taskpanes.xml.rels",
       word_package::rels(
           {{"rId1", "http://schemas.microsoft.com/office/2011/relationships/webextension",
             "webextension1.xml"}})},
      {"word/webextensions/webextension1.xml", addin()},
  });
  const Kept kept = keep(package, {"word/document.xml"});
  EXPECT_TRUE(kept.notes.empty());
  EXPECT_EQ(names_of(kept.parts),
            (std::vector<std::string>{"word/webextensions/_rels/taskpanes.xml.rels",
                                      "word/webextensions/taskpanes.xml",
                                      "word/webextensions/webextension1.xml"}));
  ASSERT_EQ(kept.rels.size(), 1u);
  EXPECT_EQ(kept.rels[0].from, "package");
  EXPECT_EQ(kept.rels[0].id, "rId9");
  EXPECT_EQ(kept.rels[0].target, "word/webextensions/taskpanes.xml");
  // Part data is held as Base64, so it is decoded before the comparison. Index 2 is
  // webextension1.xml by the order checked above.
  EXPECT_EQ(orvel_base::base64::decode(kept.parts[2].data).value(), addin());
  EXPECT_EQ(kept.parts[2].content_type, "application/xml");
}

// A label list that passes the checks. Its id is no GUID, so the checks must not depend on the
// form of the id.
const std::string kLabel =
    "<clbl:labelList "
    "xmlns:clbl=\"http://schemas.microsoft.com/office/2020/mipLabelMetadata\">"
    "<clbl:label id=\"{1}\" enabled=\"1\"/></clbl:labelList>";
const std::string kLabelType =
    "http://schemas.microsoft.com/office/2020/02/relationships/classificationlabels";

// The label part is kept when its content type, its own XML and a package relationship that
// targets it are all in order; the next test breaks these in turn.
TEST(Keeper, KeepsLabelMetadataThatPassesItsChecksByteForByte) {
  Package package = open({
      {"[Content_Types].xml",
       word_package::content_types(
           {{"docMetadata/LabelInfo.xml", "application/vnd.ms-office.classificationlabels+xml"}})},
      {"_rels/.rels",
       word_package::rels({{"rId1", word_package::type("officeDocument"), "word/document.xml"},
                           {"rId7", kLabelType, "docMetadata/LabelInfo.xml"}})},
      {"word/document.xml", word_package::document()},
      {"docMetadata/LabelInfo.xml", kLabel},
  });
  const Kept kept = keep(package, {"word/document.xml"});
  EXPECT_TRUE(kept.notes.empty());
  ASSERT_EQ(names_of(kept.parts), std::vector<std::string>{"docMetadata/LabelInfo.xml"});
  EXPECT_EQ(orvel_base::base64::decode(kept.parts[0].data).value(), kLabel);
  ASSERT_EQ(kept.rels.size(), 1u);
  EXPECT_EQ(kept.rels[0].from, "package");
  EXPECT_EQ(kept.rels[0].id, "rId7");
  EXPECT_EQ(kept.rels[0].type, kLabelType);
  EXPECT_EQ(kept.rels[0].target, "docMetadata/LabelInfo.xml");
}

// The rows also fix the order of the checks. label has the wrong namespace, yet the first three
// rows report the content type or the extra relationships part, so those are looked at before the
// XML. The last row uses kLabel, which passes the XML check and so gets as far as the missing
// package relationship.
TEST(Keeper, LeavesOutLabelMetadataWithItsReason) {
  const std::string label = "<clbl:labelList xmlns:clbl=\"urn:l\"/>";
  struct Case {
    std::vector<craft::Entry> entries;
    std::vector<std::string> notes;
  };
  // Declares the rels extension alone, so the label part has neither a default for xml nor an
  // entry of its own.
  const std::string no_xml_types = "<Types><Default Extension=\"rels\" ContentType=\"r\"/></Types>";
  const Case cases[] = {
      {{{"[Content_Types].xml", no_xml_types}, {"docMetadata/LabelInfo.xml", label}},
       {"Sensitivity-label metadata was not kept: label metadata has no declared content type"}},
      {{{"[Content_Types].xml",
         word_package::content_types({{"docMetadata/LabelInfo.xml", "text/plain"}})},
        {"docMetadata/LabelInfo.xml", label}},
       {"Sensitivity-label metadata was not kept: label metadata has an unsupported content "
        "type"}},
      {{{"[Content_Types].xml", word_package::content_types()},
        {"docMetadata/LabelInfo.xml", label},
        {"docMetadata/_rels/LabelInfo.xml.rels", word_package::rels({})},
        {"word/webextensions/webextension1.xml", "<x/>"}},
       {"Office add-in parts were not kept: word/webextensions/webextension1.xml: add-in XML has "
        "an unexpected root element",
        "Sensitivity-label metadata was not kept: label metadata with additional relationships "
        "is not supported"}},
      {{{"[Content_Types].xml", word_package::content_types()},
        {"docMetadata/LabelInfo.xml", label}},
       {"Sensitivity-label metadata was not kept: label metadata must have one labelList root "
        "in the Office label namespace"}},
      {{{"[Content_Types].xml", word_package::content_types()},
        {"_rels/.rels",
         word_package::rels({{"rId1", word_package::type("officeDocument"), "word/document.xml"}})},
        {"docMetadata/LabelInfo.xml", kLabel}},
       {"Sensitivity-label metadata was not kept: the metadata has no package sensitivity-label "
        "relationship"}},
  };
  for (const Case& c : cases) {
    Package package = open(c.entries);
    const Kept kept = keep(package);
    EXPECT_EQ(kept.notes, c.notes);
    // The third row leaves out an add-in part too. Add-ins are dealt with before labels, so the
    // label part comes last although its name sorts before word/.
    EXPECT_EQ(kept.left_out.back(), "docMetadata/LabelInfo.xml");
    EXPECT_TRUE(is_used("docMetadata/LabelInfo.xml"));
    for (const auto& part : kept.parts) EXPECT_NE(part.name, "docMetadata/LabelInfo.xml");
  }
}

// item1 and custom.xml are both marked as read; item1 is then not kept, custom.xml is kept all the
// same. commentsExtended.xml is unread and not kept, which leaves it for the report. The entry
// customXml/, a folder, is neither kept nor reported.
TEST(Keeper, KeepsWhatTheImportDidNotReadAndCustomPropertiesAlways) {
  Package package = open({
      {"[Content_Types].xml",
       word_package::content_types({{"docProps/custom.xml", "application/custom"}})},
      {"_rels/.rels",
       word_package::rels(
           {{"rId1", word_package::type("officeDocument"), "word/document.xml"},
            {"rId2", word_package::type("custom-properties"), "/docProps/custom.xml"},
            {"rId3", word_package::type("x"), "http://example.test/custom.xml"}})},
      {"word/_rels/document.xml.rels",
       word_package::rels({{"rId1", word_package::type("customXml"), "../customXml/item1.xml"},
                           {"rId2", word_package::type("customXml"), "../customXml/item2.xml"},
                           {"rId3", word_package::type("people"), "people.xml"}})},
      {"word/document.xml", word_package::document()},
      {"customXml/item1.xml", "<a/>"},
      {"customXml/item2.xml", "<b/>"},
      {"customXml/", ""},
      {"docProps/custom.xml", "<Properties/>"},
      {"word/people.xml", "<w15:people/>"},
      {"word/glossary/document.xml", "<w:glossaryDocument/>"},
      {"word/commentsExtended.xml", "<x/>"},
  });
  const Kept kept =
      keep(package, {"word/document.xml", "customXml/item1.xml", "docProps/custom.xml"});
  EXPECT_EQ(names_of(kept.parts),
            (std::vector<std::string>{"customXml/item2.xml", "docProps/custom.xml",
                                      "word/glossary/document.xml", "word/people.xml"}));
  EXPECT_EQ(kept.parts[1].content_type, "application/custom");
  std::vector<std::string> rels;
  for (const auto& rel : kept.rels) rels.push_back(rel.from + " " + rel.id + " " + rel.target);
  // Only relationships that lead to a kept part remain, so the one to item1 and the one to a web
  // address are gone. Targets stay as the file wrote them, leading slash or ../ included. The
  // source is needed beside the id, since rId2 occurs in both relationship parts.
  EXPECT_EQ(rels, (std::vector<std::string>{"package rId2 /docProps/custom.xml",
                                            "document rId2 ../customXml/item2.xml",
                                            "document rId3 people.xml"}));
  // What the keeper kept counts as read; what nobody read is named.
  EXPECT_EQ(unread_parts(package, package.names()),
            "1 part of the file was not read, so it is not in the saved file: "
            "word/commentsExtended.xml");
}

// The font table, its relationships part and the fonts are kept as one group or not at all. Each
// package here also has customXml/item1.xml, which is kept every time and shows that refusing the
// fonts does not stop the keeper.
TEST(Keeper, KeepsEmbeddedFontsOnlyWhenEveryRelationshipIsAnInternalFont) {
  const std::string table =
      "<w:fonts><w:font w:name=\"A\"><w:embedRegular r:id=\"rId1\"/></w:font></w:fonts>";
  const std::string font_type = word_package::type("font");
  auto package_with = [&](std::vector<std::vector<std::string>> rels) {
    return open({{"word/document.xml", word_package::document()},
                 {"word/fontTable.xml", table},
                 {"word/_rels/fontTable.xml.rels", word_package::rels(rels)},
                 {"word/fonts/font1.odttf", "font one"},
                 {"word/fonts/font2.odttf", "font two"},
                 {"customXml/item1.xml", "<a/>"}});
  };
  // A target relative to word/ and one absolute from the package root both find their font. rId3
  // repeats the target of rId1, and font1.odttf must still be kept only once.
  Package good = package_with({{"rId1", font_type, "fonts/font1.odttf"},
                               {"rId2", font_type, "/word/fonts/font2.odttf"},
                               {"rId3", font_type, "fonts/font1.odttf"}});
  const Kept kept = keep(good, {"word/document.xml"});
  EXPECT_EQ(names_of(kept.parts),
            (std::vector<std::string>{"word/_rels/fontTable.xml.rels", "word/fontTable.xml",
                                      "word/fonts/font1.odttf", "word/fonts/font2.odttf",
                                      "customXml/item1.xml"}));

  // rId1 is a good internal font, but the one external target of rId2 drops the whole group.
  Package external = package_with({{"rId1", font_type, "fonts/font1.odttf"},
                                   {"rId2", font_type, "http://fonts.test/font2.odttf"}});
  const Kept none = keep(external, {"word/document.xml"});
  EXPECT_EQ(names_of(none.parts), std::vector<std::string>{"customXml/item1.xml"});
  EXPECT_TRUE(none.rels.empty());  // nothing in the package points at what was kept
  EXPECT_EQ(unread_parts(external, external.names()),
            "2 parts of the file were not read, so they are not in the saved file: "
            "word/fonts/font1.odttf, word/fonts/font2.odttf");

  // In turn: a relationship of another type, two targets that name no part of the package, and no
  // relationships at all.
  for (const auto& bad : std::vector<std::vector<std::vector<std::string>>>{
           {{"rId1", word_package::type("image"), "fonts/font1.odttf"}},
           {{"rId1", font_type, "fonts/missing.odttf"}},
           {{"rId1", font_type, "media/font1.odttf"}},
           {}}) {
    Package package = package_with(bad);
    EXPECT_EQ(names_of(keep(package).parts), std::vector<std::string>{"customXml/item1.xml"});
  }
}

// item1 and item2 make 20 MiB. item3 would bring the total to 30 MiB and is passed over, but its
// size is not charged and the keeper does not stop, so the 1 KiB of item4 still fits.
TEST(Keeper, BudgetCountsOnlyWhatItKeepsAndGoesOn) {
  Package package = open({{"word/document.xml", word_package::document()},
                          {"customXml/item1.xml", std::string(10 * MiB, 'a')},
                          {"customXml/item2.xml", std::string(10 * MiB, 'b')},
                          {"customXml/item3.xml", std::string(10 * MiB, 'c')},
                          {"customXml/item4.xml", std::string(1024, 'd')}});
  const Kept kept = keep(package, {"word/document.xml"});
  EXPECT_EQ(names_of(kept.parts),
            (std::vector<std::string>{"customXml/item1.xml", "customXml/item2.xml",
                                      "customXml/item4.xml"}));
  // Unlike an add-in over the budget, item3 is not marked as used, and so it reaches the report of
  // unread parts.
  EXPECT_FALSE(is_used("customXml/item3.xml"));
  EXPECT_EQ(unread_parts(package, package.names()),
            "1 part of the file was not read, so it is not in the saved file: "
            "customXml/item3.xml");
}

// The sizes add up to exactly 96 MiB: 90 for big, then 5 of XML and 1 of media for six. A shape
// that fills the budget to the last byte is still taken.
TEST(ChartBudget, KeepsChartsWhileTheyFit) {
  using orvel_docx::docx_model::Shape;
  ChartBudget budget;
  Shape big;
  big.xml = std::string(90 * MiB, 'x');
  ASSERT_TRUE(budget.take(big, true, false));
  Shape six;
  six.xml = std::string(5 * MiB, 'x');
  // A media item costs its Base64 length × 3 ÷ 4: 1 MiB here.
  six.media.push_back({"image1.png", "image/png", std::string(1'398'102, 'A')});
  ASSERT_TRUE(budget.take(six, false, true));
  // 1,398,102 × 3 ÷ 4 is 1,048,576.5, so the half byte has to be rounded down for the shape to fit
  // and leave 0.
  EXPECT_EQ(budget.remaining(), 0u);
  EXPECT_FALSE(budget.take(six, true, true));
  // Each flag was set in one of the two accepted calls, and the refused call set both. Counts of 1
  // show that a refused shape is not counted.
  EXPECT_EQ(budget.linked(), 1u);
  EXPECT_EQ(budget.without_data(), 1u);
}

}  // namespace
