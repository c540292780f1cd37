// The Word writer's working state and the functions its files share. One
// `WriteState` is made for each write and passed down to every writer, so a
// write depends only on its document: the same model gives the same bytes,
// whatever was saved before (only the document properties' times differ).
//
// Every function here returns text and never fails: a value outside what
// the writer accepts leaves out that one property or object, and a lost
// object that the person would miss (a kept part, a field, a drawing) is
// counted in `WriteState::lost` for the save's notes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "docx_model/chars.h"
#include "docx_model/records.h"
#include "docx_model/validators.h"

namespace orvel_docx::docx_export {

namespace model = docx_model;

// ---- package texts (package.cpp) -------------------------------------------

inline constexpr std::string_view kXmlDecl =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
// The namespace declarations of the writer's own parts, from the first space
// to the closing quote of mc:Ignorable.
extern const std::string_view kMainNs;
inline constexpr std::string_view kRelsOpen =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
inline constexpr std::string_view kRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline constexpr std::string_view kWml =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// The relationship list of one part: ids "rId10", "rId11", ... in the order
// they are issued. Two adds of one target give two entries.
struct Rels {
  struct Entry {
    std::string id, type, target;
    bool external = false;
  };
  std::vector<Entry> entries;
  std::uint32_t next = 10;
  // The first internal entry of each target.
  std::unordered_map<std::string, std::string> internal;

  std::string add(std::string type, std::string target, bool external);
  // An internal entry under `id` where that id is free, of Word's form
  // ("rId" and a number) and not one the writer gives its own parts ("rId1"
  // to "rId4"), else under a new one; the id it got.
  std::string add_as(std::string id, std::string type, std::string target);
  std::unordered_set<std::string> reserved;  // ids add_as gave out
  // The id of the first internal relationship to `target`, or nothing.
  std::optional<std::string> internal_to(const std::string& target) const;
  // The relationships text, or the empty text when there are no entries.
  std::string xml() const;
};

// The package's pictures: (file name, bytes), zipped as "word/media/{name}".
using Media = std::vector<std::pair<std::string, std::string>>;

// ---- numbering variants (variants.cpp) ------------------------------------

struct HiddenNum {
  std::uint32_t kind = 0;  // list kind code 1..6
  std::uint16_t mask = 0;  // levels whose marker is hidden
  std::string key;         // level_marks_key
  bool operator==(const HiddenNum&) const = default;
};

// ---- cross-reference targets (fields.cpp) ----------------------------------

struct XrefTarget {
  std::uint32_t id = 0;
  std::string name;
  bool caption = false;
};

// ---- the write ---------------------------------------------------------------

struct WriteState {
  // Set before the body is written.
  std::string body_font;
  bool headings_numbered = false;
  bool widow_default_off = false;
  std::vector<std::string> kept_table_styles;
  std::unordered_map<std::string, std::string> look_fonts;  // style id to its look's font
  // Style id to its look's space before and after, in points.
  std::unordered_map<std::string, std::pair<std::optional<float>, std::optional<float>>>
      look_spaces;
  // Each paragraph style's size and font as written in the styles part.
  std::unordered_map<std::string, std::pair<float, std::string>> style_faces;
  std::vector<std::uint32_t> heading_num_now;
  std::vector<HiddenNum> hidden_nums;
  std::uint32_t heading_restarts_written = 0;
  std::uint32_t heading_restarts_total = 0;
  // True while the body walk writes a top-level block: only those headings
  // take restart instances, as only they have restart triples.
  bool top_level = false;
  // Set by the body walk for a paragraph that a horizontal rule follows: the
  // paragraph draws the rule as its own bottom border (the form the reader
  // takes apart again) and the rule writes no paragraph of its own, which
  // would stand a line high. Taken back by the paragraph it is meant for.
  bool rule_below = false;
  // Set by the body walk for a paragraph that a page break comes before: the
  // break is the paragraph's first run, as Word writes it, rather than a
  // paragraph of its own, which would stand a line high at the foot of the
  // page before (and make a page of its own when that page is full).
  bool break_before = false;
  // The table being written is followed by an empty paragraph of the body,
  // which stands between it and what comes next: no paragraph of its own.
  bool paragraph_after_table = false;
  std::vector<std::string> picture_bullets;
  // One numbering instance per numbered list, w:numId 40000 + k: (the
  // abstract numbering it counts in, the number of its first item), so that
  // each list starts where the document says and not after the list before.
  std::vector<std::pair<std::uint32_t, std::int64_t>> list_starts;
  std::string line_numbers_xml;
  std::string section_direction_xml;
  std::uint64_t drawing_id = 0;

