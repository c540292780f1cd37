// The state of one Word import from its first stage to its last: the parts
// loaded before the body, what the pre-pass and the notes stage learnt, the
// body loop's scopes and records, the report counters, and the document
// being built. One ImportPass lives on the stack of `read` (read.h) and is
// handed to every stage and handler; nothing in it is shared between
// threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "docx_cite/works.h"
#include "docx_common/rels.h"
#include "docx_fields/fields.h"
#include "docx_math/math.h"
#include "docx_model/anchor.h"
#include "docx_model/records.h"
#include "docx_package/package.h"
#include "docx_shape/colour.h"
#include "docx_shape/keep.h"
#include "docx_shape/rels.h"
#include "docx_styles/para_props.h"
#include "docx_styles/props.h"
#include "docx_styles/styles.h"
#include "docx_tablestyle/table_styles.h"
#include "docx_text/heading_numbers.h"
#include "docx_text/numbering.h"
#include "docx_text/paragraph_block.h"
#include "docx_text/runs.h"
#include "docx_text/table.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_import {

// Open stacks (fields, content controls, comment ranges, text boxes,
// alternate content) hold this many; deeper opens read as content.
inline constexpr std::size_t kMostOpen = 64;
// Most charts one import keeps with its pictures.
inline constexpr std::uint64_t kMostKeptCharts = 256;
// Embedded objects kept with their parts in one document.
inline constexpr std::uint64_t kMostKeptObjects = 4096;
// Tables kept down to this nesting depth; deeper ones come in as text.
inline constexpr std::uint32_t kMostTableDepth = 8;
// Picture bytes an import takes in, every reference counted.
inline constexpr std::uint64_t kMostPictureBytes = std::uint64_t{512} << 20;
inline constexpr std::size_t kMostHeadingCandidates = 20000;

// The counters of the import report (report.cpp words them).
struct ReportCounters {
  std::uint64_t shapes_in_table = 0, shapes_in_text_box = 0, shapes_elsewhere = 0;
  std::uint64_t charts_not_read = 0;
  std::uint64_t drawings_as_pictures = 0;
  std::uint64_t smartart_left_out = 0;
  std::uint64_t smartart_as_shapes = 0;
  std::uint64_t smartart_laid_out = 0;  // drawn from its data, no drawing kept
  std::uint64_t smartart_kept = 0;      // kept for Word, shown here by a stand-in
  std::uint64_t objects_as_pictures = 0;
  std::uint64_t heading_bullets_dropped = 0;
  std::uint64_t headings_numbered_as_text = 0;
  std::uint64_t pictures_out_of_line = 0;
  std::uint64_t cross_references_to_part = 0;
  std::uint64_t ruby_count = 0;
  std::uint64_t contents_lists = 0, contents_lines = 0;
  std::uint64_t list_hangs = 0;
  std::uint64_t pictures_unshowable = 0;
  std::uint64_t pictures_outside = 0, pictures_missing = 0;
  std::uint64_t long_font_names = 0;    // of runs and marks, notes, headers and footers
  std::uint64_t drawings_in_notes = 0;  // a note's drawings not kept, text-box frames
  std::uint64_t tables_equal_widths = 0;
  std::uint64_t outline_levels_dropped = 0;
  std::uint64_t fields_left_as_text = 0;
  std::uint64_t fields_unknown = 0;
  std::int64_t content_controls_as_content = 0;
  std::uint64_t tables_nested_too_deep = 0;
  std::uint64_t nested_tables_flattened = 0;
  std::uint64_t pictures_over_budget = 0;
  std::uint64_t sections_page_size_changes = 0;
  // Charts: kept with their parts but linked data cut or objects left out,
  // and those that go back to Word as pictures, by reason.
  std::uint64_t charts_linked = 0, charts_without_data = 0, charts_combined = 0;
  std::uint64_t charts_linked_data = 0, charts_macros = 0, charts_parts_not_kept = 0,
                charts_in_line = 0;
  std::uint64_t citations_unreadable = 0;
  std::uint64_t citations_redrawn = 0;
  std::uint64_t reference_list_entries = 0;
};

