// The interchange model: plain records between the editor page and the Word
// reader and writer. A `Document` holds `Block`s that hold `Run`s, with its
// sections, headers and footers, notes, style looks, heading numbering, review
// records and the Word parts kept for the round trip.
//
// Each record's JSON form (keys, required ones, when each is written) is its
// declaration in declarations.h; records.h holds only the values. A record's
// default value is its default-constructed one; copies are deep (plain values
// all the way down). The records check nothing beyond JSON types: ranges are
// kept by the page and by the Word reader and writer.
//
// Units: the page in millimetres; type sizes, paragraph spacing and item
// indents in points; `indent_em` in em of 12 points; Word's indents, tab
// positions and table lengths in twips; drawn sizes in CSS pixels; a crop in
// thousandths of a percent per edge; a turn in 1/60000 of a degree; colours as
// six hexadecimal digits without "#"; times as UTC text.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "docx_model/anchor.h"

namespace orvel_docx::docx_model {

using docx_anchor::Pos;
using docx_anchor::Wrap;

using Pair = std::pair<std::string, std::string>;
// [left, top, right, bottom] in thousandths of a percent; negative adds space.
using Crop = std::array<std::int32_t, 4>;

struct Block;

// ---- inline records --------------------------------------------------------

struct Locator {
  std::string locator;  // the place in the work ("12-14")
  std::string label;    // a locator label of the citation style language ("page")
};

struct Turn {
  std::int32_t rot = 0;  // clockwise, 1/60000 degree
  bool flip_h = false;
  bool flip_v = false;
};

// A picture's outline: its width in EMU (12700 to the point), centred on the
// picture's edge as Word draws it, and its colour as six hexadecimal digits.
struct Line {
  std::uint32_t width_emu = 0;
  std::string color;
};

struct Picture {
  std::string mime;
  std::string data;  // base64
  float width_px = 0;
  float height_px = 0;
  std::string alt;
  std::optional<Crop> crop;
  std::optional<Turn> turn;
  std::string preview;  // a data URL the page can draw, for EMF, WMF, TIFF
  std::string object;   // the id of the embedded object it shows (kept_fragments)
  std::optional<Line> line;
};

struct Run {
  std::string text;
  bool br = false;
  bool b = false;
  bool i = false;
  bool u = false;
  bool strike = false;
  bool sup = false;
  bool sub = false;
  bool mono = false;
  std::string color;
  std::string highlight;
  std::string lang;
  std::string lang_east_asia;  // the language of East Asian text (w:lang w:eastAsia)
  std::string lang_bidi;       // the language of complex-script text (w:lang w:bidi)
  bool no_proof = false;
  bool hidden = false;
  bool rtl = false;
  std::string kept;
  bool caps = false;
  bool small_caps = false;
  float size_pt = 0;
  std::string font;
  std::string font_cs;         // the family of complex-script text (w:rFonts w:cs)
  std::string font_east_asia;  // the family of East Asian text (w:rFonts w:eastAsia)
  std::string font_hint;       // w:rFonts w:hint: "default", "eastAsia" or "cs"
  std::string link;
  // The link is drawn as the run's own marks say, as Word draws its links,
  // and written back with those marks alone.
  bool link_own_look = false;
  std::string note_id;
  std::string math;
  std::string omml;
  std::string xref;
  std::string xref_show;
  std::string change;
  std::vector<std::string> comments;
  std::string field;
  std::optional<Picture> picture;
  std::string cite;
  std::map<std::string, Locator> cite_locators;
  std::string cite_original;
  std::string cite_shown;
  std::string cite_print;
  std::string cite_data;
  std::string sdt;
  std::string sdt_pr;
  std::string mark;
  std::string fld;
  std::string fld_code;
  std::string fld_form;
};

// ---- list, table, contents and page-number box records ---------------------

struct TabStop {
  std::int32_t pos = 0;  // twips
  std::string kind;
  std::string leader;
};

struct SdtLayer {
  std::string id;
  std::string pr;
};

struct TocLine {
  std::uint32_t level = 0;
  std::string text;
  std::string anchor;
  std::string pageref;
  bool break_before = false;
};

struct PageBox {
  std::string align;
  std::string valign;
  float size_pt = 0;
  std::string color;
  bool bold = false;
};

struct Item {
  std::vector<Run> runs;
  std::uint32_t level = 0;
  std::optional<float> space_before_pt;
  std::optional<float> space_after_pt;
  std::string line_height;
  std::optional<float> indent_pt;
  std::optional<float> hang_pt;
  std::string style;
  bool marker_hidden = false;
  bool no_line_numbers = false;
  std::vector<TabStop> tabs;
  bool rtl = false;
  std::string kept;
  std::vector<std::string> para_borders;  // as a paragraph's
  std::string para_shade;
  // The Word reader's: the 1-based position of the numbered paragraph it
  // came from among the heading-step candidates, 0 for none. Never written.
  std::uint32_t step_link = 0;
};

struct Cell {
  std::vector<Run> runs;
  bool head = false;
  std::string align;
  std::uint32_t colspan = 0;
  std::uint32_t rowspan = 0;
  std::string shade;
  std::vector<std::int32_t> margins;
  std::vector<std::string> borders;
  std::vector<std::vector<std::string>> under_borders;
  std::string valign;
  bool no_wrap = false;
  bool hide_mark = false;
  std::string text_direction;
  std::string kept;
  std::string ragged;
  std::vector<Block> blocks;
  std::vector<SdtLayer> sdt_wrap;
};

// ---- kept parts, drawings, charts and review records -----------------------

struct ShapeRel {
  std::string id;
  std::string type;
  std::string target;
  bool external = false;
};

struct KeptPart {
  std::string name;
  std::string content_type;
  std::string data;  // base64
};

struct KeptRel {
  std::string from;  // "package" or "document"
  std::string id;
  std::string type;
  std::string target;
};

struct Shape {
  std::string id;
  std::string xml;
  std::vector<ShapeRel> rels;
  std::vector<KeptPart> media;
  std::string svg;
};

struct Chart {
  std::string type;
  std::string title;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  // How a chart read from Word shows its legend ("r", "l", "t", "b", "tr", or
  // "none" when it has none) and each series' own colour ("#rrggbb", empty
  // for the default); both empty for a chart made here.
  std::string legend = {};
  std::vector<std::string> colours = {};
  // The face a chart read from Word sets its text in (the chart's own, else
  // the theme's body font); empty for a chart made here.
  std::string font = {};
  // The look Word gives a chart read from it, unset for a chart made here
  // and where Word's default holds: the title's size in points, weight,
  // colour ("#rrggbb") and manual place (its left and top as fractions of
  // the chart's width and height); the chart space's fill and border
  // colours; the value axis's title, its size, weight and colour, and the
  // category axis's (a scatter's x axis's) likewise.
  float title_size_pt = 0;
  bool title_bold = false;
  std::string title_colour = {};
  std::vector<double> title_place = {};
  std::string fill = {};
  std::string border = {};
  std::string value_title = {};
  float value_title_size_pt = 0;
  bool value_title_bold = false;
  std::string value_title_colour = {};
  std::string category_title = {};
  float category_title_size_pt = 0;
  bool category_title_bold = false;
  std::string category_title_colour = {};
};

struct Change {
  std::string id;
  std::string kind;  // "ins" or "del"
  std::string author;
  std::string at;
};

struct Reply {
  std::string id;
  std::string author;
  std::string at;
  std::string text;
  std::string para;
};

struct Thread {
  std::string id;
  std::string author;
  std::string at;
  std::string text;
  std::vector<Reply> replies;
  bool resolved = false;
  std::string para;
};

// ---- document-level records -----------------------------------------------

struct SectionDirection {
  bool bidi = false;
  std::string text_direction;
  std::string kept;
};

struct LineNumbers {
  std::uint32_t count_by = 0;
  std::optional<std::uint32_t> start;
  std::optional<std::uint32_t> distance;  // twips
  std::string restart;
};

// An A4 sheet standing upright is the default page.
struct Page {
  float width_mm = 210;
  float height_mm = 297;
  std::vector<float> margins{25, 25, 25, 25};  // top, right, bottom, left
  bool landscape = false;
  // From the sheet's top edge to the header and from its bottom edge to the
  // footer; unset, the writer gives them a share of the top and bottom
  // margins.
  std::optional<float> header_mm;
  std::optional<float> footer_mm;
};

struct Furniture {
  std::string role;  // "header", "footer", "headerFirst", ...
  std::vector<Block> blocks;
};

struct Section {
  std::string id;
  std::string section_break;  // key "break"
  std::optional<std::int64_t> restart;
  std::string format;
  bool different_first_page = false;
  bool hidden = false;
  std::vector<Furniture> furniture;
  std::optional<Page> page;
  std::optional<LineNumbers> line_numbers;
  bool no_line_numbers = false;
  std::optional<SectionDirection> direction;
  std::string page_borders;  // as Document::page_borders
};

struct Note {
  std::string id;
  std::string kind;  // "foot" or "end"
  std::vector<Run> runs;
};

struct StyleLook {
  std::string style;
  std::string font;
  std::optional<float> size_pt;
  std::string color;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::string align;
  std::optional<float> before_pt;
  std::optional<float> after_pt;
  std::string line_height;
  std::optional<float> first_line_pt;
  std::string kept;
  bool rtl = false;  // the style's paragraphs run right to left (note text styles)
};

struct HeadingLevel {
  std::string fmt;
  std::string text;
  std::int64_t start = 0;
  bool legal = false;
  std::int32_t left = 0;
  std::int32_t hanging = 0;
  std::string jc;
  std::string suff;
  std::optional<std::uint32_t> restart;
  std::string kept;
};

struct Protection {
  std::string edit;
  bool enforced = false;
  std::vector<Pair> kept;
};

struct KeptSettings {
  std::vector<Pair> attrs;
  std::vector<Pair> items;
};

// ---- the block -------------------------------------------------------------

// The Word numbering a heading paragraph had, kept while the Word reader turns
// headings numbered through Word lists into heading numbering.
struct NumberInfo {
  std::string num_id;
  std::string abstract_id;
  std::string style_id;
  std::vector<HeadingLevel> levels;
  std::int64_t level = 0;
  std::string number_text;  // the number Word showed, white space trimmed
};

// The Word reader's working fields of a block: never written, empty after a
// JSON read, not compared.
struct BlockWork {
  std::optional<NumberInfo> numbering;
  std::string style_id;
  std::string bookmark;
  std::int64_t order = 0;
  std::uint32_t step_link = 0;  // as Item::step_link
};

struct Block {
  std::string kind;
  std::string style;
  std::string align;
  float indent_em = 0;
  std::optional<std::uint32_t> outline;
  bool keep_next = false;
  bool keep_together = false;
  bool no_line_numbers = false;
  bool no_widow_control = false;
  std::vector<TabStop> tabs;
  bool rtl = false;
  std::string kept;
  bool table_rtl = false;
  std::vector<Run> runs;
  bool ordered = false;
  std::int64_t start = 0;
  std::string bullet_mime;
  std::string bullet_data;
  std::string list_format;
  std::vector<std::string> level_marks;
  std::vector<std::string> level_kept;
  std::vector<std::string> level_bullets;
  std::vector<std::string> level_numbers;  // "FORMAT:TEXT" where the writer's base differs
  std::vector<std::int32_t> level_starts;  // each level's first number, trailing 1s left out
  std::vector<std::uint32_t> level_legal;  // levels whose numbers are all decimal (w:isLgl)
  std::vector<Item> items;
  std::vector<std::vector<Cell>> head;
  std::vector<std::vector<Cell>> rows;
  std::string mime;
  std::string data;
  std::string alt;
  float width_px = 0;
  float height_px = 0;
  std::optional<Wrap> wrap;
  std::optional<Crop> crop;
  std::optional<Turn> turn;
  std::optional<Line> line;  // a picture's outline
  std::string preview;
  std::string object;  // a picture's embedded object, as a Picture's
  std::string link;    // the address a picture links to
  std::string tex;
  std::string omml;
  std::uint32_t count = 0;
  float gap_mm = 0;
  bool rule = false;
  std::string sidebar;
  std::uint32_t side_blocks = 0;
  float side_width_pct = 0;
  std::vector<Block> blocks;
  std::string section;
  std::optional<float> space_before_pt;
  std::optional<float> space_after_pt;
  std::string line_height;
  std::optional<float> first_line_pt;
  std::optional<Chart> chart;
  std::string space_auto;
  bool number_off = false;
  std::optional<std::int64_t> number_at;
  std::uint32_t number_list = 0;
  std::uint32_t number_level = 0;
  std::uint32_t number_step = 0;
  std::string border_color;
  std::vector<std::uint32_t> col_widths;
  std::vector<std::uint32_t> row_heights;
  std::int32_t table_indent = 0;
  std::vector<std::int32_t> cell_margins;
  std::vector<std::uint32_t> row_exact;
  std::string table_width;
  std::string table_layout;
  std::optional<std::uint32_t> table_look;
  std::vector<Pair> table_float;
  std::vector<std::uint32_t> row_no_split;
  std::vector<std::pair<std::uint32_t, std::string>> row_kept;
  std::string table_kept;
  std::string table_caption;
  std::string table_description;
  std::string table_style;
  std::string table_style_border;
  std::vector<std::string> table_borders;
  std::vector<std::vector<SdtLayer>> row_sdt;
  std::string id;
  std::string caption_kind;
  std::uint32_t levels = 0;
  bool unpopulated = false;
  std::string toc_instr;
  std::vector<TocLine> toc_lines;
  std::string toc_print;
  std::string toc_placeholder;
  bool toc_break_end = false;
  std::string sdt;
  std::string sdt_pr;
  std::string bib_original;
  std::vector<Item> bib_items;
  std::string bib_print;
  std::vector<std::string> toc_marks;
  std::optional<Shape> shape;
  std::optional<Shape> chart_part;
  std::optional<PageBox> page_box;
  // A heading only by the paragraph's own Word outline level, not by its
  // style: listed by a Word contents field only when it lists outline levels.
  bool outline_heading = false;
  // A paragraph's Word borders: top, left, bottom, right and between (the
  // line Word draws between paragraphs of one box), each empty (none) or as
  // `para_border_ok` says; empty when the paragraph has none.
  std::vector<std::string> para_borders;
  std::string para_shade;  // the paragraph's fill, six hex digits; empty: none
  // The multiple of its text's single line that a line height in points
  // stands for (a Word "multiple" rule set out for text of one size); absent
  // when the height is the rule's own (exactly or at least).
  std::optional<float> line_multiple;
  // The line height in points is Word's "exactly" rule, which a line grid
  // leaves as it is (an "at least" height takes the grid's lines).
  bool line_exact = false;