  // Bookmarks and fields.
  std::unordered_map<std::string, XrefTarget> xrefs;
  std::unordered_map<std::string, std::uint32_t> captions;
  std::uint32_t toc_bookmark_id = 100000;
  std::uint32_t mark_id = 200000;
  std::unordered_set<std::string> marks;      // bookmark names taken
  std::unordered_set<std::string> toc_names;  // "_Toc" names the body writes
  std::vector<model::ListedHeading> headings;

  // Content-control ids: fresh ones from 2,000,000,000, skipping ids the
  // document's controls use, below 2^31.
  std::uint32_t next_sdt_id = 2'000'000'000;
  std::unordered_set<std::uint32_t> sdt_ids_in_use;

  Rels rels;  // word/document.xml's
  Media media;
  // Media entry by extension and SHA-256 of its bytes, so a picture used
  // twice is stored once without comparing bytes.
  std::unordered_map<std::string, std::size_t> media_index;
  // PNG renderings of SVG pictures, by the SVG's digest.
  std::unordered_map<std::string, std::string> svg_renderings;

  // Review marks (review.cpp): how many comment numbers the write hands
  // out; a marker naming another number is no marker.
  std::uint32_t comment_count = 0;

  // Kept drawings and charts (drawings.cpp, charts.cpp): the document's
  // fragments sent once and named by id, and the chart parts collected.
  const std::vector<model::Shape>* kept_fragments = nullptr;
  const std::vector<model::Shape>* kept_charts = nullptr;
  struct ChartPart {
    std::string name, content_type, bytes;
  };
  std::vector<ChartPart> chart_parts;
  std::uint64_t chart_bytes = 0;
  // Embedded objects written (drawings.cpp): how many, and their bytes.
  std::uint64_t objects = 0;
  std::uint64_t diagrams = 0;
  std::uint64_t object_bytes = 0;

  // Citations (citations.cpp): the time of the write for minted ids.
  std::uint64_t now_ms = 0;

