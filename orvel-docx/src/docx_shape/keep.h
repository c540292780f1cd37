// Keeping a Word drawing: a w:drawing or w:pict the model cannot represent
// (shapes, groups, drawing canvases, VML) becomes a Shape with its XML made
// self-contained (every prefix it uses declared on its own root), the
// relationships it references, the pictures it needs (copied in as base64)
// and an SVG preview; on saving, `rewrite` renumbers it for the new package.
// Kept shapes come back from the page and from .orvd files unchecked:
// `check` applies the keeping rules again before they are written.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "docx_common/uris.h"
#include "docx_model/anchor.h"
#include "docx_model/records.h"
#include "docx_shape/colour.h"
#include "docx_shape/rels.h"

namespace orvel_docx::docx_shape {

// Most picture bytes one kept drawing may carry (before base64).
inline constexpr std::uint64_t kMaxDrawingMedia = 33'554'432;
// Longest picture file name kept.
inline constexpr std::size_t kMaxPictureName = 120;

inline constexpr std::string_view kRelationshipsNs = docx_common::kRelationshipsNs;
inline constexpr std::string_view kImageType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr std::string_view kHyperlinkType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

struct KeptDrawing {
  docx_model::Shape shape;
  std::optional<docx_anchor::Wrap> wrap;        // a floating drawing's wp:anchor
  std::optional<docx_model::PageBox> page_box;  // a page-number box of a header or footer
  float width_px = 1;
  float height_px = 1;
};

// Reads a package part by name (under the package limits); nothing when it
// cannot be read.
using PartLoader = std::function<std::optional<std::string>(std::string_view part_name)>;

struct KeepInputs {
  std::string_view xml;  // the drawing element cut from its part
  std::string_view id;   // the Shape id the caller chose
  const std::map<std::string, std::string, std::less<>>& part_namespaces;
  const std::unordered_map<std::string, Rel>& part_rels;
  const Theme& theme;
  std::uint64_t& media_budget;  // lowered by what a kept drawing carries
  const PartLoader& loader;
  bool in_furniture = false;  // a header or footer part
};

// The kept drawing, or nothing when it is not kept (the budget is then left
// as it was): unparsable or over the tree's limits, a chart, diagram,
// embedded object, ink, media or text box where none may stand, a drawing
// with nothing worth keeping, a prefix declared nowhere, a relationship that
// is unknown or of a type not kept, a picture name or type not kept, a
// picture that cannot be read, or pictures over 32 MiB or the budget.
std::optional<KeptDrawing> keep_with(const KeepInputs& in);

// Where a floating drawing that holds one text box stands (its wp:anchor,
// or for VML the place its style gives), for the text box the reader makes
// of it; nothing for an inline drawing, a group or canvas (whose boxes do
// not stand alone), or XML that does not parse within the tree's limits.
std::optional<docx_anchor::Wrap> text_box_wrap(std::string_view xml);

// How Word draws a text box that the reader sets as text of its own: the
// shape under the text (its geometry, fill and outline, without the text)
// as a preview data URL, the text's insets in twips (top, right, bottom,
// left) and its vertical anchor ("top", "middle", "bottom"). Nothing for
// anything but a w:drawing whose one shape holds a wps:txbx, or a w:pict
// whose outermost shape holds a v:textbox (a group or canvas keeps its
// boxes in its own preview).
struct TextBoxLook {
  std::string svg;
  float height_px = 0;  // the shape's height, as the preview measured it
  std::vector<std::int32_t> insets;
  std::string valign;
};
std::optional<TextBoxLook> text_box_look(std::string_view xml, const Theme& theme);

// The kept XML with its relationship ids mapped and its wp:docPr ids
// renumbered; nothing when it does not parse, is not a w:drawing or w:pict,
// or holds an id `map` does not know.
std::optional<std::string> rewrite(
    std::string_view xml, const std::function<std::optional<std::string>(std::string_view)>& map,
    const std::function<std::uint64_t()>& next_id);

// Which of "wps", "wpg", "wpc" (in that order) the XML uses in an element
// name.
std::vector<std::string> requires_prefixes(std::string_view xml);

// True when a kept shape still passes the keeping rules as it stands: it
// parses within the limits, holds nothing refused (a text box only where a
// body group or a header's page-number box allows one), declares every
// prefix it uses on its root, references only relationships it lists (image
// or hyperlink when external, image when internal), and carries exactly one
// picture of an allowed name and type per internal target, 32 MiB at most.
bool check(const docx_model::Shape& shape);

}  // namespace orvel_docx::docx_shape