// One section's properties as read from a w:sectPr.
struct Sect {
  std::optional<docx_model::Page> page;
  std::string break_type;
  bool title_page = false;
  std::optional<std::int64_t> restart;
  std::string number_format;
  std::uint32_t column_count = 1;
  double column_gap_mm = 0;
  bool column_rule = false;
  std::vector<std::pair<std::string, std::string>> refs;  // (kind, relationship id)
  std::size_t end = SIZE_MAX;                             // the body length when it closed
  // Columns of unequal widths (twips), or the single value -1 for equal
  // ones, and the space between them.
  std::vector<std::int64_t> column_widths;
  std::int64_t column_space_twips = 720;
  // Line numbering: present exactly when the section numbers its lines.
  std::optional<std::string> line_restart;
  std::optional<std::uint32_t> line_start, line_distance;
  std::uint32_t line_count_by = 1;
  std::string text_direction;
  bool bidi = false;
  std::vector<std::string> kept;  // kept section settings
  // Page borders: where they are measured from, the pages they are on, and
  // the sides top, left, bottom, right (docx_styles::border_entry).
  std::string border_offset = "text", border_display = "allPages";
  std::array<std::string, 4> border_sides;
  bool ignored = false;  // in a table or a text box: adds no section
};

// The paragraph being read: the builder's record and what the body loop
// adds to it.
struct ParaState {
  Para para;
  std::string style_id;
  docx_styles::ParaProps direct;
  docx_styles::Props mark;
  std::string toc_anchor;
  bool has_drawing = false;
  bool has_sect = false;  // it carries section properties
  // Names of the bookmarks that start in it, and the referenced ones still
  // open (Para.bookmarks holds those closed, as byte ranges).
  std::vector<std::string> names;
  struct OpenMark {
    std::string id, name;
    std::size_t start = 0;
  };
  std::vector<OpenMark> open_marks;
};

// A field between its begin and end characters.
struct OpenField {
  std::string code;
  FieldKind kind;          // known once its separator (or its end) is read
  bool in_result = false;  // its separator was read
  bool in_code = true;
  bool has_inner = false;           // another field began inside its instruction
  std::optional<std::string> link;  // a HYPERLINK field's target
  std::string link_before;          // the link that was open before it
  bool caption = false;             // a caption number: its result is swallowed
  bool counted = false;
  bool contents = false;        // a contents list of the body: its result becomes one block
  std::size_t field_start = 0;  // the body's length when the field began
  std::size_t body_start = 0;   // the body's length when its result began
  // A cross-reference's or citation's shown text, and what a citation's
  // inner fields hand up: their items and (EndNote) field data.
  std::string result_text;
  std::string data;
  std::vector<docx_cite::Item> cite_items;
  // A field kept for the round trip: its id, its code as the check
  // accepted it and its cleaned form data go on its result's runs.
  bool marks_runs = false;
  bool gave_code = false;  // the first result run has the code and form data
  std::string id, clean_code, form_xml;
};

// A content control between its w:sdt start and end, and where it stands.
struct OpenSdt {
  enum class Place { body, in_cell, around_rows, around_cells, elsewhere };
  std::string pr;         // its cleaned w:sdtPr, empty until read
  std::string id;         // "sdt{}"
  std::size_t start = 0;  // where its content begins, counted as its place counts
  Place place = Place::elsewhere;
  bool kept = false;     // recorded in the model
  bool inline_ = false;  // opened inside a paragraph
  bool gave_pr = false;  // a run has its id and properties
};

// The body's list being gathered.
// The Word style of a list's last item and whether it asks for contextual
// spacing: the next item of the same style drops the space between them.
struct ItemContext {
  std::string style_id;
  bool contextual = false;
};

struct PendingList {
  std::string num_id;
  bool ordered = false;
  std::string format;
  std::int64_t start = 1;
  std::vector<docx_model::Item> items;
  // Empty paragraphs of a bulleted list after its last item: its own last
  // items if no item follows them, else passed over.
  std::vector<docx_model::Item> empty_after;
  ItemContext last;  // of the last item
};

// A table nested inside a kept table's cell.
struct NestedTable {
  std::vector<std::vector<docx_model::Cell>> rows;
  std::vector<docx_model::Cell> row;
  std::vector<docx_model::Run> cell_runs;
  // The open cell's blocks once a table nested in it has ended: the text
  // before that table as a paragraph, then the table.
  std::vector<docx_model::Block> cell_blocks;
  bool lost_layout = false;  // spans, merges, widths or borders were dropped
};

// A text box being read (w:txbxContent): the blocks of its paragraphs, and
// the paragraph around it, set aside until the box ends.
struct OpenTextBox {
  std::vector<docx_model::Block> blocks;
  ParaState outer;
  RunState outer_run;
  std::vector<docx_model::Block> outer_blocks;
  std::vector<std::size_t> outer_slots;
  bool in_paragraph = false, in_run = false, in_ppr = false, in_rpr = false, in_t = false;
  // Tables open in the box (no table open around it): their paragraphs are
  // the box's own, and no table of the body is made of them.
  std::uint32_t tables = 0;
  ItemContext last_item;  // of the last item of its last list block
};