  BlockWork work;  // the Word reader's, beside the keys
};

// ---- the document ----------------------------------------------------------

struct Document {
  std::string title;
  std::string author;
  std::string created;
  std::string generator;
  std::string last_saved_by;
  Page page;
  std::string header;
  std::string footer;
  bool page_numbers = false;
  std::string lang;
  std::string lang_east_asia;
  std::string lang_bidi;
  std::string widow_default;
  std::string body_font;
  std::string body_font_cs;
  std::string body_font_east_asia;
  float body_size_pt = 0;
  std::vector<Block> blocks;
  std::vector<Note> notes;
  std::vector<Section> sections;
  std::int64_t number_from = 0;
  std::string number_format;
  bool different_first_page = false;
  std::optional<LineNumbers> line_numbers;
  std::optional<SectionDirection> section_direction;
  bool different_odd_even = false;
  std::optional<Protection> protection;
  std::optional<KeptSettings> settings;
  std::vector<Pair> table_styles;
  std::vector<Furniture> furniture;
  std::vector<StyleLook> looks;
  std::vector<Change> changes;
  std::vector<Thread> comments;
  std::vector<std::string> import_notes;
  std::string citations_part;
  std::string citation_style;
  std::vector<HeadingLevel> heading_numbers;
  std::vector<std::vector<HeadingLevel>> heading_lists;
  std::vector<KeptPart> kept_parts;
  std::vector<KeptRel> kept_rels;
  std::vector<Shape> kept_fragments;
  std::vector<Shape> kept_charts;
  // The first section's Word page borders (w:pgBorders), as `page_borders_ok`
  // says; empty: none.
  std::string page_borders;
};

}  // namespace orvel_docx::docx_model
