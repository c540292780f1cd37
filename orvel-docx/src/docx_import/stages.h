// The stages and body handlers of the main pass, one source file each, all
// working on the one ImportPass of an import (pass.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "docx_import/pass.h"
#include "orvel_base/result.h"
#include "orvel_xml/event.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_import {

// ---- before the body (notes.cpp, finishing.cpp)
// Which Word style carries the most text under each editor style, and the
// body text's look.
void pre_pass(ImportPass& pass);
// The footnotes and endnotes parts, keyed by (kind, id).
void read_notes(ImportPass& pass);
// The document's defaults, looks, settings and protection.
void start_document(ImportPass& pass);

// ---- the body (body.cpp and the handlers)
// The body loop over the main part; fails with the import's error text when
// the XML reader fails.
orvel_base::Status read_body(ImportPass& pass);

// text_runs.cpp
void route_content(ImportPass& pass, std::string text);
void push_text_run(ImportPass& pass, std::string text);
void push_plain(ImportPass& pass, docx_model::Run run);
std::vector<docx_model::Run>& current_runs(ImportPass& pass);
void on_run_element(ImportPass& pass, const orvel_xml::Event& e);
void on_run_end(ImportPass& pass, std::string_view name);
// A w:hyperlink's address: its relationship's target, and "#" and its
// w:anchor when it has one.
std::string link_address(std::string target, std::string_view anchor);

// paragraph_end.cpp
void paragraph_end(ImportPass& pass);
void empty_paragraph(ImportPass& pass);
// list_blocks.cpp
void flush_pending_list(ImportPass& pass);
void body_list_item(ImportPass& pass, const docx_styles::ParaProps& props,
                    const std::string& num_id, std::uint32_t ilvl,
                    const std::optional<Numbered>& numbered, const std::string& item_style,
                    std::size_t candidate);
void text_box_list_item(ImportPass& pass, const docx_styles::ParaProps& props,
                        const std::string& num_id, std::uint32_t ilvl);
docx_model::Item build_item(ImportPass& pass, const docx_styles::ParaProps& props,
                            const std::string& num_id, std::uint32_t ilvl,
                            const std::string& item_style);
bool hangs_differ(const std::vector<docx_model::Item>& items, const docx_model::Item& item);

// tables.cpp: true when the element was a table's.
bool on_table_element(ImportPass& pass, const orvel_xml::Event& e);
void on_table_end(ImportPass& pass, std::string_view name);
// What the top-level table's style gives the paragraphs of its cells: the
// spacing of the w:pPr of its style and the styles it is based on, the
// nearest winning, read once per table. Word lays it between the document defaults and a
// paragraph's own style.
const docx_styles::ParaProps& table_paragraph_layer(ImportPass& pass);
// The same of the table style `style` (none for an empty or unknown id).
docx_styles::ParaProps table_style_layer(const ImportPass& pass, std::string_view style);
bool in_cell(const ImportPass& pass);

// fields.cpp: true when the element was a field's or a content control's.
bool on_field_element(ImportPass& pass, orvel_xml::Reader& reader, const orvel_xml::Event& e);
// Gives a text run the id (and, the first time, the properties) of the
// innermost kept content control around it inside its paragraph.
void mark_control_run(ImportPass& pass, docx_model::Run& run);
// Gives a text run the id (and, the first time, the code and form data) of
// the innermost kept field whose result it is in.
void mark_field_run(ImportPass& pass, docx_model::Run& run);
void on_field_end(ImportPass& pass, std::string_view name);
// Routes field code text; true when the text was taken.
bool field_takes_text(ImportPass& pass, std::string_view text);
// Routes field data (w:fldData) to the innermost open field.
bool field_takes_data(ImportPass& pass, std::string_view text);

