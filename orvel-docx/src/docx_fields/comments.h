// Word's comments as the editor's threads, and the small operations the
// body pass uses while reading notes, changes and content controls.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx_model/records.h"

namespace orvel_docx::docx_import {

struct Comments {
  std::vector<docx_model::Thread> threads;
  // Replies whose parent could not be traced (not in the file, answering
  // themselves, or more than 18 comments up), each kept as a thread.
  std::uint64_t orphans = 0;
};

// The threads of word/comments.xml in document order, each with its replies
// as word/commentsExtended.xml (empty when absent) links them. Malformed XML
// ends the reading with what was read.
Comments read_comments(std::string_view comments_xml, std::string_view extended_xml);
// A reply is traced through at most this many comment ids.
inline constexpr std::size_t kMaxReplyChain = 18;

// The import note for replies kept as comments of their own; empty for 0.
std::string orphan_note(std::uint64_t count);

// The note references of some XML in order: ("foot" or "end", w:id).
std::vector<std::pair<std::string, std::string>> note_refs(std::string_view xml);

// Whether a recorded change has exactly this id.
bool has_change(const std::vector<docx_model::Change>& changes, std::string_view id);
// The changes whose id is in `ids`, in their order.
std::vector<docx_model::Change> changes_in(const std::vector<docx_model::Change>& changes,
                                           const std::set<std::string>& ids);

// An open content control of the body pass: its level (0 in a paragraph or
// outside tables, 1 a row, 2 or 3 a cell, 9 deeper) and its flag.
struct OpenControl {
  int level = 0;
  bool flag = false;
};
// For a starting control of level 2: some open control is flagged at a level
// other than 2; for any other level: some open control is flagged at level 0
// or 1.
bool open_control_test(const std::vector<OpenControl>& open, int level);

}  // namespace orvel_docx::docx_import
