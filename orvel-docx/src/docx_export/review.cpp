// Review marks: the write's one walk over every run container, the comment
// numbers and packed changes, and the pass that turns each run's change id
// and thread ids into what the run writer writes ("w:ins"/"w:del" and the
// comment ranges). The model's values never reach the part as they stand:
// a run's change becomes a change this pass packed or nothing, and its
// comments become markers of numbers this pass handed out.
#include <charconv>

#include "docx_export/state.h"

namespace orvel_docx::docx_export {

// Prepares comments and tracked changes so that the run writer needs no lookups of its own.
// work_of makes the copy that is later rewritten, number_review builds the number tables, and
// review_marks then replaces the ids in the copied runs with packed changes and short markers.
// comment_marks turns those markers into XML, checking them against the count number_review left
// in WriteState, and place_detached puts in the threads that no run mentions. Both passes of
// review_marks rely on each_run_list visiting runs in the same order with the same story numbers.
Work work_of(const model::Document& d) {
  Work w;
  w.blocks = d.blocks;
  w.notes = d.notes;
  w.furniture = d.furniture;
  w.section_furniture.reserve(d.sections.size());
  for (const auto& s : d.sections) w.section_furniture.push_back(s.furniture);
  return w;
}

namespace {

using Visit = std::function<void(std::vector<model::Run>&, int, Place)>;

// Carries the story counter through the recursion, so every marked text box gets a fresh number.
// The order of visits also decides which run counts as the first or last of a comment.
struct Walk {
  const Visit& visit;
  int next_story = 1;

  void blocks(std::vector<model::Block>& list, int story, Place place) {
    for (auto& b : list) block(b, story, place);
  }

