/*
 * Finds out whether the numbers shown on headings can be produced by a few heading lists, and if
 * so rewrites the blocks to use them. HeadingCount derives the lists from the numbering records,
 * replays the document in three ways and keeps the replay with the fewest mismatched number texts.
 * headings_numbered_by_lists then accepts or rejects that result, marks the headings, and turns
 * list items that were counted along into numbered paragraphs. Block indexes tie these steps
 * together, so headings are marked before list blocks are split.
 */
#include "docx_text/heading_numbers.h"

#include <algorithm>
#include <limits>
#include <map>

#include "docx_model/chars.h"
#include "docx_text/list_items.h"
#include "docx_text/numbering.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_import {

namespace {

using docx_model::Block;
using docx_model::HeadingLevel;
using Counters = std::array<std::int64_t, 6>;

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
// Both helpers stop at the ends of the 64-bit range, where a plain step would be signed overflow,
// which is undefined.
std::int64_t less_one(std::int64_t v) { return v == kLeast ? v : v - 1; }
std::int64_t plus_one(std::int64_t v) { return v == kMost ? v : v + 1; }

// A heading style's number when it is 1 to 6.
std::optional<std::uint32_t> heading_level_of(std::string_view style) {
  const auto n = heading_number_of(style);
  if (n && *n >= 1 && *n <= 6) return n;
  return std::nullopt;
}

// Fills the heading levels above the first one a shifted list covers. h counts from 0, so h = 0
// gives the text "%1".
HeadingLevel default_level(std::size_t h) {
  HeadingLevel level;
  level.fmt = "decimal";
  level.text = "%" + std::to_string(h + 1);
  level.start = 1;
  return level;
}

// One heading list: six levels and the shift from list level to heading
// level.
struct HeadingList {
  HeadingLevels levels;
  // Added to a list level counted from 0, it gives a heading level counted from 0: with offset 1,
  // list level 0 is heading level 2.
  std::int32_t offset = 0;
};

// What one count gives.
struct Simulation {
  // A mismatched heading keeps 0 in list_of and level_of. As 0 is also a real list index, mismatch
  // has to be looked at first.
  std::vector<bool> mismatch;                                               // per numbered heading
  std::vector<std::size_t> list_of;                                         // per numbered heading
  std::vector<std::uint32_t> level_of;                                      // per numbered heading
  std::vector<std::pair<std::size_t, std::int64_t>> restarts;               // block index, value
  std::vector<std::optional<std::pair<std::size_t, std::uint32_t>>> steps;  // per candidate
  std::size_t mismatches = 0;
};

// position indexes Best::list_order, not the lists of HeadingCount, and level runs from 1 to 6.
// Both count only when found is true.
struct StepEntry {
  bool found = false;
  std::uint32_t position = 0;
  std::uint32_t level = 0;
};

struct Best {
  Simulation sim;
  std::vector<std::size_t> list_order;
  std::vector<StepEntry> step_table;
};

// The state of one call: the numbered headings, the lists and the budget.
class HeadingCount {
 public:
  // Keeps references, so blocks and movers must outlive the object. Call choose_lists once, and
  // only when empty() is false, before best.
  HeadingCount(const std::vector<Block>& blocks, const std::vector<Mover>& movers)
      : blocks_(blocks), movers_(movers) {
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      if (blocks[b].work.numbering) headings_.push_back(b);
    }
  }

  bool empty() const { return headings_.empty(); }
  std::size_t count() const { return headings_.size(); }
  std::size_t heading_block(std::size_t k) const { return headings_[k]; }
  const std::vector<std::optional<HeadingList>>& lists() const { return lists_; }

