// The numbers real Word files show for their list paragraphs, counted in
// document order as the reader's main pass counts them, against numbers a
// person checked (first drafted from LibreOffice's plain-text export; where
// it and our rules differ, the line says why).
#include <gtest/gtest.h>

#include "corpus.h"
#include "docx_text/heading_numbers.h"
#include "number_walk.h"

namespace {

using namespace orvel_docx::docx_import;

std::optional<Package> open_corpus(const std::string& name) {
  auto package = Package::open_file((corpus::kDocx / (name + ".docx")).string());
  if (!package) return std::nullopt;
  return std::move(package).value();
}

// "number|text start" of each numbered paragraph outside tables and text
// boxes.
std::vector<std::string> shown(const Package& package) {
  std::vector<std::string> out;
  for (const auto& p : number_walk::walk(package).paragraphs) {
    if (!p.num_id) continue;
    out.push_back((p.number ? p.number->text : "<none>") + "|" + p.text.substr(0, 12));
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(CorpusLists, NumbersAreTheOnesWordShows) {
  if (!corpus::present()) GTEST_SKIP() << "the shared corpus is not here";
  const std::pair<const char*, Lines> cases[] = {
      // The second list's first item restarts the shared sequence through
      // its instance's start override; the items after it name the first
      // instance (through their style) and go on from there, as Word shows.
      {"pandoc__lists_restart_8367",
       {"1.|Item 1", "2.|Item 2", "3.|Item 3", "1.|Item 1", "2.|Item 2", "3.|Item 3", "4.|Item 4"}},
      // Level 1's text is "1.%2": its first number is written out.
      {"pandoc__lists_sublist_reset",
       {"1.|Head 1", "1.1|Head 1.1", "1.2|Head 1.2", "2.|Head 2", "1.1|Head 2.1"}},
      // LibreOffice shows B and C for instance 22, whose w:lvlOverride
      // carries a whole upper-letter level; only a start override of an
      // instance counts here, so the definition's decimal numbers show.
      {"poi__NumberingWOverrides", {"1|1", "2|B", "3|C", "A|A", "B|B", "4|4"}},
      {"poi__NumberingWithOutOfOrderId", {"|Level 1"}},
      // Levels 1 and 2 take their instance from the style chain.
      {"docx4j__NumberingImplicitNumId",
       {"Section 1.|GENERAL.  ", "1.1|Blah blah bl", "(a)|blah blah bl", "Section 2.|OTHER.  ",
        "2.1|blah blah bl", "2.2|blah blah bl"}},
      {"docx4j__arabic_numbering", {}},
      {"docx4j__Eastern_Arabic_numbering", {"1.|Native Digit", "2.|Native Digit"}},
      {"pandoc__german_styled_lists",
       {"|One level of", "|Second level", "|Next level o", "|Back to the "}},
      // Its one list style is never used by a paragraph.
      {"docxjs__field-trip", {}},
  };
  for (const auto& [name, lines] : cases) {
    const auto package = open_corpus(name);
    ASSERT_TRUE(package.has_value()) << name;
    EXPECT_EQ(shown(*package), lines) << name;
  }
}

TEST(CorpusLists, APictureBulletComesWithItsPicture) {
  if (!corpus::present()) GTEST_SKIP() << "the shared corpus is not here";
  const auto package = open_corpus("oxsdk__bullet-picture");
  ASSERT_TRUE(package.has_value());
  const auto numbering = Numbering::read(read_part(*package, "word/numbering.xml").value_or(""));
  ASSERT_FALSE(numbering.pictures.empty());
  const auto rels =
      relationships(read_part(*package, "word/_rels/numbering.xml.rels").value_or(""));
  const auto picture = numbering.bullet_picture(*package, rels, "1");
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->first, "image/gif");
  EXPECT_EQ(picture->second.size(), 3212u);
}

TEST(CorpusLists, NumberedHeadingsGiveAStableResult) {
  if (!corpus::present()) GTEST_SKIP() << "the shared corpus is not here";
  // (file, numbered headings, converted): none of these documents has
  // headings Word numbered in a way the editor's count reproduces.
  const std::tuple<const char*, std::size_t, bool> cases[] = {
      {"docx4j__NumberingImplicitNumId", 0, false},
      {"poi__MultipleBodyBug", 0, false},
      {"pandoc__text_in_shape_format", 0, false},
      {"oxsdk__BackgroundReport_-_THE_WORKING_GROUP_ON_INTERNET_GOVERNANCE", 3, false},
  };
  for (const auto& [name, numbered, converted] : cases) {
    const auto package = open_corpus(name);
    ASSERT_TRUE(package.has_value()) << name;
    const auto walk = number_walk::walk(*package);
    std::vector<orvel_docx::docx_model::Block> blocks;
    std::size_t headings = 0;
    for (const auto& p : walk.paragraphs) {
      orvel_docx::docx_model::Block b;
      b.kind = "p";
      b.style = p.style;
      const auto levels = p.num_id ? walk.numbering.heading_levels(*p.num_id) : std::nullopt;
      if (p.style.starts_with("Heading") && p.number && !p.number->text.empty() && levels) {
        b.work.numbering = number_info_of(p.num_id, p.level, p.number->text, *levels);
        ++headings;
      }
      blocks.push_back(std::move(b));
    }
    EXPECT_EQ(headings, numbered) << name;
    EXPECT_EQ(headings_numbered_by_lists(blocks, {}).has_value(), converted) << name;
  }
}

}  // namespace