  // Objects left out of this write, by what they are ("picture", "kept
  // field", ...): the save reports them.
  std::map<std::string, std::uint32_t> lost;
  void lose(const std::string& what, std::uint32_t n = 1) { lost[what] += n; }
};

// ---- blocks (blocks.cpp) ---------------------------------------------------

std::string block_xml(WriteState& ws, const model::Block& block, Rels& rels,
                      std::int64_t max_width);
// A paragraph's spacing; a height in points is Word's "at least" unless
// `exact` says the paragraph's lines are exactly that tall.
std::string spacing_of(const WriteState& ws, std::optional<float> before,
                       std::optional<float> after, std::string_view line_height,
                       const std::vector<model::Run>& runs, bool exact = false,
                       const std::vector<model::Run>* sized = nullptr);
std::string align_xml(std::string_view align);
std::string tabs_xml(const std::vector<model::TabStop>& tabs);
// Rounds halves away from zero; NaN gives 0; saturates.
std::int64_t round_i(double value);
bool heading_number(std::string_view style, std::uint32_t& level);  // "Heading+02" -> 2

// ---- tables (tables.cpp) ---------------------------------------------------

std::string table_xml(WriteState& ws, const model::Block& block, Rels& rels,
                      std::int64_t max_width);

// ---- runs (runs.cpp) -------------------------------------------------------

// Appends a written run to `out`, joined with the run written just before
// it when both are text of the same properties: runs the file cannot tell
// apart are one run, as they read back.
struct RunJoin {
  std::size_t end = std::string::npos;  // where the last plain text run ended
  std::string props;                    // and its properties
};
void append_run(std::string& out, const std::string& run, RunJoin& join);
std::string runs_xml(WriteState& ws, const std::vector<model::Run>& runs, Rels& rels,
                     std::int64_t max_width, bool bold);
std::string run_xml(WriteState& ws, const model::Run& run,
                    const std::optional<std::string>& relationship_id);
std::string run_props(const model::Run& run);
// A w:rFonts with `font` for Latin text, the East Asian and complex-script
// families where they are usable names (the complex-script one `font` when
// it is not) and the hint where it is one; empty when there is none of them.
std::string fonts_xml(std::string_view font, std::string_view east_asia, std::string_view cs,
                      std::string_view hint);
// A w:lang with those of the three languages (text, East Asian text,
// complex-script text) that are language tags; empty when none is.
std::string lang_xml(std::string_view lang, std::string_view east_asia, std::string_view bidi);
// A change's date as Word reads it (W3CDTF in UTC), else "2026-01-01T00:00:00Z".
std::string w3cdtf_or_fallback(std::string_view date);
bool omml_is_ours(std::string_view omml);
std::string hyperlink_type();
// The link target when its scheme may be written as a link, else nothing.
bool link_ok(std::string_view link);
// A link's hyperlink relationship target and its w:anchor, as Word writes a
// link with a fragment: the link up to its "#", and what follows, its spaces
// and control characters percent-encoded; a link without a fragment is its
// target whole.
std::string link_target(std::string_view link);
std::string link_fragment(std::string_view link);
// The link in one piece, its fragment encoded as above (a picture's link).
std::string whole_link(std::string_view link);

// ---- fields (fields.cpp) ---------------------------------------------------

std::set<std::string> referenced_ids(const std::vector<model::Block>& blocks);
void register_targets(const std::vector<model::Block>& blocks,
                      const std::set<std::string>& referenced,
                      std::unordered_map<std::string, XrefTarget>& targets);
std::optional<std::string> xref_instruction(const WriteState& ws, const model::Run& run);
std::string run_field(const std::string& props, std::string_view instruction,
                      std::string_view shown);
std::string simple_field(const model::Run& run);
std::string cite_field(const model::Run& run);
// The opening of a kept field group; nothing when it may not be written.
std::optional<std::string> open_field_group(const model::Run& run, bool& suppress);
std::string contents_xml(WriteState& ws, const model::Block& block, std::int64_t text_width);
bool toc_mark_ok(std::string_view name);

// ---- content controls (sdt.cpp) --------------------------------------------

std::string sdt_open(std::string_view cleaned);
inline constexpr std::string_view kSdtClose = "</w:sdtContent></w:sdt>";
std::uint32_t fresh_sdt_id(WriteState& ws);
void collect_sdt_ids(const model::Document& document, std::unordered_set<std::uint32_t>& ids);
// Closes and opens row or cell layers so that the open stack matches `layers`.
std::string sdt_layers_xml(WriteState& ws, std::vector<std::string>& open,
                           std::unordered_set<std::string>& used,
                           const std::vector<model::SdtLayer>& layers);

// ---- styles (styles.cpp) ---------------------------------------------------

std::vector<model::Pair> kept_table_styles(const model::Document& document);
std::string styles_xml_in(const WriteState& ws, const model::Document& document,
                          const std::vector<model::Pair>& table_styles);
// The size and font each of the writer's paragraph styles is written with.
std::unordered_map<std::string, std::pair<float, std::string>> style_faces(
    const model::Document& document);

// ---- numbering (numbering.cpp, variants.cpp) --------------------------------

std::vector<std::vector<model::HeadingLevel>> heading_lists_of(const model::Document& document);
struct Restart {
  std::uint32_t list = 0, level = 0;
  std::int64_t start = 0;
};
std::vector<Restart> heading_restarts(const model::Document& document);
std::string numbering_xml_for(const std::vector<std::vector<model::HeadingLevel>>& lists,
                              const std::vector<Restart>& restarts);
// (numbering text, its relationships text or empty).
std::pair<std::string, std::string> with_picture_bullets(std::string numbering,
                                                         const std::vector<std::string>& names);
// The numbering text with the numbered lists' own instances added.
std::string with_list_starts(std::string numbering,
                             const std::vector<std::pair<std::uint32_t, std::int64_t>>& starts);
std::string level_marks_key(const model::Block& block);
std::vector<HiddenNum> hidden_variants(const model::Document& document);
std::string with_hidden_markers(std::string numbering, const std::vector<HiddenNum>& variants,
                                const std::vector<model::Block>& blocks);
std::uint32_t list_kind(const model::Block& block);

// ---- sections (sections.cpp) -----------------------------------------------

struct SectProps {
  std::optional<std::int64_t> restart;
  std::string brk = "nextPage";
  std::string format;
  std::string refs;
  bool title_page = false;
  bool hidden = false;
  std::string page;
  std::string line_numbers;
  std::string kept;
  std::string direction;
  std::int64_t width = 0;
};
std::pair<std::string, std::int64_t> page_props(const model::Page& page);
std::string line_numbers_xml(const std::optional<model::LineNumbers>& numbers);
// The w:pgBorders of a section's page borders, or empty when they do not hold.
std::string page_borders_xml(std::string_view borders);
// One side of a paragraph's or a page's borders, "<w:{name} .../>", from a
// checked "val:sz:space:colour" (the colour six hex digits or "auto").
std::string border_side_xml(std::string_view name, std::string_view side);
std::string section_direction_xml(const std::optional<model::SectionDirection>& direction);
// The document's text with each section's references left out where it
// carries them over from the section before, and a first-page (in a section
// with a first page of its own) or even-page (with `odd_even`) reference to
// one of the `blank` parts (relationship ids) left out where no section
// before names one for its role and none after names that part: Word shows
// such a role blank.
std::string inherit_references(std::string document, const std::set<std::string>& blank,
                               bool odd_even);
std::string sect_pr_xml(std::string_view hidden_refs, std::string_view document_refs,
                        const SectProps& props, bool force_continuous);
std::int64_t mm_twips(float mm);
// A "columns" block: the paragraph closing the section before it (when
// `close_before`), its blocks, and the paragraph closing its columns.
std::string columns_xml(WriteState& ws, const model::Block& block, Rels& rels,
                        const SectProps& props, std::string_view hidden_refs,
                        std::string_view document_refs, bool close_before, bool continuous_before);

// ---- headers and footers (furniture.cpp) -----------------------------------

struct Work;

struct Furniture {
  std::vector<std::pair<std::string, std::string>> parts;  // (file, text)
  std::vector<std::pair<std::string, std::string>> rels;   // (file, rels text)
  struct Rel {
    std::string id, kind, target;
  };
  std::vector<Rel> document_rels;
  std::string document_refs, hidden_refs;
  std::unordered_map<std::string, std::string> section_refs;
  std::set<std::string> blank_ids;  // parts that show nothing
  bool plain_header = false, plain_footer = false;
};
Furniture furniture_of(WriteState& ws, const model::Document& document, const Work& work,
                       std::int64_t width);
std::string header_xml(WriteState& ws, std::string_view text);
std::string footer_xml(WriteState& ws, std::string_view text, bool page_numbers);

// ---- the write's copy of the document's run containers (review.cpp) ------

// What the write changes before writing: the body, the notes and every
// header and footer, copied from the document, which is never changed.
struct Work {
  std::vector<model::Block> blocks;
  std::vector<model::Note> notes;
  std::vector<model::Furniture> furniture;
  std::vector<std::vector<model::Furniture>> section_furniture;  // by section
};
Work work_of(const model::Document& document);

// Where a run list stands. Comment ranges live in one story each: the body,
// one note, one text box. Runs of headers and footers, bibliography entries
// and cell runs the table writer does not write (a cell with blocks) take
// no comment marks.
inline constexpr int kUnmarked = -1;
inline constexpr int kBodyStory = 0;
enum class Place { body, note, furniture };

// The one walk over every run container of the write, in the order the
// writer writes them: each body block's runs, its items' runs, its table
// cells (header rows, then rows; a cell's runs, or its blocks), its nested
// blocks; then each note; then the headers and footers. `story` is the
// comment story of the list (kUnmarked for none).
void each_run_list(Work& work,
                   const std::function<void(std::vector<model::Run>&, int story, Place)>& visit);

// ---- notes (notes.cpp) -------------------------------------------------------

struct Notes {
  std::vector<std::pair<std::uint32_t, const model::Note*>> foot, end;
  std::unordered_map<std::string, std::string> refs;  // note id -> "f:3"
};
Notes number_notes(const std::vector<model::Note>& notes);
// Renumbers the note references of the body to "f:n"/"e:n"; references to
// no note, and every reference in a header or footer (Word has no notes
// there), are dropped.
void renote(Work& work, const Notes& notes);

// ---- comments and tracked changes (review.cpp, comments.cpp) ---------------

struct Review {
  std::vector<model::Thread> threads;                      // the threads written, repeats dropped
  std::unordered_map<std::string, std::uint32_t> numbers;  // thread or reply id
  std::unordered_map<std::string, std::vector<std::uint32_t>> thread_numbers;
  std::unordered_map<std::string, std::string> changes;  // id -> packed change
  std::vector<std::uint32_t> detached;                   // numbers of threads no run names
};
// Numbers the comments and packs the changes. A repeated thread or reply
// id keeps its first entry; the rest are counted as lost comments.
Review number_review(WriteState& ws, const model::Document& document);
// Rewrites every run's `change` to its packed change (or empty) and its
// `comments` to range markers "<n" and ">n"; fills `detached`.
void review_marks(Work& work, Review& review);
// The empty ranges and references of detached threads, placed at the start
// of the first paragraph of the body text (a paragraph of their own when
// there is none).
void place_detached(std::string& body, const std::vector<std::uint32_t>& detached);
// (word/comments.xml, word/commentsExtended.xml).
std::pair<std::string, std::string> comments_parts(
    const std::vector<model::Thread>& threads,
    const std::unordered_map<std::string, std::uint32_t>& numbers);
// The paragraph id made for comment `n` when its stored one is unusable.
std::string made_paragraph_id(std::uint32_t n, const std::unordered_set<std::string>& used);
// The initials of an author: the first character of each word.
std::string initials(std::string_view author);
// The comment range starts before and ends (with references) after a run.
std::pair<std::string, std::string> comment_marks(const WriteState& ws, const model::Run& run);

// ---- citations (citations.cpp) ---------------------------------------------

using Works = std::unordered_map<std::string, nlohmann::json>;  // work id -> CSL-JSON
Works works_of(std::string_view citations_part);
// Rewrites the `cite` of every citation run to the instruction it is
// written with (a kept field's, or a new one).
void cite_marks(WriteState& ws, Work& work, std::string_view style, const Works& works);
// True for a reference manager's instruction: first word ADDIN, no control
// character but the tab.
bool addin_ok(std::string_view instruction);
// True when a citation run's Word field is kept as it was read.
bool cite_kept(std::string_view style, const model::Run& run);
std::string cite_instruction(WriteState& ws, const model::Run& run, const Works& works);
std::string bibliography_xml(WriteState& ws, const model::Document& document,
                             const model::Block& block, Rels& rels, std::int64_t width);
// The preferences part of a document with citations.
std::string custom_properties(WriteState& ws, std::string_view style);
// Whether the kept custom properties hold the reference manager's own
// preferences (ZOTERO_PREF_1 onward) for `style`: kept, they go back as they
// came, with the session and settings the reference manager gave them.
bool kept_prefs_for(std::string_view kept, std::string_view style);
// The preferences with the kept properties merged in, renumbered.
std::string merge_custom(const std::string& fresh, std::string_view kept);
// A minted id's last eight characters, or "RuvivUdod".
std::string short_id(std::uint64_t now_ms);
// The notes part; the relationships of the links and pictures in its notes
// go to `rels`, pictures at most `max_width` twips wide.
std::string notes_xml(WriteState& ws, std::string_view kind,
                      const std::vector<std::pair<std::uint32_t, const model::Note*>>& notes,
                      Rels& rels, std::int64_t max_width);

// ---- pictures (pictures.cpp) -----------------------------------------------

// Puts the pictures kept from the opened file (a theme's fills) in the
// media list under their own names, before any picture of the write takes
// a name.
void keep_media_names(WriteState& ws, const std::vector<model::KeptPart>& kept);
// Stores the bytes (once per distinct picture) and gives (file name,
// relationship id in `rels`).
std::pair<std::string, std::string> add_image(WriteState& ws, Rels& rels, std::string_view mime,
                                              std::string bytes);
// The media file extension for the bytes labelled `mime`.
std::string image_extension(std::string_view mime, std::string_view bytes);
std::string xfrm_turn(const std::optional<model::Turn>& turn);
// An inline picture run; empty when the picture has no usable bytes. A
// `link` that may be written makes the picture a link (a:hlinkClick).
std::string picture_xml(WriteState& ws, const model::Picture& picture, std::int64_t max_width,
                        Rels& rels, std::string_view link = {});
// A floating image block's run, linked as its block says; empty as above.
std::string anchored_picture_xml(WriteState& ws, const model::Block& block, const model::Wrap& wrap,
                                 std::int64_t max_width, Rels& rels);
// A run's picture with its comment marks; empty and counted when it cannot
// be written.
std::string picture_run(WriteState& ws, const model::Run& run, Rels& rels, std::int64_t max_width);
// An SVG drawn as PNG, at most 4096 pixels a side, nothing loaded from
// outside, within a time limit; nothing when it cannot be drawn, or when it
// is not svg_drawable.
std::optional<std::string> svg_to_png(std::string_view svg, float width_px, float height_px);
// Whether an SVG may be handed to the renderer at all: no DTD of its own, at
// most 16 MiB, readable, and at most 2,000 characters of text.
bool svg_drawable(std::string_view svg);

// ---- kept drawings and text boxes (drawings.cpp) -----------------------------

std::string shape_run(WriteState& ws, const model::Block& block, Rels& rels);
// The record kept beside the blocks under `id`, or nothing.
const model::Shape* kept_fragment(const WriteState& ws, std::string_view id);
// A picture that shows an embedded object kept from the opened Word file,
// unchanged, as that object again: its w:object with its preview and its
// embedding under fresh names. Nothing when the picture shows none, or
// another picture than the object's own, or the object fails its check.
std::optional<std::string> object_run(WriteState& ws, const model::Picture& picture, Rels& rels);
std::string textbox_runs(WriteState& ws, const model::Block& block, std::int64_t max_width,
                         Rels& rels);
bool shape_floats(const WriteState& ws, const model::Block& block);
bool shape_anchored(const WriteState& ws, const model::Block& block);
// True for an external relationship target Word may fetch without leaking
// anything: http: or https: only.
bool external_target_ok(std::string_view target);

// ---- charts (charts.cpp) -----------------------------------------------------

std::optional<std::string> chart_run(WriteState& ws, const model::Block& block,
                                     const std::optional<model::Wrap>& wrap, std::int64_t max_width,
                                     Rels& rels);
std::optional<std::string> chartex_run(WriteState& ws, const model::Block& block,
                                       const std::optional<model::Wrap>& wrap,
                                       std::int64_t max_width, Rels& rels);
// A picture that shows a chart kept beside the blocks (a note's), unchanged,
// as that chart again with its parts; nothing when it shows none, shows
// another picture than the chart's own, or the chart cannot be written
// (then counted as lost).
std::optional<std::string> kept_chart_run(WriteState& ws, const model::Picture& picture,
                                          std::int64_t max_width, Rels& rels);
// An image block: a chart when one can be written, else its picture; in
// line, or floating with `wrap`.
std::string image_block_run(WriteState& ws, const model::Block& block,
                            const std::optional<model::Wrap>& wrap, std::int64_t max_width,
                            Rels& rels);

}  // namespace orvel_docx::docx_export