// A drawing being read (w:drawing, w:pict, w:object).
struct OpenDrawing {
  std::string name;  // the element that opened it
  bool anchored = false;
  // The anchor's wrap and place (read from wp:anchor up to its graphic), for
  // a picture that is not kept whole as a drawing.
  std::optional<docx_anchor::Wrap> picture_wrap;
  float width_px = 0, height_px = 0;
  std::string alt;
  bool picture_taken = false;
  bool text_box = false;
  bool skipped = false;  // a chart or diagram, counted on its own
  bool outside = false;  // its picture points at a file outside the document
  bool missing = false;  // its picture points at a part the package lacks
  std::string object;    // the kept embedded object its picture shows (w:object)
  std::string link;      // the address its a:hlinkClick names
  // The picture of an a:blip with children, placed at its end: Word keeps an
  // SVG picture in the blip's extension (asvg:svgBlip) behind a PNG.
  std::string blip_id, svg_id;
  std::size_t begin = 0;  // where its element starts in the main part
  // Where a floating drawing not kept whole stands, for the one text box
  // it holds; taken by that box.
  std::optional<docx_model::Wrap> wrap;
  // How Word draws that text box (its shape, insets and anchor).
  std::optional<docx_shape::TextBoxLook> look;
};

// What mc:AlternateContent decided.
struct OpenAlternate {
  bool chosen = false;  // a Choice was read
  // A Choice passed over showed a chart of the newer kind.
  bool skipped_chartex = false;
  bool fallback_open = false;
  // An extended chart of a Choice this reader does not read, kept for the
  // picture of the Fallback to carry.
  std::optional<docx_model::Shape> chartex;
};

struct ImportPass {
  explicit ImportPass(const Package& package) : package(package) {}

  // ---- package and loaded parts (stages A and B)
  const Package& package;
  std::string path;
  std::string main_part = "word/document.xml";
  std::string document_xml;
  RelationshipMap document_rels;
  Numbering numbering;
  RelationshipMap numbering_rels;
  ContentTypes content_types;
  docx_styles::Styles styles;
  std::vector<docx_tablestyle::TableStyle> table_styles;
  std::optional<std::string> theme_text;
  // Drawings kept whole (header and footer parts): their pictures' budget,
  // the "shape{}" counter, and how many headers and footers kept.
  std::uint64_t drawing_budget = std::uint64_t{256} << 20;
  std::uint64_t shape_count = 0, furniture_shapes = 0;
  // What the keeper of drawings needs of the main part, read once: its
  // root's namespaces, its relationships and the theme.
  std::map<std::string, std::string, std::less<>> document_namespaces;
  std::unordered_map<std::string, docx_shape::Rel> document_shape_rels;
  std::optional<docx_shape::Theme> theme;
  // Each stretch of the main part is offered to the keeper once, and none
  // after a drawing that could not be cut out.
  std::size_t last_tried_end = 0;
  bool keep_stopped = false;
  // The anchor of the drawing keep_whole just declined, for its OpenDrawing.
  std::optional<docx_model::Wrap> declined_wrap;
  std::optional<docx_shape::TextBoxLook> declined_look;
  // Charts kept with their Word parts, and what they may still take.
  std::uint64_t chart_count = 0;
  std::uint64_t chart_budget = std::uint64_t{96} << 20;
  // Embedded objects kept with their parts (in the document's kept
  // fragments), and the bytes they may still take.
  std::uint64_t object_count = 0;
  std::uint64_t object_budget = std::uint64_t{128} << 20;
  // What the header and footer assembly gave each section ("ws{}" ids).
  std::map<std::string, std::vector<docx_model::Furniture>> section_furniture;
  std::vector<std::string> hidden_sections;