  // Groups the headings by definition in order of first appearance. The largest group becomes list
  // 0, the only one modes 1 and 2 count in; on a tie the earlier group wins. Without headings
  // there would be no groups[main] to read.
  void choose_lists() {
    std::vector<std::pair<std::string, std::size_t>> groups;  // definition, headings
    for (std::size_t b : headings_) {
      const std::string& id = info(b).abstract_id;
      auto found =
          std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == id; });
      if (found == groups.end()) {
        groups.emplace_back(id, 1);
      } else {
        ++found->second;
      }
    }
    std::size_t main = 0;
    for (std::size_t g = 1; g < groups.size(); ++g) {
      if (groups[g].second > groups[main].second) main = g;
    }
    definitions_.push_back(groups[main].first);
    for (std::size_t g = 0; g < groups.size() && definitions_.size() < kMostLists; ++g) {
      if (g != main) definitions_.push_back(groups[g].first);
    }
    // lists_ stays parallel to definitions_: a definition that gives no usable list keeps an empty
    // slot, so an index from list_for fits both.
    for (const std::string& id : definitions_) lists_.push_back(list_of_definition(id));
  }

  // Replays mode 0, then 1 and 2, and replaces the result only on strictly fewer mismatches, so a
  // tie keeps the lower mode. budget_ is not refilled between replays or calls, so earlier ones
  // may use up the restart trials of later ones.
  Best best(bool with_steps) {
    Best best{simulate(0, with_steps), {}, {}};
    for (int mode : {1, 2}) {
      Simulation sim = simulate(mode, with_steps);
      if (sim.mismatches < best.sim.mismatches) best.sim = std::move(sim);
    }
    std::vector<std::pair<std::size_t, std::size_t>> tally;  // list, counted headings
    for (std::size_t k = 0; k < headings_.size(); ++k) {
      if (best.sim.mismatch[k]) continue;
      const std::size_t list = best.sim.list_of[k];
      auto found =
          std::find_if(tally.begin(), tally.end(), [&](const auto& t) { return t.first == list; });
      if (found == tally.end()) {
        tally.emplace_back(list, 1);
      } else {
        ++found->second;
      }
    }
    std::size_t front = 0;
    for (std::size_t t = 1; t < tally.size(); ++t) {
      // The list with the most counted headings goes to the front; the others keep the order in
      // which their first counted heading appears. Mismatched headings have no say.
      if (tally[t].second > tally[front].second) front = t;
    }
    if (!tally.empty()) best.list_order.push_back(tally[front].first);
    for (std::size_t t = 0; t < tally.size(); ++t) {
      if (t != front) best.list_order.push_back(tally[t].first);
    }
    best.step_table.resize(movers_.size());
    for (std::size_t c = 0; c < movers_.size(); ++c) {
      const auto& step = best.sim.steps[c];
      if (!step) continue;
      const auto at = std::find(best.list_order.begin(), best.list_order.end(), step->first);
      // A step in a list that no heading was counted in has no position to refer to, so it stays
      // not found.
      if (at == best.list_order.end()) continue;
      best.step_table[c] = {true, static_cast<std::uint32_t>(at - best.list_order.begin()),
                            step->second};
    }
    return best;
  }

 private:
  const docx_model::NumberInfo& info(std::size_t block) const {
    return *blocks_[block].work.numbering;
  }

  // Builds six heading levels from the first record of this definition. Each heading votes for an
  // offset: Heading2 at list level 0 gives 2 - 0 - 1 = 1. The most frequent offset wins, the
  // earlier one on a tie. A negative winner gives no list, since list level 0 would fall above
  // heading level 1.
  std::optional<HeadingList> list_of_definition(const std::string& id) const {
    const docx_model::NumberInfo* source = nullptr;
    std::vector<std::pair<std::int64_t, std::size_t>> votes;  // offset, count, in voting order
    for (std::size_t b : headings_) {
      const auto& n = info(b);
      if (n.abstract_id != id) continue;
      if (!source) source = &n;
      const auto heading = heading_level_of(blocks_[b].style);
      if (!heading) continue;
      const std::int64_t offset = std::int64_t{*heading} - n.level - 1;
      auto found = std::find_if(votes.begin(), votes.end(),
                                [&](const auto& v) { return v.first == offset; });
      if (found == votes.end()) {
        votes.emplace_back(offset, 1);
      } else {
        ++found->second;
      }
    }
    if (votes.empty() || !source || source->levels.size() != 6) return std::nullopt;
    std::size_t won = 0;
    for (std::size_t v = 1; v < votes.size(); ++v) {
      if (votes[v].second > votes[won].second) won = v;
    }
    if (votes[won].first < 0) return std::nullopt;
    const auto offset = static_cast<std::int32_t>(std::min<std::int64_t>(votes[won].first, 6));
    HeadingList list{{}, offset};
    for (std::size_t h = 0; h < 6; ++h) {
      // Heading levels before the offset have no list level behind them. With offset 1, index 0
      // gets the default, and source level 0 with the text "%1." lands at index 1 as "%2.".
      if (static_cast<std::int64_t>(h) < offset) {
        list.levels.push_back(default_level(h));
        continue;
      }
      auto shifted =
          shift_heading_level(source->levels[h - static_cast<std::size_t>(offset)], offset);
      if (!shifted) return std::nullopt;
      list.levels.push_back(std::move(*shifted));
    }
    for (const auto& level : list.levels) {
      if (std::count(level.text.begin(), level.text.end(), '%') > 6) return std::nullopt;
    }
    return list;
  }

  // Six counters of a list at their starts.
  static Counters fresh(const std::optional<HeadingList>& list) {
    // Counters wait one below their start because count_at adds one before a number is shown:
    // start 1 is stored as 0, start 0 as -1. An empty slot gets zeros, and simulate doesn't count
    // in it.
    Counters c{};
    if (list) {
      for (std::size_t i = 0; i < 6; ++i) c[i] = less_one(list->levels[i].start);
    }
    return c;
  }

  // Counts one heading at level h (from 1) and sets deeper levels back to wait for their start. A
  // level whose restart is below h is left running: with restart 1, level 3 goes on after a level
  // 2 heading and starts over after a level 1. Restart 0 is below every h, so that level never
  // starts over.
  static void count_at(const HeadingList& list, Counters& c, std::uint32_t h) {
    c[h - 1] = plus_one(c[h - 1]);
    for (std::uint32_t d = h + 1; d <= 6; ++d) {
      const auto& restart = list.levels[d - 1].restart;
      if (restart && *restart < h) continue;
      c[d - 1] = less_one(list.levels[d - 1].start);
    }
  }

  static std::string shown(const HeadingList& list, const Counters& c, std::uint32_t h) {
    return std::string(orvel_base::trim_white_space(heading_number_text(list.levels, c, h - 1)));
  }

  // The list a record counts in under `mode`, or nothing.
  std::optional<std::size_t> list_for(int mode, const std::string& abstract_id) const {
    // Mode 0 gives each chosen definition its own list, mode 1 counts every record in list 0, and
    // mode 2 counts only records of the main definition and leaves the rest without a list.
    if (mode == 1) return 0;
    if (mode == 2)
      return abstract_id == definitions_[0] ? std::optional<std::size_t>(0) : std::nullopt;
    const auto at = std::find(definitions_.begin(), definitions_.end(), abstract_id);
    if (at == definitions_.end()) return std::nullopt;
    return static_cast<std::size_t>(at - definitions_.begin());
  }

  // Replays the document once, counting each heading and comparing the text the list would show
  // with the recorded one. Only matches move the counters, so one odd heading doesn't spoil the
  // numbers after it.
  Simulation simulate(int mode, bool with_steps) {
    Simulation sim;
    sim.mismatch.assign(headings_.size(), false);
    sim.list_of.assign(headings_.size(), 0);
    sim.level_of.assign(headings_.size(), 0);
    sim.steps.assign(movers_.size(), std::nullopt);
    const std::size_t in_play = mode == 0 ? lists_.size() : 1;
    std::vector<Counters> counters;
    std::vector<std::optional<std::string>> last_instance(in_play);
    for (std::size_t k = 0; k < in_play; ++k) counters.push_back(fresh(lists_[k]));

    std::size_t next_mover = 0;
    for (std::size_t k = 0; k < headings_.size(); ++k) {
      const std::size_t b = headings_[k];
      // Movers are merged in by block index, which needs them sorted by it. They are counted
      // before the heading because they may advance the same counters; those after the last
      // numbered heading get no step.
      for (; next_mover < movers_.size() && movers_[next_mover].block_index <= b; ++next_mover) {
        if (!with_steps) continue;
        const Mover& m = movers_[next_mover];
        if (!m.linked) continue;
        const auto list = list_for(mode, m.abstract_id);
        if (!list || !lists_[*list]) continue;
        const auto [fits, h] = level_matches_list(m.list_levels, m.list_level,
                                                  lists_[*list]->levels, lists_[*list]->offset);
        if (!fits) continue;
        // The count is a trial: if the shown text differs from the mover's own, the counters go
        // back as if the mover were not there.
        const Counters kept = counters[*list];
        count_at(*lists_[*list], counters[*list], h);
        if (shown(*lists_[*list], counters[*list], h) == m.number_text) {
          sim.steps[next_mover] = std::pair{*list, h};
        } else {
          counters[*list] = kept;
        }
      }

      const auto& n = info(b);
      auto mismatch = [&] {
        sim.mismatch[k] = true;
        ++sim.mismatches;
      };
      const auto heading = heading_level_of(blocks_[b].style);
      const auto list = list_for(mode, n.abstract_id);
      if (!heading || !list || !lists_[*list]) {
        mismatch();
        continue;
      }
      const HeadingList& hl = *lists_[*list];
      const auto [fits, h] =
          level_matches_list(n.levels, static_cast<std::uint32_t>(n.level), hl.levels, hl.offset);
      if (!fits) {
        mismatch();
        continue;
      }
      const Counters kept = counters[*list];
      count_at(hl, counters[*list], h);
      bool counted = shown(hl, counters[*list], h) == n.number_text;
      // A jump in the numbers is accepted only where the numbering instance differs from that of
      // the last heading counted in this list, so the first one can't restart. If the count gives
      // 4 but the text says "1", v = 1 can match under a plain decimal format and is recorded as a
      // restart.
      if (!counted && last_instance[*list] && *last_instance[*list] != n.num_id) {
        for (std::int64_t v = 0; v <= kMostRestartValue; ++v) {
          // Each tried value costs one unit of a budget shared by all replays, which bounds the
          // work on documents with many instances. Once it is spent, such headings become
          // mismatches.
          if (budget_ == 0) break;
          --budget_;
          counters[*list][h - 1] = v;
          if (shown(hl, counters[*list], h) == n.number_text) {
            sim.restarts.emplace_back(b, v);
            counted = true;
            break;
          }
        }
      }
      if (!counted) {
        // This undoes both the count and the last tried restart value. last_instance also stays,
        // so the next heading is compared with the last one that counted.
        counters[*list] = kept;
        mismatch();
        continue;
      }
      last_instance[*list] = n.num_id;
      sim.list_of[k] = *list;
      sim.level_of[k] = h;
    }
    return sim;
  }

  const std::vector<Block>& blocks_;
  const std::vector<Mover>& movers_;
  std::vector<std::size_t> headings_;  // block indexes of the numbered headings
  std::vector<std::string> definitions_;
  std::vector<std::optional<HeadingList>> lists_;
  std::size_t budget_ = kTrialBudget;
};