// drawings.cpp
// The theme every drawing of the document is drawn with, read once: its
// scheme colours and the text looks of the document's styles.
const docx_shape::Theme& drawing_theme(ImportPass& pass);
bool on_drawing_element(ImportPass& pass, orvel_xml::Reader& reader, const orvel_xml::Event& e);
void on_drawing_end(ImportPass& pass, std::string_view name);
// A picture part as (media type, Base64), within the import's budget, by
// its relationship in the main part or in `rels`, another part's.
std::optional<std::pair<std::string, std::string>> picture_part(ImportPass& pass,
                                                                std::string_view rel_id);
std::optional<std::pair<std::string, std::string>> picture_part(ImportPass& pass,
                                                                const RelationshipMap& rels,
                                                                std::string_view rel_id);
// A SmartArt diagram, the drawing `whole` of a part (with that part's
// namespaces and relationships), kept with its parts beside the blocks: the
// picture that shows it (the shapes Word last drew it as), naming the kept
// diagram, or nothing when it is not kept.
std::optional<docx_model::Picture> keep_part_diagram(
    ImportPass& pass, std::string_view whole,
    const std::map<std::string, std::string, std::less<>>& namespaces, const RelationshipMap& links,
    const std::unordered_map<std::string, docx_shape::Rel>& rels);
// A chart, the drawing `whole` of a part (with that part's relationships),
// kept with its parts beside the blocks: the picture that shows it (a frame
// with its title), naming the kept chart, or nothing when it is not kept.
std::optional<docx_model::Picture> keep_part_chart(ImportPass& pass, std::string_view whole,
                                                   const RelationshipMap& links);
// An embedded object standing first in `rest` of a part (with that part's
// namespaces and relationships, and the w:rPr of its run) kept with its
// parts beside the blocks, for the picture that shows it: its id, or empty
// when it is not kept.
std::string keep_object(ImportPass& pass, std::string_view rest, std::string_view properties,
                        const std::map<std::string, std::string, std::less<>>& namespaces,
                        const std::unordered_map<std::string, docx_shape::Rel>& rels);
// A DrawingML length in EMU as CSS pixels: finite, 0 to 10^10 EMU, else 0.
float emu_px(const orvel_xml::Event& e, std::string_view name);
// A VML style's length in points as pixels ("width:120pt"), else 0.
float vml_px(std::string_view style, std::string_view property);
// A drawing's text for those who cannot see it, from its wp:docPr.
std::string drawing_alt(const orvel_xml::Event& e);
// Whether a relationship's target names a file outside the package, as a
// linked picture's does (a scheme, "file:" or "https:", a network path, or
// a relative path that climbs out of the package).
bool outside_target(std::string_view target);
// A picture the page cannot draw (EMF, WMF, TIFF, JPEG XR) given a preview
// it can, and a metafile drawn at no size the size its header gives; false
// when it has none.
bool preview_unshowable(std::string_view mime, const std::string& data, float& width_px,
                        float& height_px, std::string& preview);

// alternate.cpp: true when the event was consumed.
bool on_alternate(ImportPass& pass, orvel_xml::Reader& reader, const orvel_xml::Event& e);

// sections.cpp
bool on_section_element(ImportPass& pass, const orvel_xml::Event& e);
void on_section_end(ImportPass& pass);
void close_pending_section(ImportPass& pass);
void build_sections(ImportPass& pass);
std::optional<docx_model::Page> strict_page(std::optional<std::string_view> w,
                                            std::optional<std::string_view> h,
                                            std::optional<std::string_view> orient);
std::vector<float> strict_margins(const docx_model::Page& page, const orvel_xml::Event& e);

// furniture_assembly.cpp
void assemble_furniture(ImportPass& pass);

// ---- after the body (finishing.cpp, report.cpp)
void end_body(ImportPass& pass);
void finish_after_body(ImportPass& pass);
void report_body(ImportPass& pass);
void report_sections(ImportPass& pass);
void finish_document(ImportPass& pass);

// Small shared helpers.
std::string counted(std::uint64_t n, std::string_view one, std::string_view many);
bool on_off_attr(const orvel_xml::Event& e, std::string_view name = "w:val");

}  // namespace orvel_docx::docx_import
