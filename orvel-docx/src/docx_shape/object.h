// Keeping a Word embedded object (w:object: an OLE object such as an
// Equation Editor formula, a worksheet or a drawing, shown by its preview
// picture). The page shows the preview as a picture; so that a document
// opened and saved again still carries the object, its run is kept: a w:r
// of the run's properties (where the object sits on the line: a formula is
// often lowered) and the w:object, self-contained (every prefix it uses
// declared on its own root), with the parts its relationships name: its
// preview picture and its embedding.
// Kept objects come back from the page and from .orvd files unchecked:
// `check_object` applies the keeping rules again before they are written.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "docx_model/records.h"
#include "docx_shape/rels.h"

namespace orvel_docx::docx_shape {

// Most bytes one kept object's parts may hold together.
inline constexpr std::uint64_t kMaxObjectBytes = 16u << 20;

inline constexpr std::string_view kOleObjectRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject";
inline constexpr std::string_view kPackageRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/package";

struct ObjectInputs {
  std::string_view xml;         // the w:object element cut from its part
  std::string_view properties;  // the w:rPr of its run, or empty
  std::string_view id;          // the record id the caller chose ("object1")
  const std::map<std::string, std::string, std::less<>>& part_namespaces;
  const std::unordered_map<std::string, Rel>& part_rels;
  // A part's bytes by name, and its content type in the package.
  const std::function<std::optional<std::string>(std::string_view)>& load;
  const std::function<std::string(std::string_view)>& content_type_of;
  std::uint64_t& budget;  // lowered by what a kept object carries
};

// The kept object (xml, relationships, parts; no svg), or nothing (the
// budget left as it was) when it is not kept: unparsable or over the tree's
// limits, not a w:object, run properties that are not a w:rPr of
// WordprocessingML elements alone, holding an ActiveX control, binary data or a text
// box, a prefix declared nowhere, a relationship that is external, unknown
// or of another type than image, oleObject or package, a part name not
// kept, a part that cannot be read, an embedding the embedded-object check
// objects to (macros, an OLE Package, or one it cannot check), or parts
// over 16 MiB or the budget.
std::optional<docx_model::Shape> keep_object(const ObjectInputs& in);

// One part of a kept object, checked and decoded.
struct ObjectPart {
  const docx_model::ShapeRel* rel = nullptr;
  std::string content_type;
  std::string bytes;
};

// The parts of a kept object, in relationship order, when it still passes
// the keeping rules as it stands; nothing otherwise.
std::optional<std::vector<ObjectPart>> check_object(const docx_model::Shape& object);

// The kept run with its relationship ids mapped and its wp:docPr ids (of a
// drawing inside) renumbered, and its shape at `size_pt` (width, height)
// where its style gives another size (a picture resized in the editor);
// nothing when it does not parse, is not a kept object's run, or holds an
// id `map` does not know.
std::optional<std::string> rewrite_object(
    std::string_view xml, const std::function<std::optional<std::string>(std::string_view)>& map,
    const std::function<std::uint64_t()>& next_id,
    std::optional<std::pair<double, double>> size_pt = std::nullopt);

// ---- SmartArt diagrams ----------------------------------------------------
//
// A SmartArt diagram is a w:drawing whose graphic names four parts (its
// data, layout, style and colours) and, through its data part, the copy
// Word last drew of it. Kept as a record of the same form as an object's:
// the w:drawing self-contained, its relationships (the drawn copy's under
// the id the data part gives) and its parts as they came.

inline constexpr std::string_view kDiagramDrawingRel =
    "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing";

struct DiagramInputs {
  std::string_view xml;  // the w:drawing cut from its part
  std::string_view id;   // the record id the caller chose ("diagram1")
  const std::map<std::string, std::string, std::less<>>& part_namespaces;
  const std::unordered_map<std::string, Rel>& part_rels;
  const std::function<std::optional<std::string>(std::string_view)>& load;
  const std::function<std::string(std::string_view)>& content_type_of;
  std::uint64_t& budget;
};

// The kept diagram, or nothing (the budget left as it was): a drawing that
// is not an inline SmartArt graphic, a prefix declared nowhere, a
// relationship that is external or not one of the diagram's, a part of
// another content type or root, a part with relationships of its own, or
// parts over 16 MiB or the budget.
std::optional<docx_model::Shape> keep_diagram(const DiagramInputs& in);

// Whether a kept record is a SmartArt diagram's (its root a w:drawing whose
// graphic is a diagram).
bool is_diagram(const docx_model::Shape& record);

// The parts of a kept diagram, in relationship order, when it still passes
// the keeping rules as it stands; nothing otherwise.
std::optional<std::vector<ObjectPart>> check_diagram(const docx_model::Shape& diagram);

// The file name stem a diagram part of the relationship type is written
// under ("data", "layout", "quickStyle", "colors", "drawing"), or empty.
std::string_view diagram_stem(std::string_view rel_type);

// The data part with its drawn copy named by `new_id` where it named
// `old_id`; nothing when it does not name `old_id` exactly once.
std::optional<std::string> with_drawing_id(std::string_view data, std::string_view old_id,
                                           std::string_view new_id);

}  // namespace orvel_docx::docx_shape
