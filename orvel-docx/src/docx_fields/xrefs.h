// Word's cross-references (REF and PAGEREF fields pointing at bookmarks) as
// the editor's live references: which bookmarks references use, how a
// reference without a telling switch shows its target, caption labels, and
// the pass that resolves each reference against the targets the document
// really has once the body is read.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "docx_model/records.h"

namespace orvel_docx::docx_import {

// The bookmark names REF fields refer to (at most 2000), from the raw text
// of word/document.xml: each field's instruction joined from all its
// w:instrText pieces (nested fields apart), and every w:fldSimple w:instr;
// and the names of the legacy form fields, whose bookmarks carry them.
std::set<std::string> ref_targets(std::string_view document_xml);
inline constexpr std::size_t kMaxRefTargets = 2000;

// How a REF without \p, \r, \n or \w shows its target, from the text it
// showed: "number" (digits, "-" and "." only, or Roman numerals), "label"
// (two words: fig..., tab... or eq... and one beginning with a digit), else
// "text".
std::string ref_show(std::string_view shown);

// Whether the text of a paragraph before its SEQ field is a caption label
// ("Figure", "Tab.", "Abbildung" ...), trailing numbers and dashes aside.
bool is_label(std::string_view text);

// What the document has to point at, built once the body is read.
struct XrefTargets {
  std::set<std::string> marks;                         // bookmarks kept as Run.mark
  std::set<std::string> text_numbered;                 // bookmarks in paragraphs numbered as text
  std::map<std::string, std::string> bookmarks;        // bookmark -> id of its paragraph block
  std::set<std::string> bare_captions;                 // Caption-style blocks without a kind
  std::map<std::string, std::string> paragraph_texts;  // block id -> the text it shows
  std::set<std::string> caption_targets;               // blocks with an id and a caption kind
};

struct XrefCounters {
  std::uint64_t groups = 0;   // "fldref{}" groups made, from 1
  std::uint64_t partial = 0;  // references to part of a paragraph, kept as text
};

// Resolves every reference among `runs` in place: kept live (Run.xref a
// block id), kept as a Word field showing its text ("fldref{}"), or turned
// into the text Word showed.
void resolve_xrefs(const XrefTargets& targets, XrefCounters& counters,
                   std::vector<docx_model::Run>& runs);
// The same for every run of a block at every depth (lists, cells, nested
// blocks), so that references inside tables resolve too.
void resolve_xrefs(const XrefTargets& targets, XrefCounters& counters, docx_model::Block& block);

// The import note for references kept as text because they pointed at part
// of a paragraph; empty for 0.
std::string partial_note(std::uint64_t count);

// A bookmark open in the body: found again at its end by its w:id.
struct OpenBookmark {
  std::string id;
  std::string name;
  std::size_t at = 0;
};
// Word's own "last place edited" bookmark is never kept.
inline bool bookmark_kept(std::string_view name) { return name != "_GoBack"; }
// The first open bookmark with this w:id, or null.
const OpenBookmark* open_bookmark(const std::vector<OpenBookmark>& open, std::string_view id);

}  // namespace orvel_docx::docx_import
