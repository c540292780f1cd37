// The JSON form of every record of the model, one declaration each: keys in the
// writer's order (also the order of the array form), which are required, and
// when each is written. These tables drive the reader, the writer and the
// comparison of orvel_base/record.h; a key not listed here (such as a block's
// working fields) is never read, written or compared.
#pragma once

#include "docx_model/records.h"
#include "orvel_base/record.h"

namespace orvel_base::record {

namespace M = orvel_docx::docx_model;

// Each table here is an explicit specialisation, which has to stand in orvel_base::record, the
// namespace of the primary template, or in one that encloses it. R shortens the member pointers,
// and using enum lets the Written tags stand without a prefix. required() takes no tag and marks a
// key that must be there on reading; field() takes the tag that says when the writer puts the key
// out.
template <>
struct Declaration<M::Locator> {
  using R = M::Locator;
  using enum Written;
  static constexpr std::string_view name = "Locator";
  // locator must be present on reading and label need not be, yet label is written even when it is
  // empty. What the reader tolerates and what the writer leaves out are separate choices, made key
  // by key.
  static constexpr auto fields = std::tuple{
      required("locator", &R::locator),
      field("label", &R::label, Always),
  };
};

// The two flips are tagged True, so a turn without flips is written with rot alone, and a missing
// flip key has to mean false.
template <>
struct Declaration<M::Turn> {
  using R = M::Turn;
  using enum Written;
  static constexpr std::string_view name = "Turn";
  static constexpr auto fields = std::tuple{
      field("rot", &R::rot, Always),
      field("flipH", &R::flip_h, True),
      field("flipV", &R::flip_v, True),
  };
};

// Picture and Block each hold one of these under a line key tagged Present. A missing line is told
// there, by leaving out that key; a line that exists has both its width and its colour written.
template <>
struct Declaration<M::Line> {
  using R = M::Line;
  using enum Written;
  static constexpr std::string_view name = "Line";
  static constexpr auto fields = std::tuple{
      field("widthEmu", &R::width_emu, Always),
      field("color", &R::color, Always),
  };
};

template <>
struct Declaration<M::Picture> {
  using R = M::Picture;
  using enum Written;
  static constexpr std::string_view name = "Picture";
  // The first eight fields, mime to preview, make up the array form. Position is all that
  // identifies a value in an array, so inserting, removing or reordering among those eight changes
  // what stored arrays mean: a new key placed before alt would take over the fifth value, which is
  // alt today. Append new keys at the end of the table and leave this number at 8.
  static constexpr std::size_t array_length = 8;
  // A picture without mime or data is an error on reading. The pixel sizes may be missing on
  // input, but they are written every time, so a round trip can add them.
  static constexpr auto fields = std::tuple{
      required("mime", &R::mime),
      required("data", &R::data),
      field("widthPx", &R::width_px, Always),
      field("heightPx", &R::height_px, Always),
      field("alt", &R::alt, NotEmpty),
      field("crop", &R::crop, Present),
      field("turn", &R::turn, Present),
      field("preview", &R::preview, NotEmpty),
      // Object form only: after the array form's values, which they never move.
      field("object", &R::object, NotEmpty),
      field("line", &R::line, Present),
  };
};

template <>
struct Declaration<M::Run> {
  using R = M::Run;
  using enum Written;
  static constexpr std::string_view name = "Run";
  // Counts text to fldForm. The table has 48 fields, so langEastAsia, the 43rd, is the first that
  // the array form does not carry.
  static constexpr std::size_t array_length = 42;
  // Nothing is required, so {} reads as a run with default values. Common flags such as b and i
  // are tagged Always and appear even when false, while hidden, caps and the like appear only when
  // true. Moving a key from one tag to the other therefore changes the text written for a run
  // whose content is the same.
  static constexpr auto fields = std::tuple{
      field("text", &R::text, Always),
      field("br", &R::br, Always),
      field("b", &R::b, Always),
      field("i", &R::i, Always),
      field("u", &R::u, Always),
      field("strike", &R::strike, Always),
      field("sup", &R::sup, Always),
      field("sub", &R::sub, Always),
      field("mono", &R::mono, Always),
      field("color", &R::color, Always),
      field("highlight", &R::highlight, Always),
      field("lang", &R::lang, NotEmpty),
      field("noProof", &R::no_proof, True),
      field("hidden", &R::hidden, True),
      field("rtl", &R::rtl, True),
      field("kept", &R::kept, NotEmpty),
      field("caps", &R::caps, True),
      field("smallCaps", &R::small_caps, True),
      field("sizePt", &R::size_pt, Always),
      field("font", &R::font, Always),
      field("link", &R::link, Always),
      field("noteId", &R::note_id, NotEmpty),
      field("math", &R::math, NotEmpty),
      field("omml", &R::omml, NotEmpty),
      field("xref", &R::xref, NotEmpty),
      field("xrefShow", &R::xref_show, NotEmpty),
      field("change", &R::change, NotEmpty),
      field("comments", &R::comments, NotEmpty),
      field("field", &R::field, NotEmpty),
      field("picture", &R::picture, Present),
      field("cite", &R::cite, NotEmpty),
      field("citeLocators", &R::cite_locators, NotEmpty),
      field("citeOriginal", &R::cite_original, NotEmpty),
      field("citeShown", &R::cite_shown, NotEmpty),
      field("citePrint", &R::cite_print, NotEmpty),
      field("citeData", &R::cite_data, NotEmpty),
      field("sdt", &R::sdt, NotEmpty),
      field("sdtPr", &R::sdt_pr, NotEmpty),
      field("mark", &R::mark, NotEmpty),
      field("fld", &R::fld, NotEmpty),
      field("fldCode", &R::fld_code, NotEmpty),
      field("fldForm", &R::fld_form, NotEmpty),
      // Object form only: after the array form's values, which they never move.
      field("langEastAsia", &R::lang_east_asia, NotEmpty),
      field("langBidi", &R::lang_bidi, NotEmpty),
      field("fontCs", &R::font_cs, NotEmpty),
      field("fontEastAsia", &R::font_east_asia, NotEmpty),
      field("fontHint", &R::font_hint, NotEmpty),
      field("linkOwnLook", &R::link_own_look, True),
  };
};

// A stop at position 0 still shows its pos, because pos is tagged Always and not NotZero. Only an
// empty leader is dropped.
template <>
struct Declaration<M::TabStop> {
  using R = M::TabStop;
  using enum Written;
  static constexpr std::string_view name = "TabStop";
  static constexpr auto fields = std::tuple{
      field("pos", &R::pos, Always),
      field("kind", &R::kind, Always),
      field("leader", &R::leader, NotEmpty),
  };
};

// Both keys are written even when empty, unlike sdt and sdtPr in Run and Block, which are left out
// when they hold nothing.
template <>
struct Declaration<M::SdtLayer> {
  using R = M::SdtLayer;
  using enum Written;
  static constexpr std::string_view name = "SdtLayer";
  static constexpr auto fields = std::tuple{
      field("id", &R::id, Always),
      field("pr", &R::pr, Always),
  };
};

// A plain line comes out as level and text alone. The other keys appear only when they say
// something, so their absence stands for an empty string or a false flag.
template <>
struct Declaration<M::TocLine> {
  using R = M::TocLine;
  using enum Written;
  static constexpr std::string_view name = "TocLine";
  static constexpr auto fields = std::tuple{
      field("level", &R::level, Always),
      field("text", &R::text, Always),
      field("anchor", &R::anchor, NotEmpty),
      field("pageref", &R::pageref, NotEmpty),
      field("breakBefore", &R::break_before, True),
  };
};

// No key here is conditional. Whether there is a box at all is told one level up, by the pageBox
// key of Block, which is tagged Present.
template <>
struct Declaration<M::PageBox> {
  using R = M::PageBox;
  using enum Written;
  static constexpr std::string_view name = "PageBox";
  static constexpr auto fields = std::tuple{
      field("align", &R::align, Always),    field("valign", &R::valign, Always),
      field("sizePt", &R::size_pt, Always), field("color", &R::color, Always),
      field("bold", &R::bold, Always),
  };
};

// Spacing and indents are tagged Present, not NotZero, so an explicit 0 is written and stays
// distinct from an item that states nothing. With NotZero, a spaceBeforePt of 0 would lose its key
// and come back from a round trip as unset.
template <>
struct Declaration<M::Item> {
  using R = M::Item;
  using enum Written;
  static constexpr std::string_view name = "Item";
  static constexpr auto fields = std::tuple{
      field("runs", &R::runs, Always),
      field("level", &R::level, Always),
      field("spaceBeforePt", &R::space_before_pt, Present),
      field("spaceAfterPt", &R::space_after_pt, Present),
      field("lineHeight", &R::line_height, NotEmpty),
      field("indentPt", &R::indent_pt, Present),
      field("hangPt", &R::hang_pt, Present),
      field("style", &R::style, NotEmpty),
      field("markerHidden", &R::marker_hidden, True),
      field("noLineNumbers", &R::no_line_numbers, True),
      field("tabs", &R::tabs, NotEmpty),
      field("rtl", &R::rtl, True),
      field("kept", &R::kept, NotEmpty),
      field("paraBorders", &R::para_borders, NotEmpty),
      field("paraShade", &R::para_shade, NotEmpty),
  };
};

// colspan and rowspan are written even for a cell that spans nothing more than itself, so whoever
// consumes the JSON needs no default for them. borders and underBorders are tested separately, and
// either can appear without the other.
template <>
struct Declaration<M::Cell> {
  using R = M::Cell;
  using enum Written;
  static constexpr std::string_view name = "Cell";
  static constexpr auto fields = std::tuple{
      field("runs", &R::runs, Always),
      field("head", &R::head, Always),
      field("align", &R::align, Always),
      field("colspan", &R::colspan, Always),
      field("rowspan", &R::rowspan, Always),
      field("shade", &R::shade, NotEmpty),
      field("margins", &R::margins, NotEmpty),
      field("borders", &R::borders, NotEmpty),
      field("underBorders", &R::under_borders, NotEmpty),
      field("valign", &R::valign, NotEmpty),
      field("noWrap", &R::no_wrap, True),
      field("hideMark", &R::hide_mark, True),
      field("textDirection", &R::text_direction, NotEmpty),
      field("kept", &R::kept, NotEmpty),
      field("ragged", &R::ragged, NotEmpty),
      field("blocks", &R::blocks, NotEmpty),
      field("sdtWrap", &R::sdt_wrap, NotEmpty),
  };
};

// The required keys match the three attributes that a relationship in an Office Open XML package
// must have. external is written only when true, so an internal target shows just those three.
template <>
struct Declaration<M::ShapeRel> {
  using R = M::ShapeRel;
  using enum Written;
  static constexpr std::string_view name = "ShapeRel";
  static constexpr auto fields = std::tuple{
      required("id", &R::id),
      required("type", &R::type),
      required("target", &R::target),
      field("external", &R::external, True),
  };
};

// contentType may be missing on input but is written every time. A part read from name and data
// alone therefore comes back with a third key, holding the member's default.
template <>
struct Declaration<M::KeptPart> {
  using R = M::KeptPart;
  using enum Written;
  static constexpr std::string_view name = "KeptPart";
  static constexpr auto fields = std::tuple{
      required("name", &R::name),
      field("contentType", &R::content_type, Always),
      required("data", &R::data),
  };
};

// This record also names where the relationship starts, in from, and all four keys are required.
// An object in the form of ShapeRel is refused here because it has no from.
template <>
struct Declaration<M::KeptRel> {
  using R = M::KeptRel;
  using enum Written;
  static constexpr std::string_view name = "KeptRel";
  static constexpr auto fields = std::tuple{
      required("from", &R::from),
      required("id", &R::id),
      required("type", &R::type),
      required("target", &R::target),
  };
};

// id is the one key sure to be written, though it is not required: an object without it still
// reads, and the default id then shows up in the output.
template <>
struct Declaration<M::Shape> {
  using R = M::Shape;
  using enum Written;
  static constexpr std::string_view name = "Shape";
  static constexpr auto fields = std::tuple{
      field("id", &R::id, Always),       field("xml", &R::xml, NotEmpty),
      field("rels", &R::rels, NotEmpty), field("media", &R::media, NotEmpty),
      field("svg", &R::svg, NotEmpty),
  };
};

// Keys are matched as exact strings, and the spelling differs between records: this table has
// titleColour and colours, while Run, Line, PageBox and StyleLook have color. Making them uniform
// would change the JSON format.
template <>
struct Declaration<M::Chart> {
  using R = M::Chart;
  using enum Written;
  static constexpr std::string_view name = "Chart";
  // The three size keys are tagged NotZero, so 0 means that no size was given and cannot be stored
  // as a size of its own. title is written even when empty, whereas valueTitle and categoryTitle
  // are then left out.
  static constexpr auto fields = std::tuple{
      required("type", &R::type),
      field("title", &R::title, Always),
      required("columns", &R::columns),
      required("rows", &R::rows),
      field("legend", &R::legend, NotEmpty),
      field("colours", &R::colours, NotEmpty),
      field("font", &R::font, NotEmpty),
      field("titleSizePt", &R::title_size_pt, NotZero),
      field("titleBold", &R::title_bold, True),
      field("titleColour", &R::title_colour, NotEmpty),
      field("titlePlace", &R::title_place, NotEmpty),
      field("fill", &R::fill, NotEmpty),
      field("border", &R::border, NotEmpty),
      field("valueTitle", &R::value_title, NotEmpty),
      field("valueTitleSizePt", &R::value_title_size_pt, NotZero),
      field("valueTitleBold", &R::value_title_bold, True),
      field("valueTitleColour", &R::value_title_colour, NotEmpty),
      field("categoryTitle", &R::category_title, NotEmpty),
      field("categoryTitleSizePt", &R::category_title_size_pt, NotZero),
      field("categoryTitleBold", &R::category_title_bold, True),
      field("categoryTitleColour", &R::category_title_colour, NotEmpty),
  };
};

// Input holding just id and kind is enough to read. Writing it back adds author and at, so the
// output has four keys where the input had two.
template <>
struct Declaration<M::Change> {
  using R = M::Change;
  using enum Written;
  static constexpr std::string_view name = "Change";
  static constexpr auto fields = std::tuple{
      required("id", &R::id),
      required("kind", &R::kind),
      field("author", &R::author, Always),
      field("at", &R::at, Always),
  };
};

// There is no replies key here as there is in Thread, so a reply to a reply has no place in the
// JSON form.
template <>
struct Declaration<M::Reply> {
  using R = M::Reply;
  using enum Written;
  static constexpr std::string_view name = "Reply";
  static constexpr auto fields = std::tuple{
      required("id", &R::id),
      field("author", &R::author, Always),
      field("at", &R::at, Always),
      field("text", &R::text, Always),
      field("para", &R::para, NotEmpty),
  };
};

// A thread without replies still shows its replies key, and an unresolved one shows resolved as
// false. Only para is dropped when empty.
template <>
struct Declaration<M::Thread> {
  using R = M::Thread;
  using enum Written;
  static constexpr std::string_view name = "Thread";
  static constexpr auto fields = std::tuple{
      required("id", &R::id),
      field("author", &R::author, Always),
      field("at", &R::at, Always),
      field("text", &R::text, Always),
      field("replies", &R::replies, Always),
      field("resolved", &R::resolved, Always),
      field("para", &R::para, NotEmpty),
  };
};

// All three keys are conditional, so a record with nothing set is written as {}. Section and
// Document tag the key that holds this record Present, which keeps an existing but empty record
// apart from none at all.
template <>
struct Declaration<M::SectionDirection> {
  using R = M::SectionDirection;
  using enum Written;
  static constexpr std::string_view name = "SectionDirection";
  static constexpr auto fields = std::tuple{
      field("bidi", &R::bidi, True),
      field("textDirection", &R::text_direction, NotEmpty),
      field("kept", &R::kept, NotEmpty),
  };
};

// start and distance are tagged Present, so a stated 0 is written and only an unset value is left
// out. countBy is written every time, so the object is never empty.
template <>
struct Declaration<M::LineNumbers> {
  using R = M::LineNumbers;
  using enum Written;
  static constexpr std::string_view name = "LineNumbers";
  static constexpr auto fields = std::tuple{
      field("countBy", &R::count_by, Always),
      field("start", &R::start, Present),
      field("distance", &R::distance, Present),
      field("restart", &R::restart, NotEmpty),
  };
};

template <>
struct Declaration<M::Page> {
  using R = M::Page;
  using enum Written;
  static constexpr std::string_view name = "Page";
  // The array form ends at landscape. headerMm and footerMm are the fifth and sixth fields, so a
  // page that sets them needs the object form to keep them.
  static constexpr std::size_t array_length = 4;
  static constexpr auto fields = std::tuple{
      required("widthMm", &R::width_mm),         required("heightMm", &R::height_mm),
      required("margins", &R::margins),          field("landscape", &R::landscape, Always),
      field("headerMm", &R::header_mm, Present), field("footerMm", &R::footer_mm, Present),
  };
};

// role is required because the blocks do not say which place they fill. blocks is written even
// when empty, so a role with no content stays distinct from a role that is not listed.
template <>
struct Declaration<M::Furniture> {
  using R = M::Furniture;
  using enum Written;
  static constexpr std::string_view name = "Furniture";
  static constexpr auto fields = std::tuple{
      required("role", &R::role),
      field("blocks", &R::blocks, Always),
  };
};

template <>
struct Declaration<M::Section> {
  using R = M::Section;
  using enum Written;
  static constexpr std::string_view name = "Section";
  // Counts id to direction. pageBorders is the twelfth field and so lies outside the array form.
  static constexpr std::size_t array_length = 11;
  // The key break maps to section_break because break is a reserved word in C++ and cannot name a
  // member. restart is tagged Present, so a restart value of 0 is written and only an unset one is
  // omitted.
  static constexpr auto fields = std::tuple{
      required("id", &R::id),
      required("break", &R::section_break),
      field("restart", &R::restart, Present),
      field("format", &R::format, NotEmpty),
      field("differentFirstPage", &R::different_first_page, Always),
      field("hidden", &R::hidden, Always),
      field("furniture", &R::furniture, NotEmpty),
      field("page", &R::page, Present),
      field("lineNumbers", &R::line_numbers, Present),
      field("noLineNumbers", &R::no_line_numbers, True),
      field("direction", &R::direction, Present),
      // Object form only: after the array form's values, which they never move.
      field("pageBorders", &R::page_borders, NotEmpty),
  };
};

// A note may be read without runs, but the key is written every time, so a note with no content
// comes back with one key more than it had.
template <>
struct Declaration<M::Note> {
  using R = M::Note;
  using enum Written;
  static constexpr std::string_view name = "Note";
  static constexpr auto fields = std::tuple{
      required("id", &R::id),
      required("kind", &R::kind),
      field("runs", &R::runs, Always),
  };
};

template <>
struct Declaration<M::StyleLook> {
  using R = M::StyleLook;
  using enum Written;
  static constexpr std::string_view name = "StyleLook";
  // Counts style to kept. rtl comes thirteenth, so it is carried by the object form alone.
  static constexpr std::size_t array_length = 12;
  // bold and italic are tagged Present here, where b and i of Run are Always. A look thus has
  // three states: unstated, false and true, with false written out. Tagging them True would drop
  // the false and turn it into unstated on the next read.
  static constexpr auto fields = std::tuple{
      required("style", &R::style),
      field("font", &R::font, NotEmpty),
      field("sizePt", &R::size_pt, Present),
      field("color", &R::color, NotEmpty),
      field("bold", &R::bold, Present),
      field("italic", &R::italic, Present),
      field("align", &R::align, NotEmpty),
      field("beforePt", &R::before_pt, Present),
      field("afterPt", &R::after_pt, Present),
      field("lineHeight", &R::line_height, NotEmpty),
      field("firstLinePt", &R::first_line_pt, Present),
      field("kept", &R::kept, NotEmpty),
      field("rtl", &R::rtl, True),
  };
};

// Zero is treated in three ways here. A start of 0 is written like any other start, a left or
// hanging of 0 is left out, and a restart of 0 is written because only an unset restart is
// omitted.
template <>
struct Declaration<M::HeadingLevel> {
  using R = M::HeadingLevel;
  using enum Written;
  static constexpr std::string_view name = "HeadingLevel";
  static constexpr auto fields = std::tuple{
      field("fmt", &R::fmt, Always),          field("text", &R::text, Always),
      field("start", &R::start, Always),      field("legal", &R::legal, Always),
      field("left", &R::left, NotZero),       field("hanging", &R::hanging, NotZero),
      field("jc", &R::jc, NotEmpty),          field("suff", &R::suff, NotEmpty),
      field("restart", &R::restart, Present), field("kept", &R::kept, NotEmpty),
  };
};

// enforced is written even when false, so protection that is described but not in force can be
// told from protection in force. A document with no protection record has no protection key at
// all.
template <>
struct Declaration<M::Protection> {
  using R = M::Protection;
  using enum Written;
  static constexpr std::string_view name = "Protection";
  static constexpr auto fields = std::tuple{
      field("edit", &R::edit, Always),
      field("enforced", &R::enforced, Always),
      field("kept", &R::kept, NotEmpty),
  };
};

// Both keys are written even when empty. A document that holds this record with nothing in it
// still shows both, while one without the record has no settings key.
template <>
struct Declaration<M::KeptSettings> {
  using R = M::KeptSettings;
  using enum Written;
  static constexpr std::string_view name = "KeptSettings";
  static constexpr auto fields = std::tuple{
      field("attrs", &R::attrs, Always),
      field("items", &R::items, Always),
  };
};

// One table serves every kind of block, so kind alone is required. Keys tagged Always, such as
// rows, tex and gapMm, are written whatever the kind, with default values where the kind has no
// use for them.
template <>
struct Declaration<M::Block> {
  using R = M::Block;
  using enum Written;
  static constexpr std::string_view name = "Block";
  // Counts kind to pageBox; levelNumbers is the 93rd field, and eleven fields in all lie beyond
  // the array. A key inserted before runs, now fourteenth, would move runs and everything after it
  // one place on and push pageBox out of the array. The number and the order of those 92 have to
  // stay as they are.
  static constexpr std::size_t array_length = 92;
  // For numberList, numberLevel and numberStep a 0 is not written, so these members need 0 as
  // their default, or a 0 would come back as something else. The same holds for flags tagged True
  // and a default of false. numberAt is tagged Present instead, so its 0 is a real value and is
  // kept.
  static constexpr auto fields = std::tuple{
      required("kind", &R::kind),
      field("style", &R::style, Always),
      field("align", &R::align, Always),
      field("indentEm", &R::indent_em, Always),
      field("outline", &R::outline, Present),
      field("keepNext", &R::keep_next, Always),
      field("keepTogether", &R::keep_together, Always),
      field("noLineNumbers", &R::no_line_numbers, True),
      field("noWidowControl", &R::no_widow_control, True),
      field("tabs", &R::tabs, NotEmpty),
      field("rtl", &R::rtl, True),
      field("kept", &R::kept, NotEmpty),
      field("tableRtl", &R::table_rtl, True),
      field("runs", &R::runs, Always),
      field("ordered", &R::ordered, Always),
      field("start", &R::start, Always),
      field("bulletMime", &R::bullet_mime, NotEmpty),
      field("bulletData", &R::bullet_data, NotEmpty),
      field("listFormat", &R::list_format, NotEmpty),
      field("levelMarks", &R::level_marks, NotEmpty),
      field("levelKept", &R::level_kept, NotEmpty),
      field("levelBullets", &R::level_bullets, NotEmpty),
      field("items", &R::items, Always),
      field("head", &R::head, Always),
      field("rows", &R::rows, Always),
      field("mime", &R::mime, Always),
      field("data", &R::data, Always),
      field("alt", &R::alt, Always),
      field("widthPx", &R::width_px, Always),
      field("heightPx", &R::height_px, Always),
      field("wrap", &R::wrap, Present),
      field("crop", &R::crop, Present),
      field("turn", &R::turn, Present),
      field("preview", &R::preview, NotEmpty),
      field("tex", &R::tex, Always),
      field("omml", &R::omml, Always),
      field("count", &R::count, Always),
      field("gapMm", &R::gap_mm, Always),
      field("rule", &R::rule, Always),
      field("sidebar", &R::sidebar, Always),
      field("sideBlocks", &R::side_blocks, Always),
      field("sideWidthPct", &R::side_width_pct, Always),
      field("blocks", &R::blocks, Always),
      field("section", &R::section, NotEmpty),
      field("spaceBeforePt", &R::space_before_pt, Present),
      field("spaceAfterPt", &R::space_after_pt, Present),
      field("lineHeight", &R::line_height, NotEmpty),
      field("firstLinePt", &R::first_line_pt, Present),
      field("chart", &R::chart, Present),
      field("spaceAuto", &R::space_auto, NotEmpty),
      field("numberOff", &R::number_off, True),
      field("numberAt", &R::number_at, Present),
      field("numberList", &R::number_list, NotZero),
      field("numberLevel", &R::number_level, NotZero),
      field("numberStep", &R::number_step, NotZero),
      field("borderColor", &R::border_color, NotEmpty),
      field("colWidths", &R::col_widths, NotEmpty),
      field("rowHeights", &R::row_heights, NotEmpty),
      field("tableIndent", &R::table_indent, NotZero),
      field("cellMargins", &R::cell_margins, NotEmpty),
      field("rowExact", &R::row_exact, NotEmpty),
      field("tableWidth", &R::table_width, NotEmpty),
      field("tableLayout", &R::table_layout, NotEmpty),
      field("tableLook", &R::table_look, Present),
      field("tableFloat", &R::table_float, NotEmpty),
      field("rowNoSplit", &R::row_no_split, NotEmpty),
      field("rowKept", &R::row_kept, NotEmpty),
      field("tableKept", &R::table_kept, NotEmpty),
      field("tableCaption", &R::table_caption, NotEmpty),
      field("tableDescription", &R::table_description, NotEmpty),
      field("tableStyle", &R::table_style, NotEmpty),
      field("tableStyleBorder", &R::table_style_border, NotEmpty),
      field("tableBorders", &R::table_borders, NotEmpty),
      field("rowSdt", &R::row_sdt, NotEmpty),
      field("id", &R::id, NotEmpty),
      field("captionKind", &R::caption_kind, NotEmpty),
      field("levels", &R::levels, NotZero),
      field("unpopulated", &R::unpopulated, True),
      field("tocInstr", &R::toc_instr, NotEmpty),
      field("tocLines", &R::toc_lines, NotEmpty),
      field("tocPrint", &R::toc_print, NotEmpty),
      field("tocPlaceholder", &R::toc_placeholder, NotEmpty),
      field("tocBreakEnd", &R::toc_break_end, True),
      field("sdt", &R::sdt, NotEmpty),
      field("sdtPr", &R::sdt_pr, NotEmpty),
      field("bibOriginal", &R::bib_original, NotEmpty),
      field("bibItems", &R::bib_items, NotEmpty),
      field("bibPrint", &R::bib_print, NotEmpty),
      field("tocMarks", &R::toc_marks, NotEmpty),
      field("shape", &R::shape, Present),
      field("chartPart", &R::chart_part, Present),
      field("pageBox", &R::page_box, Present),
      // Object form only: after the array form's values, which they never move.
      field("levelNumbers", &R::level_numbers, NotEmpty),
      field("levelStarts", &R::level_starts, NotEmpty),
      field("levelLegal", &R::level_legal, NotEmpty),
      field("object", &R::object, NotEmpty),
      field("link", &R::link, NotEmpty),
      field("outlineHeading", &R::outline_heading, True),
      field("line", &R::line, Present),
      field("paraBorders", &R::para_borders, NotEmpty),
      field("paraShade", &R::para_shade, NotEmpty),
      field("lineMultiple", &R::line_multiple, Present),
      field("lineExact", &R::line_exact, True),
  };
};

// Nothing is required at the top level, so {} reads as a document with default values. Keys tagged
// Always, blocks and importNotes among them, are then written out even though the input had none.
template <>
struct Declaration<M::Document> {
  using R = M::Document;
  using enum Written;
  // write_handover repeats this string as the value of its root key, and roundtrip finds the
  // record by it, so a change of name has to be made in all three places.
  static constexpr std::string_view name = "Document";
  // Counts title to keptCharts. The five fields from langEastAsia on are in the object form alone,
  // and further keys belong after them.
  static constexpr std::size_t array_length = 38;
  static constexpr auto fields = std::tuple{
      field("title", &R::title, Always),
      field("author", &R::author, Always),
      field("created", &R::created, NotEmpty),
      field("generator", &R::generator, NotEmpty),
      field("lastSavedBy", &R::last_saved_by, NotEmpty),
      field("page", &R::page, Always),
      field("header", &R::header, Always),
      field("footer", &R::footer, Always),
      field("pageNumbers", &R::page_numbers, Always),
      field("lang", &R::lang, NotEmpty),
      field("widowDefault", &R::widow_default, NotEmpty),
      field("bodyFont", &R::body_font, Always),
      field("bodySizePt", &R::body_size_pt, Always),
      field("blocks", &R::blocks, Always),
      field("notes", &R::notes, NotEmpty),
      field("sections", &R::sections, NotEmpty),
      field("numberFrom", &R::number_from, Always),
      field("numberFormat", &R::number_format, NotEmpty),
      field("differentFirstPage", &R::different_first_page, Always),
      field("lineNumbers", &R::line_numbers, Present),
      field("sectionDirection", &R::section_direction, Present),
      field("differentOddEven", &R::different_odd_even, Always),
      field("protection", &R::protection, Present),
      field("settings", &R::settings, Present),
      field("tableStyles", &R::table_styles, NotEmpty),
      field("furniture", &R::furniture, NotEmpty),
      field("looks", &R::looks, NotEmpty),
      field("changes", &R::changes, NotEmpty),
      field("comments", &R::comments, NotEmpty),
      field("importNotes", &R::import_notes, Always),
      field("citationsPart", &R::citations_part, NotEmpty),
      field("citationStyle", &R::citation_style, NotEmpty),
      field("headingNumbers", &R::heading_numbers, NotEmpty),
      field("headingLists", &R::heading_lists, NotEmpty),
      field("keptParts", &R::kept_parts, NotEmpty),
      field("keptRels", &R::kept_rels, NotEmpty),
      field("keptFragments", &R::kept_fragments, NotEmpty),
      field("keptCharts", &R::kept_charts, NotEmpty),
      // Object form only: after the array form's values, which they never move.
      field("langEastAsia", &R::lang_east_asia, NotEmpty),
      field("langBidi", &R::lang_bidi, NotEmpty),
      field("bodyFontCs", &R::body_font_cs, NotEmpty),
      field("bodyFontEastAsia", &R::body_font_east_asia, NotEmpty),
      field("pageBorders", &R::page_borders, NotEmpty),
  };
};

}  // namespace orvel_base::record

namespace orvel_docx::docx_model {

// Compares the declared keys (orvel_base::record::equal).
template <class R>
requires orvel_base::record::Declared<R>
bool operator==(const R& a, const R& b) { return orvel_base::record::equal(a, b); }

}  // namespace orvel_docx::docx_model
