/*
 * Tests the decision whether the editor's own heading counter would show the numbers Word's lists
 * showed, and the conversion that follows. headings_numbered_by_lists takes blocks whose number is
 * still a run of text, plus movers for captions and list items, and edits the blocks in place:
 * matching headings lose that run, and deviations are recorded in the number_ fields. On refusal
 * it returns no value and the blocks keep their text numbers. The builders below produce this
 * input, and the last cases check the helpers that shift levels and format numbers.
 */
#include "docx_text/heading_numbers.h"

#include <gtest/gtest.h>

namespace {

using namespace orvel_docx::docx_import;
using orvel_docx::docx_model::Block;
using orvel_docx::docx_model::HeadingLevel;

HeadingLevel level(std::string text, std::string fmt = "decimal") {
  HeadingLevel l;
  l.fmt = std::move(fmt);
  l.text = std::move(text);
  l.start = 1;
  return l;
}

// Six levels "%1.", "%1.%2", "%1.%2.%3", ...
HeadingLevels outline_levels() {
  // Only the first level ends in a point, so the numbers passed to heading() must be written "1."
  // but "1.1" to fit these definitions.
  HeadingLevels out{level("%1.")};
  std::string text = "%1";
  for (int i = 2; i <= 6; ++i) {
    text += ".%" + std::to_string(i);
    out.push_back(level(text));
  }
  return out;
}

// A numbered heading block as the main pass leaves it: the number as a run
// of its own in front of the text.
Block heading(std::string style, std::uint32_t list_level, std::string number,
              std::string instance = "1", std::string abstract = "A",
              HeadingLevels levels = outline_levels()) {
  // The list level is zero-based, while the digit in the style name starts at 1: Heading2 normally
  // goes with list level 1. A different instance with the same abstract id stands for a restart of
  // the same definition.
  Block b;
  b.kind = "p";
  b.style = std::move(style);
  orvel_docx::docx_model::Run number_run, text;
  number_run.text = number + " ";
  text.text = "Title";
  b.runs = {number_run, text};
  b.work.numbering = number_info_of(instance, list_level, number, {abstract, levels});
  return b;
}

// A block without numbering information, as Word left it unnumbered. step_link is a one-based
// index into the movers, so 0 means that no mover belongs to it.
Block plain(std::string style, std::uint32_t step_link = 0) {
  Block b;
  b.kind = "p";
  b.style = std::move(style);
  b.work.step_link = step_link;
  return b;
}

// block_index is the position of the caption or list in the block vector. Several movers may name
// the same block, one for each item of a list.
Mover mover(std::size_t block_index, std::uint32_t list_level, std::string number,
            std::string abstract = "A") {
  Mover m;
  m.abstract_id = std::move(abstract);
  m.instance_id = "1";
  m.number_text = std::move(number);
  m.list_levels = outline_levels();
  m.list_level = list_level;
  m.block_index = block_index;
  m.linked = true;
  return m;
}

TEST(HeadingNumbers, HandOverHeadingsTheEditorCountsAlike) {
  std::vector<Block> blocks{heading("Heading1", 0, "1."), heading("Heading2", 1, "1.1"),
                            heading("Heading2", 1, "1.2"), heading("Heading1", 0, "2.")};
  const auto result = headings_numbered_by_lists(blocks, {});
  ASSERT_TRUE(result.has_value());
  // There is one definition for each of the six heading levels, although only two of them occur in
  // the blocks.
  EXPECT_EQ(result->numbers.size(), 6u);
  EXPECT_EQ(result->numbers[1].text, "%1.%2");
  EXPECT_TRUE(result->lists.empty());
  EXPECT_EQ(result->left_as_text, 0u);
  for (const Block& b : blocks) {
    ASSERT_EQ(b.runs.size(), 1u);
    EXPECT_EQ(b.runs[0].text, "Title");
    EXPECT_FALSE(b.number_off);
    EXPECT_EQ(b.number_level, 0u);
    EXPECT_EQ(b.number_list, 0u);
    EXPECT_FALSE(b.work.numbering.has_value());
  }
}

TEST(HeadingNumbers, ShiftLevelsWhenHeadingsStartBelowTheList) {
  // Headings sit one level below their list level, so the definitions move down by one and their
  // placeholders with them: "%1." becomes "%2." and "%1.%2" becomes "%2.%3". The vacated first
  // level is filled with a plain decimal "%1".
  std::vector<Block> blocks{heading("Heading2", 0, "1."), heading("Heading3", 1, "1.1"),
                            heading("Heading2", 0, "2.")};
  const auto result = headings_numbered_by_lists(blocks, {});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->numbers[0].text, "%1");
  EXPECT_EQ(result->numbers[0].fmt, "decimal");
  EXPECT_EQ(result->numbers[1].text, "%2.");
  EXPECT_EQ(result->numbers[2].text, "%2.%3");
}