  void block(model::Block& b, int story, Place place) {
    if (b.kind == "textbox") {
      // A text box is a story of its own in Word.
      const int own = story == kUnmarked ? kUnmarked : next_story++;
      // The box's own runs take no comment marks; its inner blocks do, under the new story. A box
      // inside unmarked text stays unmarked and uses no number.
      visit(b.runs, kUnmarked, place);
      blocks(b.blocks, own, place);
      return;
    }
    const bool bibliography = b.kind == "bibliography";
    visit(b.runs, story, place);
    for (auto& item : b.items) visit(item.runs, bibliography ? kUnmarked : story, place);
    for (auto& item : b.bib_items) visit(item.runs, kUnmarked, place);
    for (auto* rows : {&b.head, &b.rows})
      for (auto& row : *rows)
        for (auto& cell : row) {
          // The table writer writes a cell's blocks when it has any, else its runs.
          visit(cell.runs, cell.blocks.empty() ? story : kUnmarked, place);
          // Both lists of a cell are visited in either case, so every run is counted and
          // rewritten. The cell's blocks stay in the surrounding story, so one comment can span
          // several cells.
          blocks(cell.blocks, story, place);
        }
    blocks(b.blocks, story, place);
  }
};

// Ten digits can still be too large: 4294967296 passes the length test and is refused by
// from_chars.
bool digits_u32(std::string_view s, std::uint32_t& out) {
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

}  // namespace

// One Walk serves the whole call, so notes continue the numbering after the body's text boxes,
// each note being its own story. Furniture is walked unmarked: its changes are still resolved, but
// its comments are cleared.
void each_run_list(Work& work, const Visit& visit) {
  Walk walk{visit};
  walk.blocks(work.blocks, kBodyStory, Place::body);
  for (auto& note : work.notes) visit(note.runs, walk.next_story++, Place::note);
  for (auto& f : work.furniture) walk.blocks(f.blocks, kUnmarked, Place::furniture);
  for (auto& list : work.section_furniture)
    for (auto& f : list) walk.blocks(f.blocks, kUnmarked, Place::furniture);
}

// Numbers run through threads and replies together, from 0: thread A with replies B and C, then
// thread D, get 0, 1, 2 and 3, and A's list is 0, 1, 2.
Review number_review(WriteState& ws, const model::Document& d) {
  Review r;
  std::uint32_t n = 0;
  std::uint32_t repeated = 0;
  for (const auto& thread : d.comments) {
    // A repeated thread is dropped along with its replies, all of which count as lost; a repeated
    // reply is dropped alone. The kept copy therefore holds exactly the replies that were
    // numbered.
    if (r.numbers.contains(thread.id)) {
      repeated += 1 + static_cast<std::uint32_t>(thread.replies.size());
      continue;
    }
    model::Thread kept = thread;
    kept.replies.clear();
    std::vector<std::uint32_t> list{n};
    r.numbers[thread.id] = n++;
    for (const auto& reply : thread.replies) {
      if (r.numbers.contains(reply.id)) {
        ++repeated;
        continue;
      }
      r.numbers[reply.id] = n;
      list.push_back(n++);
      kept.replies.push_back(reply);
    }
    r.thread_numbers[thread.id] = std::move(list);
    r.threads.push_back(std::move(kept));
  }
  if (repeated) ws.lose("comment", repeated);
  ws.comment_count = n;

  std::uint32_t number = 0;
  // Changes are numbered from 1. A kind other than "del" is written as an insertion, and a later
  // change with the same id replaces the earlier one.
  for (const auto& c : d.changes) {
    ++number;
    const std::string kind = c.kind == "del" ? "del" : "ins";
    r.changes[c.id] = kind + '\x01' + std::to_string(number) + '\x01' + c.author + '\x01' +
                      (c.at.empty() ? std::string("2026-01-01T00:00:00Z") : c.at);
  }
  return r;
}

// Needs two walks, because a range's last run is known only once all runs have been seen. Run it
// once per Work: afterwards the comments hold markers, not thread ids.
void review_marks(Work& work, Review& review) {
  // The story and the first and last run index of each thread's range.
  struct Range {
    int story = 0;
    std::size_t first = 0, last = 0;
  };
  std::unordered_map<std::string, Range> ranges;
  std::size_t i = 0;
  each_run_list(work, [&](std::vector<model::Run>& runs, int story, Place) {
    for (auto& run : runs) {
      if (story != kUnmarked)
        for (const auto& c : run.comments) {
          // The story where a thread first appears wins, and mentions in other stories are
          // ignored. A comment on runs 4, 5 and 9 of one story gets the range 4 to 9.
          const auto [it, fresh] = ranges.try_emplace(c, Range{story, i, i});
          if (!fresh && it->second.story == story) it->second.last = i;
        }
      ++i;
    }
  });
  i = 0;
  each_run_list(work, [&](std::vector<model::Run>& runs, int story, Place) {
    for (auto& run : runs) {
      // An empty or unknown change id leaves the run without a change.
      const auto change =
          run.change.empty() ? review.changes.end() : review.changes.find(run.change);
      run.change = change == review.changes.end() ? std::string() : change->second;
      std::vector<std::string> marks;
      if (story != kUnmarked)
        for (const auto& c : run.comments) {
          const auto numbers = review.thread_numbers.find(c);
          const auto range = ranges.find(c);
          if (numbers == review.thread_numbers.end() || range == ranges.end() ||
              range->second.story != story)
            continue;
          // The whole thread opens and closes together, replies included. In a range of a single
          // run both tests hold, so that run gets both kinds of marker.
          if (range->second.first == i)
            for (auto m : numbers->second) marks.push_back("<" + std::to_string(m));
          if (range->second.last == i)
            for (auto m : numbers->second) marks.push_back(">" + std::to_string(m));
        }
      run.comments = std::move(marks);
      ++i;
    }
  });
  // Threads no marked run mentions are gathered here for place_detached, in thread order.
  review.detached.clear();
  for (const auto& t : review.threads)
    if (!ranges.contains(t.id))
      for (auto m : review.thread_numbers[t.id]) review.detached.push_back(m);
}

// "<3" gives a range start before the run; ">3" gives the range end and the visible reference
// after it. Malformed markers and numbers not handed out are skipped.
std::pair<std::string, std::string> comment_marks(const WriteState& ws, const model::Run& run) {
  std::string before, after;
  for (const auto& c : run.comments) {
    std::uint32_t n = 0;
    if (c.size() < 2 || (c[0] != '<' && c[0] != '>') ||
        !digits_u32(std::string_view(c).substr(1), n) || n >= ws.comment_count)
      continue;
    const std::string id = std::to_string(n);
    if (c[0] == '<')
      before += R"(<w:commentRangeStart w:id=")" + id + R"("/>)";
    else
      after +=
          R"(<w:commentRangeEnd w:id=")" + id +
          R"("/><w:r><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr><w:commentReference w:id=")" +
          id + R"("/></w:r>)";
  }
  return {before, after};
}

// Puts all the starts and then all the ends at one point, in the first paragraph of the body, or
// in a new paragraph at the front when there is none.
void place_detached(std::string& body, const std::vector<std::uint32_t>& detached) {
  if (detached.empty()) return;
  std::string marks;
  for (auto n : detached) marks += R"(<w:commentRangeStart w:id=")" + std::to_string(n) + R"("/>)";
  for (auto n : detached) {
    const std::string id = std::to_string(n);
    marks +=
        R"(<w:commentRangeEnd w:id=")" + id +
        R"("/><w:r><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr><w:commentReference w:id=")" +
        id + R"("/></w:r>)";
  }
  // The writer opens every paragraph as "<w:p>", its properties first.
  std::size_t at = body.find("<w:p>");
  if (at == std::string::npos) {
    body.insert(0, "<w:p>" + marks + "</w:p>");
    return;
  }
  // Skips the 5 characters of the opening tag and then any properties block, whose end tag is 8
  // long; the properties must stay the paragraph's first child.
  at += 5;
  if (body.compare(at, 7, "<w:pPr>") == 0) {
    const std::size_t end = body.find("</w:pPr>", at);
    if (end != std::string::npos) at = end + 8;
  }
  body.insert(at, marks);
}

}  // namespace orvel_docx::docx_export
