// Headings Word numbered through a list, handed to the editor's own heading
// numbering when its count gives the numbers Word showed. While the body
// streams, each numbered heading keeps Word's number as text and records how
// it was numbered (a NumberInfo on its block), and each other numbered
// paragraph is recorded as a candidate step (a Mover). After the body,
// `headings_numbered_by_lists` derives up to 12 heading lists from the
// definitions the headings use, simulates the editor's count three ways
// (with restarts where a new list instance started again), and converts the
// blocks when at least three quarters of the headings come out right.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "docx_model/records.h"

namespace orvel_docx::docx_import {

// A numbered paragraph that is not a heading and may move the heading
// counters as Word counts them (a list item or a caption numbered by the
// heading list).
struct Mover {
  std::string abstract_id;
  std::string instance_id;
  std::string number_text;
  std::vector<docx_model::HeadingLevel> list_levels;  // levels 0 to 5 of its instance
  std::uint32_t list_level = 0;                       // capped at 8
  std::size_t block_index = 0;  // the number of body blocks when it was recorded
  bool linked = false;          // a list item or caption points back to it
};

// The most candidates the main pass records in one import.
inline constexpr std::size_t kMostMovers = 20000;
// Restart trials allowed in one call, and values tried per heading.
inline constexpr std::size_t kTrialBudget = 200000;
inline constexpr std::int64_t kMostRestartValue = 5000;
inline constexpr std::size_t kMostLists = 12;

using HeadingLevels = std::vector<docx_model::HeadingLevel>;

// The NumberInfo of a numbered heading (its instance id empty when it has
// none; the list level capped at 8).
docx_model::NumberInfo number_info_of(const std::optional<std::string>& instance_id,
                                      std::uint32_t list_level, std::string number_text,
                                      const std::pair<std::string, HeadingLevels>& levels);

// A level moved down by `offset` heading levels: its placeholders and
// restart shifted, nothing when one would leave levels 1 to 6.
std::optional<docx_model::HeadingLevel> shift_heading_level(const docx_model::HeadingLevel& level,
                                                            std::int32_t offset);

// Whether a record at `list_level` of `record_levels` counts in a list of
// levels `list` shifted by `offset`, and at which heading level (1 to 6).
std::pair<bool, std::uint32_t> level_matches_list(const HeadingLevels& record_levels,
                                                  std::uint32_t list_level,
                                                  const HeadingLevels& list, std::int32_t offset);

// The number text of level index `index` (0 to 5) for six counters.
std::string heading_number_text(const HeadingLevels& levels,
                                const std::array<std::int64_t, 6>& counters, std::size_t index);

// The heading numbering a converted document takes.
struct HeadingNumbering {
  HeadingLevels numbers;             // the document's headingNumbers
  std::vector<HeadingLevels> lists;  // its headingLists, at most 11
  std::size_t left_as_text = 0;      // numbered headings whose number stays text
};

// Converts the blocks in place and gives the document's heading numbering,
// or changes nothing and gives nothing when Word's numbers cannot be
// reproduced for at least three quarters of the numbered headings.
std::optional<HeadingNumbering> headings_numbered_by_lists(std::vector<docx_model::Block>& blocks,
                                                           const std::vector<Mover>& movers);

// The heading number of an editor style: "Heading" followed by an unsigned
// decimal (one "+" allowed); nothing for other styles.
std::optional<std::uint32_t> heading_number_of(std::string_view style);

}  // namespace orvel_docx::docx_import