TEST(HeadingNumbers, CountAHeadingAtItsListsLevelWhenTheVoteSaysSo) {
  // Two of the three headings pair Heading1 with list level 0, so no shift is chosen. The Heading2
  // would then count on the second level, yet it shows "3."; number_level 1, which is one-based,
  // makes it continue the first level after 2.
  std::vector<Block> blocks{heading("Heading1", 0, "1."), heading("Heading1", 0, "2."),
                            heading("Heading2", 0, "3.")};
  ASSERT_TRUE(headings_numbered_by_lists(blocks, {}).has_value());
  EXPECT_EQ(blocks[2].number_level, 1u);
  EXPECT_FALSE(blocks[2].number_off);
}

TEST(HeadingNumbers, FindRestartsOfANewInstance) {
  // After "2." the counter would give 3, but the second instance shows "1.", so that heading gets
  // number_at 1. The next follows by normal counting and needs no restart of its own.
  std::vector<Block> blocks{heading("Heading1", 0, "1."), heading("Heading1", 0, "2."),
                            heading("Heading1", 0, "1.", "2"), heading("Heading1", 0, "2.", "2")};
  ASSERT_TRUE(headings_numbered_by_lists(blocks, {}).has_value());
  EXPECT_EQ(blocks[2].number_at, 1);
  EXPECT_EQ(blocks[3].number_at, std::nullopt);
  // Without an earlier counted heading in its list a heading cannot restart.
  std::vector<Block> lone{heading("Heading1", 0, "4.")};
  EXPECT_FALSE(headings_numbered_by_lists(lone, {}).has_value());
  // A refusal must leave both the number run and its numbering information in place.
  EXPECT_EQ(lone[0].runs.size(), 2u);
  EXPECT_TRUE(lone[0].work.numbering.has_value());
}

TEST(HeadingNumbers, ConvertWithAtMostAQuarterLeftAsText) {
  // A heading showing the number of the one before it does not fit, and
  // leaves the count where it was.
  auto document = [](const std::vector<int>& shown) {
    std::vector<Block> blocks;
    for (int n : shown) blocks.push_back(heading("Heading1", 0, std::to_string(n) + "."));
    return blocks;
  };
  // One instance throughout, so no restart search explains a wrong number.
  std::vector<Block> two = document({1, 2, 2, 3, 3, 4, 5, 6});
  const auto converted = headings_numbered_by_lists(two, {});
  ASSERT_TRUE(converted.has_value());
  EXPECT_EQ(converted->left_as_text, 2u);
  EXPECT_TRUE(two[2].number_off);
  EXPECT_EQ(two[2].runs.size(), 2u);  // its number stays text
  EXPECT_FALSE(two[3].number_off);
  EXPECT_EQ(two[3].runs.size(), 1u);
  // Here the headings at indexes 2, 4 and 6 do not fit. Three of eight is over a quarter, so
  // nothing is converted, not even the heading at index 5 that did fit.
  std::vector<Block> three = document({1, 2, 2, 3, 3, 4, 4, 5});
  EXPECT_FALSE(headings_numbered_by_lists(three, {}).has_value());
  EXPECT_FALSE(three[5].number_off);
  EXPECT_EQ(three[5].runs.size(), 2u);
}

