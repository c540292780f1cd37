// Word's headers and footers per section as the editor's page furniture.
// In Word each section references its own header and footer parts (the
// ordinary one, the first page's and the even pages'), inheriting from the
// section before any kind it leaves out; the editor has one set for the
// whole document (Document.furniture) and lets a section carry its own
// (Section.furniture) or show none (Section.hidden). `furniture_sections`
// maps the one onto the other once the body has been read, on the import
// worker, reading each part at most once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx_common/rels.h"
#include "docx_furniture/part.h"
#include "docx_model/records.h"
#include "docx_package/package.h"
#include "docx_styles/styles.h"

namespace orvel_docx::docx_import {

// One w:sectPr of the body, as the main pass collected it.
struct SectionRefs {
  // w:type of w:type's w:val: empty, "nextPage", "evenPage", "oddPage" or
  // another value such as "continuous".
  std::string break_type;
  // Its own references as (role, relationship id); the roles are "header",
  // "footer", "headerFirst", "footerFirst", "headerEven", "footerEven".
  std::vector<std::pair<std::string, std::string>> refs;
  std::size_t end = 0;  // the index just after its last body block
  bool title_page = false;
  std::optional<docx_model::Page> page;
};

struct FurnitureInputs {
  const std::vector<SectionRefs>& sections;
  const std::vector<docx_model::Block>& body;
  const RelationshipMap& rels;  // word/document.xml's
  const Package& package;
  const docx_styles::Styles& styles;
  ShapeShare shapes;
  std::optional<std::string_view> settings;  // word/settings.xml, prefixes normalised
};

// What the main pass puts on its sections and in the import report.
struct SectionFurniture {
  std::map<std::string, std::vector<docx_model::Furniture>> by_section;  // by "ws{}" id
  std::vector<std::string> hidden;                                       // "ws{}" ids
  std::uint64_t first_not_kept = 0;   // first sections whose own furniture was not kept
  std::uint64_t text_dropped = 0;     // shapes left out for their text
  std::uint64_t over_limit = 0;       // shapes left out past the 50 kept
  std::uint64_t unshowable = 0;       // pictures in EMF, WMF, TIFF or HD Photo
  std::uint64_t long_font_names = 0;  // of runs, passed over for their length
  // A page number in a dropped shape became the document's page numbers:
  // the report says so once.
  bool page_number_note = false;
};

// Fills `doc`'s page, header, footer, pageNumbers, differentFirstPage,
// differentOddEven and furniture, and returns the per-section results.
// Never fails: an unknown or unreadable part is a role without furniture,
// and a document without sections gets no furniture.
SectionFurniture furniture_sections(const FurnitureInputs& in, docx_model::Document& doc);

// Different odd and even pages: the w:evenAndOddHeaders child of
// w:settings, on unless its w:val is "0", "false" or "off".
bool odd_and_even(std::optional<std::string_view> settings);

// The text of furniture blocks: every run's text of every block laid end
// to end, white space runs collapsed to single spaces, trimmed.
std::string furniture_text(const std::vector<docx_model::Block>& blocks);

// True when every block is a paragraph or page break whose runs have blank
// text, no field and no picture.
bool furniture_empty(const std::vector<docx_model::Block>& blocks);

}  // namespace orvel_docx::docx_import
