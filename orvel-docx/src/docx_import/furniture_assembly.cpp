// Headers and footers of the document and its sections: the sections the
// body collected handed to the header and footer reader, which fills the
// document's page and furniture and gives each section its own; what it
// left out goes into the report.
#include <string>

#include "docx_furniture/sections.h"
#include "docx_import/stages.h"
#include "docx_package/parts.h"
#include "docx_shape/colour.h"

namespace orvel_docx::docx_import {

namespace {

// Returns one of the two views it was given, so the text behind them must outlive the result; the
// callers here pass literals. They ask only after testing for a nonzero count, so the plural means
// two or more.
std::string_view pick(std::uint64_t n, std::string_view one, std::string_view many) {
  return n == 1 ? one : many;
}

}  // namespace

// Needs the body complete but still in the pass: end_body adds the last pending section, and
// finish_document later moves pass.body away, after which the section ends would be cut to an
// empty body.
void assemble_furniture(ImportPass& pass) {
  // The first section is read without a further check below, so an empty list has to leave here;
  // the document's page numbering then stays as it was.
  if (pass.sections.empty()) return;
  // The first section's page numbering is the document's.
  pass.doc.number_from = pass.sections[0].restart.value_or(0);
  pass.doc.number_format = pass.sections[0].number_format;
  std::vector<SectionRefs> refs;
  for (const Sect& s : pass.sections) {
    SectionRefs r;
    r.break_type = s.break_type;
    r.refs = s.refs;
    // end_body marks the last section's end with SIZE_MAX and may drop empty paragraphs at the
    // tail, so an end can lie past the body. With 12 blocks, SIZE_MAX becomes 12 and an end of 5
    // stays 5.
    r.end = std::min(s.end, pass.body.size());
    r.title_page = s.title_page;
    r.page = s.page;
    refs.push_back(std::move(r));
  }
  const docx_shape::Theme& theme = drawing_theme(pass);
  // Held in a local because the inputs carry just a view of this text: it must live until
  // furniture_sections has returned. A package without the part gives nullopt, not an empty text.
  const auto settings = read_part(pass.package, "word/settings.xml");
  const FurnitureInputs in{
      refs,
      pass.body,
      pass.document_rels,
      pass.package,
      pass.styles,
      ShapeShare{theme, pass.drawing_budget, pass.shape_count, pass.furniture_shapes},
      settings ? std::optional<std::string_view>(*settings) : std::nullopt};
  SectionFurniture out = furniture_sections(in, pass.doc);
  pass.section_furniture = std::move(out.by_section);
  pass.hidden_sections = std::move(out.hidden);
  // Added, not assigned, since read_notes counts into the same total.
  pass.counters.long_font_names += out.long_font_names;

  auto& notes = pass.doc.import_notes;
  // The count is also the condition, so zero adds no sentence. One gives "1 section ... of its
  // own", three give "3 sections ... of their own".
  if (const std::uint64_t n = out.first_not_kept)
    notes.push_back((n == 1 ? std::string("1 section") : std::to_string(n) + " sections") +
                    " with a header or footer of " + std::string(pick(n, "its own", "their own")) +
                    " came in with the document's, since RuvivUdod has one for the whole document");
  if (const std::uint64_t n = out.text_dropped)
    notes.push_back(counted(n, "shape was", "shapes were") +
                    " in headers and footers left out, with any text inside: RuvivUdod keeps a "
                    "shape there when it has no text, or only a page number");
  if (const std::uint64_t n = out.over_limit)
    notes.push_back(counted(n, "shape was", "shapes were") +
                    " in headers and footers left out: RuvivUdod keeps the first 50 shapes there");
  // Each verb and pronoun has to agree with the count: for 2 the picks give "they are", "they
  // were" and "go".
  if (const std::uint64_t n = out.unshowable)
    notes.push_back(counted(n, "picture is", "pictures are") +
                    " in headers and footers in a format RuvivUdod cannot show (EMF, WMF, TIFF or "
                    "HD Photo): " +
                    std::string(pick(n, "it is", "they are")) + " kept as " +
                    std::string(pick(n, "it was", "they were")) + " and " +
                    std::string(pick(n, "goes", "go")) + " back to Word unchanged");
  // Tested as a flag, so the report gets this sentence at most once per call, with no number in
  // it.
  if (out.page_number_note)
    notes.push_back(
        "A page number in a shape in a header or footer came in as RuvivUdod's page numbers, in "
        "the footer");
}

}  // namespace orvel_docx::docx_import