TEST(HeadingNumbers, SwitchNumbersOffForHeadingsWordDidNotNumber) {
  // Once the style carries the numbers, the unnumbered Heading1 would count as 2 and push the next
  // to 3. Switching its number off keeps the last heading at the "2." Word showed.
  std::vector<Block> blocks{heading("Heading1", 0, "1."), plain("Heading1"),
                            heading("Heading1", 0, "2.")};
  ASSERT_TRUE(headings_numbered_by_lists(blocks, {}).has_value());
  EXPECT_TRUE(blocks[1].number_off);
  EXPECT_FALSE(blocks[2].number_off);
}

TEST(HeadingNumbers, RefuseDefinitionsThatCannotServe) {
  HeadingLevels seven = outline_levels();
  // Seven placeholders in one level text are refused even though the shown number agrees with
  // them.
  seven[0].text = "%1%1%1%1%1%1%1";
  std::vector<Block> blocks{heading("Heading1", 0, "1111111", "1", "A", seven)};
  EXPECT_FALSE(headings_numbered_by_lists(blocks, {}).has_value());
  HeadingLevels nine = outline_levels();
  // The placeholder names a ninth level, and only six heading levels exist. Shifting has the same
  // bound: "%6" moved by one gives no value.
  nine[0].text = "%9";
  std::vector<Block> other{heading("Heading1", 0, "1", "1", "A", nine)};
  EXPECT_FALSE(headings_numbered_by_lists(other, {}).has_value());
  EXPECT_EQ(shift_heading_level(level("%1.%2"), 1)->text, "%2.%3");
  EXPECT_FALSE(shift_heading_level(level("%6"), 1).has_value());
  HeadingLevel restart = level("%1");
  restart.restart = 0;
  // A restart value of 0 stays 0 under a shift, while other values move with the levels: 5 + 2 = 7
  // lies beyond the six levels and gives no value.
  EXPECT_EQ(shift_heading_level(restart, 2)->restart, 0u);
  restart.restart = 5;
  EXPECT_FALSE(shift_heading_level(restart, 2).has_value());
  EXPECT_EQ(heading_number_of("Heading+3"), 3u);
  EXPECT_EQ(heading_number_of("Heading-3"), std::nullopt);
  EXPECT_EQ(heading_number_of("Heading+"), std::nullopt);
}

TEST(HeadingNumbers, KeepTwelveListsAtMost) {
  std::vector<Block> blocks;
  for (int d = 0; d < 13; ++d) {
    // The first definition gets twenty headings, which makes it the main list; the other twelve
    // add one heading each, all showing "1.".
    for (int i = 1; i <= (d == 0 ? 20 : 1); ++i)
      blocks.push_back(heading("Heading1", 0, std::to_string(i) + ".", "i" + std::to_string(d),
                               "D" + std::to_string(d)));
  }
  const auto result = headings_numbered_by_lists(blocks, {});
  ASSERT_TRUE(result.has_value());
  // Mode 1 counts them all in the main list, with restarts: fewer mismatches
  // than mode 0 leaves for the thirteenth definition.
  EXPECT_EQ(result->left_as_text, 0u);
}