  // ---- pre-pass and notes (stages C and D)
  TextMap<std::string> dominant_styles;
  // The table style of the most top-level tables (empty when none has one).
  std::string dominant_table_style;
  // The editor style and run context of the last paragraph style asked
  // about: every run of a paragraph asks again, and working them out walks
  // the style chain.
  struct StyleMemo {
    bool set = false;
    std::string style_id;
    std::string editor;
    RunContext context;
  };
  StyleMemo style_memo;
  BodyLook body_look;
  std::optional<docx_styles::Line> body_line;
  // The body's size when an empty paragraph after a table was taken for the
  // spacer Word needs there.
  std::size_t table_spacer_at = SIZE_MAX;
  // The body paragraph last made, for contextual spacing: its place in the
  // body, its Word style and whether it drops its spacing next to its own
  // style.
  std::size_t spaced_para_at = SIZE_MAX;
  std::string spaced_para_style;
  bool spaced_para_contextual = false;
  std::map<std::pair<std::string, std::string>, docx_model::Note> notes_by_key;
  // The Word styles of each kind of note ("foot", "end"): the paragraph
  // style most of its paragraphs name (the default paragraph style standing
  // for none) and the character style of its number marks; empty where the
  // file has none.
  struct NoteStyles {
    std::string text;
    std::string reference;
  };
  std::map<std::string, NoteStyles, std::less<>> note_styles;

  // ---- the document
  docx_model::Document doc;
  std::vector<docx_model::Block> body;
  std::vector<docx_model::Note> notes;
  std::vector<docx_model::Change> changes;
  std::set<std::string> change_ids;
  ReportCounters counters;
  docx_math::MathContext math;

  // ---- body scopes (body.cpp)
  bool in_paragraph = false, in_run = false, in_ppr = false, in_rpr = false, in_t = false;
  bool in_instr = false;
  ParaState para;
  RunState run;
  std::optional<Sect> open_section;
  std::optional<Sect> pending_section;
  std::vector<Sect> sections;
  // Body block indexes before which a column break stood.
  std::vector<std::size_t> column_breaks;

  // ---- runs (text_runs.cpp)
  std::optional<std::string> link;
  std::optional<std::string> change;
  bool in_deletion = false;
  std::vector<std::string> open_comments;
  std::set<std::string> used_comments;
  std::vector<std::string> pending_bookmarks;
  std::set<std::string> ref_targets;

  // ---- paragraphs and lists (paragraph_end.cpp, list_blocks.cpp)
  std::vector<docx_model::Block> paragraph_blocks;
  std::vector<std::size_t> inline_slots;
  std::vector<docx_model::Block> deferred_blocks;
  std::optional<PendingList> pending_list;
  bool title_seen = false;
  std::vector<Mover> heading_candidates;
  std::map<std::string, std::string> name_targets;

  // ---- tables (tables.cpp)
  std::optional<Table> table;
  // The paragraph properties of the top-level table's style, once read.
  std::optional<docx_styles::ParaProps> table_para;
  // How many paragraphs of top-level cells have each space (before, after).
  std::map<std::pair<float, float>, std::uint64_t> cell_spacing;
  std::uint32_t table_depth = 0;
  bool row_open = false, cell_open = false;  // of the top-level table
  std::vector<NestedTable> nested;
  bool in_tbl_borders = false, in_tc_borders = false, in_tc_pr = false, in_tc_mar = false,
       in_tbl_cell_mar = false, in_tr_pr = false, in_tbl_pr = false;
  // Rows of the top-level table, and its border findings.
  std::vector<std::uint32_t> row_heights, exact_rows, no_split_rows;
  std::uint32_t row_height = 0, grid_after = 0;
  bool exact_height = false, cant_split = false;
  bool drawn_border_seen = false, nil_border_seen = false;
  std::string border_color;

  // ---- fields and content controls (fields.cpp)
  std::vector<OpenField> fields;
  std::uint32_t fields_too_deep = 0;
  bool in_fld_data = false;
  std::uint64_t field_ids = 0;
  // The works reference managers' citation fields cite, the clock their new
  // ids are minted with, and the EndNote field data kept so far.
  docx_cite::Works works;
  std::uint64_t clock_ms = 0;
  std::uint64_t citation_data_total = 0;
  // Bookmarks that start in paragraphs whose list number came in as text.
  std::set<std::string> text_numbered_marks;
  std::vector<OpenSdt> controls;
  std::uint32_t controls_too_deep = 0;
  std::uint64_t control_ids = 0;

  // ---- drawings, text boxes, alternate content (drawings.cpp, alternate.cpp)
  std::vector<OpenDrawing> drawings;
  std::vector<OpenTextBox> text_boxes;
  std::uint32_t text_boxes_too_deep = 0;
  std::vector<OpenAlternate> alternates;
  std::uint32_t alternates_too_deep = 0;
  std::unordered_map<std::string, std::string> picture_data;  // part name to Base64
  std::uint64_t picture_bytes = 0;
};

}  // namespace orvel_docx::docx_import