// True when the steps of some list block disagree: some of its linked
// items were found and others not, or every linked item was but some item
// has no link.
bool steps_disagree(const std::vector<Block>& blocks, const std::vector<StepEntry>& table) {
  for (const Block& block : blocks) {
    if (block.kind != "list" || block.items.empty()) continue;
    // A list block must be converted whole or not at all. Three linked items with two found
    // disagree; with none found the block simply stays a list.
    std::size_t linked = 0, found = 0;
    for (const auto& item : block.items) {
      if (item.step_link == 0) continue;
      ++linked;
      if (item.step_link <= table.size() && table[item.step_link - 1].found) ++found;
    }
    if (found > 0 && found < linked) return true;
    if (found > 0 && found == linked && linked < block.items.size()) return true;
  }
  return false;
}

// Links count from 1 and 0 means no link, hence the minus one. The pointer is into the table, so
// it holds only while the table is unchanged.
const StepEntry* entry_of(const std::vector<StepEntry>& table, std::uint32_t link) {
  if (link == 0 || link > table.size() || !table[link - 1].found) return nullptr;
  return &table[link - 1];
}

}  // namespace

// Sets no upper limit: "Heading9" gives 9, and heading_level_of narrows the result to 1 to 6.
std::optional<std::uint32_t> heading_number_of(std::string_view style) {
  if (!style.starts_with("Heading")) return std::nullopt;
  return attr_u32(style.substr(7));
}