TEST(HeadingNumbers, TurnNumberedCaptionsAndListsIntoSteps) {
  std::vector<Block> blocks{heading("Heading1", 0, "1."), plain("Caption", 1),
                            heading("Heading1", 0, "2."), heading("Heading2", 1, "2.1")};
  // The caption at block 1 shows "1.1", a number on the second level between headings "1." and
  // "2.". It becomes a step on level 2, again one-based, and the later "2.1" must still come out
  // right.
  const std::vector<Mover> movers{mover(1, 1, "1.1")};
  ASSERT_TRUE(headings_numbered_by_lists(blocks, movers).has_value());
  EXPECT_EQ(blocks[1].number_step, 2u);
  EXPECT_EQ(blocks[1].number_list, 0u);
  EXPECT_FALSE(blocks[2].number_off);
  EXPECT_FALSE(blocks[3].number_off);

  Block list;
  list.kind = "list";
  list.items.resize(2);
  list.items[0].step_link = 1;
  list.items[0].line_height = "1.50";
  list.items[1].step_link = 2;
  // Both items fit, so the list block is replaced by one Body block per item and three blocks
  // become four. The line height moves from the item to its new block.
  std::vector<Block> with_list{heading("Heading1", 0, "1."), list, heading("Heading1", 0, "2.")};
  ASSERT_TRUE(
      headings_numbered_by_lists(with_list, {mover(1, 1, "1.1"), mover(1, 1, "1.2")}).has_value());
  ASSERT_EQ(with_list.size(), 4u);
  EXPECT_EQ(with_list[1].style, "Body");
  EXPECT_EQ(with_list[1].number_step, 2u);
  EXPECT_EQ(with_list[1].line_height, "1.50");
  EXPECT_EQ(with_list[2].number_step, 2u);

  // The first item would fit as "1.1", but the second shows "9.9". A list converts as a whole or
  // not at all, so it stays a list and no block becomes a step.
  std::vector<Block> disagree{heading("Heading1", 0, "1."), list, heading("Heading1", 0, "2.")};
  ASSERT_TRUE(
      headings_numbered_by_lists(disagree, {mover(1, 1, "1.1"), mover(1, 1, "9.9")}).has_value());
  ASSERT_EQ(disagree.size(), 3u);
  EXPECT_EQ(disagree[1].kind, "list");
  for (const Block& b : disagree) EXPECT_EQ(b.number_step, 0u);

  // Captions after the last numbered heading never become steps.
  std::vector<Block> after{heading("Heading1", 0, "1."), plain("Caption", 1)};
  ASSERT_TRUE(headings_numbered_by_lists(after, {mover(1, 1, "1.1")}).has_value());
  EXPECT_EQ(after[1].number_step, 0u);
}

TEST(HeadingNumbers, StopSearchingOnceTheBudgetIsSpent) {
  std::vector<Block> blocks;
  for (int i = 1; i <= 160; ++i) blocks.push_back(heading("Heading1", 0, std::to_string(i) + "."));
  for (int j = 1; j <= 40; ++j)
    blocks.push_back(heading("Heading1", 0, "5000.", "r" + std::to_string(j)));
  const auto result = headings_numbered_by_lists(blocks, {});
  ASSERT_TRUE(result.has_value());
  // Each search costs 5,001 trials: 39 fit in 200,000.
  for (int j = 0; j < 39; ++j) EXPECT_EQ(blocks[160 + j].number_at, 5000) << j;
  // 39 searches use 195,039 trials, and a fortieth would pass 200,000. The last heading therefore
  // finds no restart and keeps its number as text; one of 200 is far below the quarter that would
  // refuse the conversion.
  EXPECT_EQ(blocks[199].number_at, std::nullopt);
  EXPECT_TRUE(blocks[199].number_off);
  EXPECT_EQ(result->left_as_text, 1u);
}

TEST(HeadingNumberText, FormatsEachPlaceholderByItsLevel) {
  HeadingLevels levels = outline_levels();
  levels[0].fmt = "upperRoman";
  levels[1].fmt = "lowerLetter";
  // The third argument is the zero-based list level. Counter 3 gives III and 2 gives b, while the
  // negative counter is shown as 0.
  const std::array<std::int64_t, 6> counters{3, 2, -4, 0, 0, 0};
  EXPECT_EQ(heading_number_text(levels, counters, 1), "III.b");
  EXPECT_EQ(heading_number_text(levels, counters, 2), "III.b.0");
  // With legal set on the level being shown, the placeholders of higher levels turn decimal as
  // well, so III.b becomes 3.2.
  levels[2].legal = true;
  EXPECT_EQ(heading_number_text(levels, counters, 2), "3.2.0");
}

}  // namespace