docx_model::NumberInfo number_info_of(const std::optional<std::string>& instance_id,
                                      std::uint32_t list_level, std::string number_text,
                                      const std::pair<std::string, HeadingLevels>& levels) {
  docx_model::NumberInfo info;
  info.num_id = instance_id.value_or("");
  info.abstract_id = levels.first;
  info.levels = levels.second;
  // List levels count from 0, so 8 is the ninth and deepest level of a Word list. A deeper value
  // is capped, not refused.
  info.level = std::min<std::uint32_t>(list_level, 8);
  info.number_text = std::string(orvel_base::trim_white_space(number_text));
  return info;
}

namespace {

// A level text with each placeholder moved by `offset`; nothing when one
// would leave 1 to 6.
std::optional<std::string> shifted_text(const std::string& text, std::int32_t offset) {
  std::string out;
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Only one digit belongs to a placeholder, so "%12" is placeholder 1 followed by a literal 2.
    // With offset 1, "%1.%2" becomes "%2.%3", while "%6" would become 7 and fails the whole text.
    if (c == '%' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
      const std::int64_t shifted = std::int64_t{text[i + 1] - '0'} + offset;
      if (shifted < 1 || shifted > 6) return std::nullopt;
      out += '%';
      out += std::to_string(shifted);
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<HeadingLevel> shift_heading_level(const HeadingLevel& level, std::int32_t offset) {
  auto text = shifted_text(level.text, offset);
  if (!text) return std::nullopt;
  HeadingLevel out = level;
  out.text = std::move(*text);
  // Restart 0 means never, not a level, so it is kept as it is; other values name a level and move
  // with the text.
  if (level.restart && *level.restart != 0) {
    const std::int64_t shifted = std::int64_t{*level.restart} + offset;
    if (shifted < 1 || shifted > 6) return std::nullopt;
    out.restart = static_cast<std::uint32_t>(shifted);
  }
  return out;
}

// Tells whether a record's level is the same as the list's level after the shift, and gives the
// heading level from 1: list level 1 with offset 1 is heading level 3. Start values and the
// target's restart are not compared. The number means something only when the first member is
// true.
std::pair<bool, std::uint32_t> level_matches_list(const HeadingLevels& record_levels,
                                                  std::uint32_t list_level,
                                                  const HeadingLevels& list, std::int32_t offset) {
  const std::int64_t at = std::int64_t{list_level} + offset;
  if (at > 5 || at < 0 || list_level >= record_levels.size() || list.size() != 6) return {false, 0};
  const HeadingLevel& source = record_levels[list_level];
  const HeadingLevel& target = list[static_cast<std::size_t>(at)];
  // As shift_heading_level, whose restart must also stay within 1 to 6.
  if (source.restart && *source.restart != 0) {
    const std::int64_t restart = std::int64_t{*source.restart} + offset;
    if (restart < 1 || restart > 6) return {false, 0};
  }
  if (source.fmt != target.fmt || source.legal != target.legal) return {false, 0};
  const auto text = shifted_text(source.text, offset);
  const bool same = text && *text == target.text;
  return {same, static_cast<std::uint32_t>(at + 1)};
}

std::string heading_number_text(const HeadingLevels& levels, const Counters& counters,
                                std::size_t index) {
  if (index >= levels.size() || levels.size() < 6) return {};
  std::string text = levels[index].text;
  // Each pass replaces one placeholder throughout the text. With "%1.%2" and counters 2 and 3 in
  // decimal, the text goes from "%1.3" to "2.3".
  for (char p = '6'; p >= '1'; --p) {
    const std::string placeholder{'%', p};
    if (text.find(placeholder) == std::string::npos) continue;
    const std::size_t of = static_cast<std::size_t>(p - '1');
    // A level still waiting for a start of 0 holds -1, which would turn into a huge number in the
    // unsigned conversion; it is shown as 0.
    const std::int64_t value = std::max<std::int64_t>(counters[of], 0);
    const std::string number =
        format_number(static_cast<std::uint64_t>(value),
                      levels[index].legal ? legal_format(levels[of].fmt) : levels[of].fmt);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // compare cuts its range at the end of the text, so a lone last "%" is simply copied.
      if (text.compare(i, 2, placeholder) == 0) {
        out += number;
        ++i;
      } else {
        out += text[i];
      }
    }
    text = std::move(out);
  }
  return text;
}

// Returns nothing, with the blocks untouched, when there are no numbered headings or too few
// match. Otherwise it changes the blocks in place and returns the levels they refer to.
std::optional<HeadingNumbering> headings_numbered_by_lists(std::vector<Block>& blocks,
                                                           const std::vector<Mover>& movers) {
  HeadingCount count(blocks, movers);
  if (count.empty()) return std::nullopt;
  count.choose_lists();
  Best best = count.best(true);
  // If some list block could be converted only in part, everything is counted again without steps.
  // The new step table has nothing found, so all list blocks stay lists.
  if (steps_disagree(blocks, best.step_table)) best = count.best(false);

  const std::size_t n = count.count(), m = best.sim.mismatches;
  // At most a quarter may mismatch: of 8 headings, 2 are accepted (8 > 8 is false) and 3 are not
  // (12 > 8).
  if (4 * m > n || m == n) return std::nullopt;

  for (const auto& [b, v] : best.sim.restarts) blocks[b].number_at = v;
  std::map<std::size_t, std::size_t> heading_at;  // block index to numbered heading
  for (std::size_t k = 0; k < n; ++k) heading_at[count.heading_block(k)] = k;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    Block& block = blocks[b];
    if (!block.style.starts_with("Heading")) continue;
    // The record is taken out of the block here, and HeadingCount reads it through its reference
    // to the blocks. From here on, count must not run another replay.
    const auto numbering = std::move(block.work.numbering);
    block.work.numbering.reset();
    const auto k = heading_at.find(b);
    const auto style_level = heading_level_of(block.style);
    if (!numbering || k == heading_at.end()) {
      // A heading that had no number is switched off explicitly, so that it doesn't take one from
      // the heading list.
      block.number_off = true;
      continue;
    }
    // A mismatched heading keeps its leading number run as ordinary text; these are the ones
    // reported in left_as_text.
    if (best.sim.mismatch[k->second] || !style_level) {
      block.number_off = true;
      block.number_at.reset();
      continue;
    }
    const auto position =
        std::find(best.list_order.begin(), best.list_order.end(), best.sim.list_of[k->second]);
    // The list is always found, because every list with a counted heading was put in list_order.
    block.number_list = static_cast<std::uint32_t>(position - best.list_order.begin());
    const std::uint32_t level = best.sim.level_of[k->second];
    // 0 stands for the level of the style itself; a Heading2 counted at level 3 stores 3.
    block.number_level = level != *style_level ? level : 0;
    // The list now produces the number, so its literal copy is removed to avoid showing it twice.
    // Only a first run that is exactly the number and one space is dropped.
    if (!block.runs.empty() && block.runs.front().text == numbering->number_text + " ")
      block.runs.erase(block.runs.begin());
  }

  const bool any_step = std::any_of(best.step_table.begin(), best.step_table.end(),
                                    [](const StepEntry& e) { return e.found; });
  if (any_step) {
    // One list block can become several paragraphs, which shifts the indexes of all later blocks,
    // so the result is built aside after all work by index is done.
    std::vector<Block> out;
    out.reserve(blocks.size());
    for (Block& block : blocks) {
      if (block.kind == "p") {
        if (const StepEntry* e = entry_of(best.step_table, block.work.step_link)) {
          block.number_list = e->position;
          block.number_step = e->level;
        }
      } else if (block.kind == "list" && !block.items.empty() &&
                 std::all_of(block.items.begin(), block.items.end(), [&](const auto& item) {
                   return entry_of(best.step_table, item.step_link) != nullptr;
                 })) {
        // Each item becomes a paragraph of its own that carries its list position and step level,
        // and the list block itself is dropped.
        for (auto& item : block.items) {
          const StepEntry* e = entry_of(best.step_table, item.step_link);
          Block p;
          p.kind = "p";
          p.style = "Body";
          p.runs = std::move(item.runs);
          p.line_height = std::move(item.line_height);
          p.space_before_pt = item.space_before_pt;
          p.space_after_pt = item.space_after_pt;
          p.number_list = e->position;
          p.number_step = e->level;
          out.push_back(std::move(p));
        }
        continue;
      }
      out.push_back(std::move(block));
    }
    blocks = std::move(out);
  }

  HeadingNumbering result;
  result.left_as_text = m;
  const auto& lists = count.lists();
  // Follows list_order, so number_list 0 on a block refers to numbers and number_list i to lists[i
  // - 1]. Changing the order here would break those references.
  for (std::size_t i = 0; i < best.list_order.size(); ++i) {
    const auto& list = lists[best.list_order[i]];
    HeadingLevels levels = list ? list->levels : HeadingLevels{};
    if (i == 0) {
      result.numbers = std::move(levels);
    } else if (result.lists.size() < kMostLists - 1) {
      result.lists.push_back(std::move(levels));
    }
  }
  return result;
}

}  // namespace orvel_docx::docx_import
