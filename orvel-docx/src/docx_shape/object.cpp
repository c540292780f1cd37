/*
 * Turns an embedded object or a SmartArt drawing into a record that stands on its own, checks such
 * a record again, and puts new ids into it for another package. The two keep functions parse the
 * XML, declare its prefixes, load the parts its relationships name, and lower the caller's budget
 * after the last test has passed. The two check functions start from the record alone, repeat the
 * rules and return decoded parts that point into the record's relationships. Both kinds share the
 * record form, the total size limit and the base64 media, which relationships find by file name.
 */
#include "docx_shape/object.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "docx_common/attributes.h"
#include "docx_common/rels.h"
#include "docx_shape/fragment.h"
#include "docx_shape/keep.h"
#include "docx_shape/tree.h"
#include "docx_shape/vml.h"
#include "orvel_base/base64.h"
#include "orvel_base/text.h"
#include "orvel_embed/check.h"

namespace orvel_docx::docx_shape {

namespace {

// An object that references more relationships than this is not kept, and check_object refuses a
// record that does.
constexpr std::size_t kMaxObjectRels = 8;
constexpr std::size_t kMaxEntries = 2000;  // of a ZIP-based embedding

// Elements an object may not hold: ActiveX controls, inline binary data,
// text the page would not show.
bool refused_inside(const Node& root) {
  static const std::unordered_set<std::string_view> kRefused = {
      "w:control", "w:binData", "w:txbxContent", "v:textbox", "w:altChunk", "w:objectLink"};
  // The visit has no early exit, so the flag is carried along and stays true once one refused
  // element is met.
  bool refused = false;
  root.visit([&](const Node& el) { refused = refused || kRefused.count(el.name) > 0; });
  return refused;
}

bool embedding_rel(std::string_view type) { return type == kOleObjectRel || type == kPackageRel; }

// A content type the package's content types can name again: a type and a
// subtype of letters, digits and ".+-", never one that enables macros.
bool content_type_ok(std::string_view type) {
  if (type.empty() || type.size() > 120) return false;
  const std::size_t slash = type.find('/');
  // Both halves must be non-empty: "/xml" and "application/" are refused.
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size()) return false;
  for (std::size_t i = 0; i < type.size(); ++i) {
    const char c = type[i];
    // A slash passes only at the position found above, so "a/b/c" is refused, and so is a type
    // with parameters, since ';', '=' and spaces are not in the set.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '+' || c == '-' || (c == '/' && i == slash);
    if (!ok) return false;
  }
  // Lowered first because such types are usually spelled in mixed case, as in
  // "application/vnd.ms-excel.sheet.macroEnabled.12".
  return orvel_base::ascii_lower(type).find("macroenabled") == std::string::npos;
}

// An embedding the embedded-object check passes: a compound file or a ZIP
// package in which it finds nothing.
bool embedding_ok(std::string_view content_type, std::string_view bytes) {
  // The cheap tests on type and size come first, so oversized bytes never reach the
  // embedded-object check.
  if (!content_type_ok(content_type) || bytes.size() > kMaxObjectBytes) return false;
  const bool compound = bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  const bool zip = bytes.starts_with("PK\x03\x04");
  if (!compound && !zip) return false;
  // The check returns a finding or nothing, so the negation makes "nothing found" the passing
  // result.
  return !orvel_embed::check(content_type, bytes, orvel_embed::Limits{kMaxEntries});
}

// Run properties a kept object's run may carry: WordprocessingML elements
// alone, naming no relationship.
bool properties_ok(const Node& properties) {
  if (properties.name != "w:rPr") return false;
  bool ok = true;
  properties.visit([&](const Node& el) {
    ok = ok && el.name.starts_with("w:");
    // This refuses an xmlns: attribute as well as r:id, so the properties cannot declare a prefix
    // themselves. They rely on w being declared on the run around them.
    for (const auto& [key, value] : el.attrs) ok = ok && key.starts_with("w:");
  });
  return ok;
}

// The run's w:rPr and w:object, when the node is a kept object's run.
struct ObjectRun {
  // Null when the run holds the object alone. Both pointers lead into the tree given to
  // object_run_of and last only as long as it does.
  const Node* properties = nullptr;
  const Node* object = nullptr;
};
// Accepts just two forms, the object alone or w:rPr followed by the object. keep_object writes
// these forms, and both check_object and rewrite_object start by asking for them, so a change to
// the run's layout must be made in all of these places.
std::optional<ObjectRun> object_run_of(const Node& run) {
  if (run.name != "w:r") return std::nullopt;
  const std::vector<const Node*> kids = run.els();
  ObjectRun out;
  if (kids.size() == 2 && properties_ok(*kids[0])) {
    out.properties = kids[0];
    out.object = kids[1];
  } else if (kids.size() == 1) {
    out.object = kids[0];
  } else {
    return std::nullopt;
  }
  // Also catches a run whose single child is a w:rPr, since that child was taken as the object
  // above.
  if (out.object->name != "w:object" || refused_inside(*out.object)) return std::nullopt;
  return out;
}

}  // namespace

// Each refusal returns before the budget is touched, so a caller may try one object after another
// with the same budget. Order matters: prefixes are declared before references are collected, and
// all parts are loaded and tested before any is encoded.
std::optional<docx_model::Shape> keep_object(const ObjectInputs& in) {
  std::optional<Node> parsed = parse(in.xml);
  if (!parsed || parsed->name != "w:object" || refused_inside(*parsed)) return std::nullopt;
  Node& root = *parsed;
  if (!declare_prefixes(root, in.part_namespaces)) return std::nullopt;
  Node run;
  run.name = "w:r";
  if (!in.properties.empty()) {
    std::optional<Node> properties = parse(in.properties);
    if (!properties || !properties_ok(*properties)) return std::nullopt;
    // Its prefix is declared with the object's.
    if (properties->kids.empty()) properties.reset();
    // An empty w:rPr was dropped just before, so the run then has one child, which object_run_of
    // accepts too.
    if (properties) run.kids.push_back(Kid{std::move(*properties)});
  }
  const std::vector<std::string> ids = referenced_ids(root, relationships_prefix(root));
  if (ids.empty() || ids.size() > kMaxObjectRels) return std::nullopt;

  docx_model::Shape out;
  out.id = std::string(in.id);
  // Raw bytes, index for index with out.media. Encoding waits until the whole object has passed,
  // so a late refusal wastes no base64 work.
  std::vector<std::string> bytes_of;
  std::uint64_t total = 0;
  bool embedded = false;
  for (const std::string& id : ids) {
    const auto found = in.part_rels.find(id);
    if (found == in.part_rels.end() || found->second.external) return std::nullopt;
    const Rel& rel = found->second;
    const bool picture = rel.type == kImageType;
    if (!picture && !embedding_rel(rel.type)) return std::nullopt;
    const std::string part = docx_import::part_of(rel.target);
    const std::string name = file_name_of(part);
    if (!picture_name_ok(name)) return std::nullopt;
    // A picture's type follows from its file name, which lets check_object derive it again without
    // the package. An embedding's type has to be looked up in the package and is stored with the
    // record.
    const std::string type =
        picture ? std::string(docx_import::mime_of(name)) : in.content_type_of(part);
    if (picture ? !picture_type_ok(type) : !content_type_ok(type)) return std::nullopt;
    // Relationships find their media by name, so two ids leading to the same file name share one
    // entry. If rId4 and rId5 both name image1.emf, the record gets two relationships but one
    // media part, loaded and counted once. The types must then agree.
    const auto same = std::find_if(out.media.begin(), out.media.end(),
                                   [&](const docx_model::KeptPart& m) { return m.name == name; });
    if (same == out.media.end()) {
      std::optional<std::string> bytes = in.load(part);
      if (!bytes) return std::nullopt;
      total += bytes->size();
      if (total > kMaxObjectBytes || total > in.budget) return std::nullopt;
      if (!picture && !embedding_ok(type, *bytes)) return std::nullopt;
      out.media.push_back({name, type, std::string()});
      bytes_of.push_back(std::move(*bytes));
    } else if (same->content_type != type) {
      return std::nullopt;
    }
    embedded = embedded || !picture;
    out.rels.push_back({id, rel.type, name, false});
  }
  // Pictures alone are not enough: without at least one oleObject or package part there is no
  // object to preserve.
  if (!embedded) return std::nullopt;
  for (std::size_t i = 0; i < out.media.size(); ++i)
    out.media[i].data = orvel_base::base64::encode(bytes_of[i]);
  // The run's root declares what the object's does.
  for (auto it = root.attrs.begin(); it != root.attrs.end();) {
    if (it->first.starts_with("xmlns:")) {
      run.attrs.push_back(*it);
      it = root.attrs.erase(it);
    } else {
      ++it;
    }
  }
  // The object goes in after the properties, the order object_run_of expects. root is moved from
  // here and must not be read afterwards.
  run.kids.push_back(Kid{std::move(root)});
  run.write(out.xml);
  in.budget -= total;
  return out;
}

// Needs only the record, not the package it came from. The returned parts hold pointers into
// object.rels, so the record must outlive them and its relationship list must not change
// meanwhile.
std::optional<std::vector<ObjectPart>> check_object(const docx_model::Shape& object) {
  const std::optional<Node> root = parse(object.xml);
  if (!root || !object_run_of(*root)) return std::nullopt;
  const std::set<std::string, std::less<>> declared = root_declared(*root);
  for (const std::string& prefix : used_prefixes(*root)) {
    if (!declared.count(prefix)) return std::nullopt;
  }
  // The relationships listed are exactly those referenced, each once.
  const std::vector<std::string> ids = referenced_ids(*root, relationships_prefix(*root));
  if (ids.empty() || ids.size() > kMaxObjectRels || ids.size() != object.rels.size())
    return std::nullopt;
  // With equal counts, no id listed twice and each listed id found among the references below, the
  // two lists name the same ids, whatever their order.
  std::set<std::string, std::less<>> listed;
  for (const docx_model::ShapeRel& rel : object.rels) {
    if (!listed.insert(rel.id).second) return std::nullopt;
  }
  std::vector<ObjectPart> out;
  std::uint64_t total = 0;
  bool embedded = false;
  for (const docx_model::ShapeRel& rel : object.rels) {
    if (!std::count(ids.begin(), ids.end(), rel.id) || rel.external) return std::nullopt;
    const bool picture = rel.type == kImageType;
    if (!picture && !embedding_rel(rel.type)) return std::nullopt;
    if (!picture_name_ok(rel.target)) return std::nullopt;
    const auto media =
        std::find_if(object.media.begin(), object.media.end(),
                     [&](const docx_model::KeptPart& m) { return m.name == rel.target; });
    if (media == object.media.end()) return std::nullopt;
    // The stored type of a picture must equal the one its name gives, so a record cannot pair a
    // picture's name with some other type.
    if (picture ? media->content_type != docx_import::mime_of(media->name) ||
                      !picture_type_ok(media->content_type)
                : !content_type_ok(media->content_type))
      return std::nullopt;
    // The estimate is tested before decoding, so a huge part is refused without being unpacked. It
    // gets 3 bytes of slack (16777216 + 3) because it need not be exact; the sum of real sizes
    // after the loop applies the true limit.
    total += orvel_base::base64::decoded_estimate(media->data);
    if (total > kMaxObjectBytes + 3) return std::nullopt;
    auto bytes = orvel_base::base64::decode(media->data);
    if (!bytes) return std::nullopt;
    if (!picture && !embedding_ok(media->content_type, bytes.value())) return std::nullopt;
    embedded = embedded || !picture;
    out.push_back({&rel, media->content_type, std::move(bytes).value()});
  }
  if (!embedded) return std::nullopt;
  std::uint64_t exact = 0;
  for (const ObjectPart& part : out) exact += part.bytes.size();
  if (exact > kMaxObjectBytes) return std::nullopt;
  return out;
}

namespace {

// Rounds to hundredths and strips trailing zeros: 12.5 becomes "12.500000", then "12.5pt". For 100
// the stripping stops at the point in "100.", which is then removed, giving "100pt" and not "1pt".
std::string points_text(double pt) {
  std::string out = std::to_string(std::round(pt * 100) / 100);
  out.erase(out.find_last_not_of('0') + 1);
  if (out.ends_with('.')) out.pop_back();
  return out + "pt";
}

// The style of the object's shape with its width and height set, where
// they differ from the size by more than a hundredth of a point; other
// properties stay as and where they were.
void resize_shape(Node& object, std::pair<double, double> size_pt) {
  for (Kid& kid : object.kids) {
    Node* shape = kid.element();
    if (!shape || shape->name != "v:shape") continue;
    for (auto& [key, value] : shape->attrs) {
      if (key != "style") continue;
      std::string out;
      // rest looks into value, so the new style is built in a separate string and assigned only
      // after the loop has read everything.
      std::string_view rest = value;
      while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        std::string item(rest.substr(0, semi));
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        const std::size_t colon = item.find(':');
        const std::string name(
            orvel_base::trim(std::string_view(item).substr(0, std::min(colon, item.size()))));
        // The whole name must match, so properties such as "mso-width-percent" are left alone.
        if (colon != std::string::npos && (name == "width" || name == "height")) {
          const double want = name == "width" ? size_pt.first : size_pt.second;
          const auto have = vml_len(orvel_base::trim(std::string_view(item).substr(colon + 1)));
          // A length that cannot be read is replaced too. The tolerance keeps the original text,
          // with its own unit, when the size has not really changed.
          if (!have || std::fabs(*have - want) > 0.01) item = name + ":" + points_text(want);
        }
        if (!out.empty()) out += ';';
        out += item;
      }
      value = out;
    }
    return;
  }
}

}  // namespace

std::optional<std::string> rewrite_object(
    std::string_view xml, const std::function<std::optional<std::string>(std::string_view)>& map,
    const std::function<std::uint64_t()>& next_id,
    std::optional<std::pair<double, double>> size_pt) {
  std::optional<Node> root = parse(xml);
  if (!root || !object_run_of(*root)) return std::nullopt;
  // A size outside these bounds is ignored, not treated as a failure: the run is still rewritten
  // at its old size. NaN fails the comparisons and is ignored as well.
  if (size_pt && size_pt->first > 0 && size_pt->second > 0 && size_pt->first < 1e5 &&
      size_pt->second < 1e5) {
    for (Kid& kid : root->kids)
      if (Node* object = kid.element(); object && object->name == "w:object")
        resize_shape(*object, *size_pt);
  }
  return renumbered(*root, map, next_id);
}

namespace {

// root is the local name the part's root element must have, and stem identifies the kind in the
// tests further down.
struct DiagramKind {
  std::string_view rel_type, content_type, root, stem;
};

// The table is static, so the returned pointer stays valid and callers may hold it. Null means the
// type is not one of a diagram's.
const DiagramKind* diagram_kind(std::string_view rel_type) {
  static const DiagramKind kKinds[] = {
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramData",
       "application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml", "dataModel",
       "data"},
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramLayout",
       "application/vnd.openxmlformats-officedocument.drawingml.diagramLayout+xml", "layoutDef",
       "layout"},
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramQuickStyle",
       "application/vnd.openxmlformats-officedocument.drawingml.diagramStyle+xml", "styleDef",
       "quickStyle"},
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramColors",
       "application/vnd.openxmlformats-officedocument.drawingml.diagramColors+xml", "colorsDef",
       "colors"},
      {kDiagramDrawingRel, "application/vnd.ms-office.drawingml.diagramDrawing+xml", "drawing",
       "drawing"},
  };
  for (const DiagramKind& k : kKinds)
    if (k.rel_type == rel_type) return &k;
  return nullptr;
}

// Makes the tests independent of the prefix a part chose: "dgm:dataModel" and "dataModel" both
// give "dataModel".
std::string_view local_name(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Whether the part parses with the kind's root and names no relationship
// (the part keeps none of its own; a layout's empty r:blip names none).
bool diagram_part_ok(const DiagramKind& kind, std::string_view bytes) {
  const std::optional<Node> root = parse(bytes);
  if (!root || local_name(root->name) != kind.root) return false;
  // Two passes are needed, since the prefixes bound to the relationships namespace must all be
  // known before attributes are judged. They are gathered over the whole tree without regard to
  // scope, so a prefix bound that way in one place counts everywhere in the part.
  std::set<std::string, std::less<>> rel_prefixes;
  root->visit([&](const Node& el) {
    for (const auto& [key, value] : el.attrs) {
      // The value is unescaped before comparing, so a namespace written with character references
      // is still recognised. Cutting 6 characters turns "xmlns:r" into "r".
      if (key.starts_with("xmlns:") && docx_import::unescape(value) == kRelationshipsNs)
        rel_prefixes.insert(key.substr(6));
    }
  });
  bool ok = true;
  root->visit([&](const Node& el) {
    for (const auto& [key, value] : el.attrs) {
      if (!key.starts_with("xmlns:") && rel_prefixes.count(prefix_of(key)) && !value.empty())
        ok = false;
    }
  });
  return ok;
}

// The relationship id of the drawn copy a data part names, or nothing.
std::optional<std::string> drawing_id_of(std::string_view data) {
  const std::optional<Node> root = parse(data);
  if (!root) return std::nullopt;
  const Node* ext = nullptr;
  root->visit([&](const Node& el) {
    if (!ext && local_name(el.name) == "dataModelExt") ext = &el;
  });
  if (!ext) return std::nullopt;
  std::string id = ext->get("relId").value_or("");
  if (id.empty()) return std::nullopt;
  return id;
}

// The w:drawing's one dgm:relIds, when the drawing is an inline SmartArt
// graphic and holds nothing else of note.
const Node* relids_of(const Node& root) {
  if (root.name != "w:drawing" || !root.child("wp:inline")) return nullptr;
  const Node* data = root.find("a:graphicData");
  if (!data ||
      data->get("uri").value_or("") != "http://schemas.openxmlformats.org/drawingml/2006/diagram")
    return nullptr;
  const std::vector<const Node*> kids = data->els();
  return kids.size() == 1 && kids[0]->name == "dgm:relIds" ? kids[0] : nullptr;
}

}  // namespace

std::string_view diagram_stem(std::string_view rel_type) {
  const DiagramKind* kind = diagram_kind(rel_type);
  return kind ? kind->stem : std::string_view();
}

bool is_diagram(const docx_model::Shape& record) {
  // A cheap test that spares parsing: a kept object's XML starts with a w:r and is turned away
  // here.
  if (!record.xml.starts_with("<w:drawing")) return false;
  const std::optional<Node> root = parse(record.xml);
  return root && relids_of(*root);
}

std::optional<docx_model::Shape> keep_diagram(const DiagramInputs& in) {
  std::optional<Node> parsed = parse(in.xml);
  if (!parsed || !relids_of(*parsed)) return std::nullopt;
  Node& root = *parsed;
  if (!declare_prefixes(root, in.part_namespaces)) return std::nullopt;
  // Not const, because the loop below may append the drawn copy's id as a fifth entry.
  std::vector<std::string> ids = referenced_ids(root, relationships_prefix(root));
  if (ids.size() != 4) return std::nullopt;
  docx_model::Shape out;
  out.id = std::string(in.id);
  std::uint64_t total = 0;
  std::vector<std::string> bytes_of;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // A copy, not a reference: the push_back on ids further down may reallocate the vector, and id
    // is still used after it. The loop runs by index for the same reason.
    const std::string id = ids[i];
    const auto found = in.part_rels.find(id);
    if (found == in.part_rels.end() || found->second.external) return std::nullopt;
    const DiagramKind* kind = diagram_kind(found->second.type);
    // Each kind may occur once, so the data part is met at most once and the list grows by at most
    // one id.
    if (!kind || std::any_of(out.rels.begin(), out.rels.end(),
                             [&](const auto& r) { return r.type == kind->rel_type; }))
      return std::nullopt;
    const std::string part = docx_import::part_of(found->second.target);
    const std::string name = file_name_of(part);
    if (!picture_name_ok(name) || in.content_type_of(part) != kind->content_type)
      return std::nullopt;
    // Unlike an object's, a diagram's parts may not share a name, because each relationship must
    // find media of its own.
    if (std::any_of(out.media.begin(), out.media.end(),
                    [&](const docx_model::KeptPart& m) { return m.name == name; }))
      return std::nullopt;
    // For "word/diagrams/data1.xml" this gives "word/diagrams/_rels/data1.xml.rels". Without a
    // slash, npos + 1 wraps to 0 and the folder is empty. If that part loads, the diagram is
    // refused, since the record has nowhere to keep a part's own relationships.
    const std::size_t slash = part.rfind('/');
    const std::string rels_part = part.substr(0, slash + 1) + "_rels/" + name + ".rels";
    if (in.load(rels_part)) return std::nullopt;
    std::optional<std::string> bytes = in.load(part);
    if (!bytes) return std::nullopt;
    total += bytes->size();
    if (total > kMaxObjectBytes || total > in.budget || !diagram_part_ok(*kind, *bytes))
      return std::nullopt;
    // The data part names the drawn copy, when Word made one.
    if (kind->stem == "data") {
      if (auto drawing = drawing_id_of(*bytes)) {
        // The drawn copy must have an id the graphic does not already use. If the id is unknown,
        // external or of another type, the diagram is kept without the copy.
        if (std::find(ids.begin(), ids.end(), *drawing) != ids.end()) return std::nullopt;
        const auto rel = in.part_rels.find(*drawing);
        if (rel != in.part_rels.end() && !rel->second.external &&
            rel->second.type == kDiagramDrawingRel)
          ids.push_back(*drawing);
      }
    }
    out.media.push_back({name, std::string(kind->content_type), std::string()});
    bytes_of.push_back(std::move(*bytes));
    out.rels.push_back({id, std::string(kind->rel_type), name, false});
  }
  for (std::size_t i = 0; i < out.media.size(); ++i)
    out.media[i].data = orvel_base::base64::encode(bytes_of[i]);
  root.write(out.xml);
  in.budget -= total;
  return out;
}

std::optional<std::vector<ObjectPart>> check_diagram(const docx_model::Shape& diagram) {
  const std::optional<Node> root = parse(diagram.xml);
  if (!root || !relids_of(*root)) return std::nullopt;
  const std::set<std::string, std::less<>> declared = root_declared(*root);
  for (const std::string& prefix : used_prefixes(*root)) {
    if (!declared.count(prefix)) return std::nullopt;
  }
  // Referenced: the four the graphic names, then the drawn copy the data
  // part names, when listed.
  const std::vector<std::string> ids = referenced_ids(*root, relationships_prefix(*root));
  if (ids.size() != 4 || (diagram.rels.size() != 4 && diagram.rels.size() != 5))
    return std::nullopt;
  std::vector<ObjectPart> out;
  std::uint64_t total = 0;
  // Filled when the data part is decoded, which happens among the first four entries, so it is
  // known by the time a fifth is compared.
  std::optional<std::string> drawing;
  for (std::size_t i = 0; i < diagram.rels.size(); ++i) {
    const docx_model::ShapeRel& rel = diagram.rels[i];
    const DiagramKind* kind = diagram_kind(rel.type);
    if (!kind || rel.external || !picture_name_ok(rel.target)) return std::nullopt;
    // The first four must follow the order of the graphic's references and may not be the drawn
    // copy. As types may not repeat, they are exactly data, layout, quickStyle and colors. A fifth
    // must be the drawn copy under the id the data part gave; an empty optional equals no id, so
    // it is refused when the data names none.
    if (i < 4 ? rel.id != ids[i] || kind->stem == "drawing"
              : kind->stem != "drawing" || drawing != rel.id)
      return std::nullopt;
    for (std::size_t j = 0; j < i; ++j)
      if (diagram.rels[j].type == rel.type || diagram.rels[j].target == rel.target)
        return std::nullopt;
    const auto media =
        std::find_if(diagram.media.begin(), diagram.media.end(),
                     [&](const docx_model::KeptPart& m) { return m.name == rel.target; });
    if (media == diagram.media.end() || media->content_type != kind->content_type)
      return std::nullopt;
    total += orvel_base::base64::decoded_estimate(media->data);
    if (total > kMaxObjectBytes + 3) return std::nullopt;
    auto bytes = orvel_base::base64::decode(media->data);
    if (!bytes || !diagram_part_ok(*kind, bytes.value())) return std::nullopt;
    if (kind->stem == "data") drawing = drawing_id_of(bytes.value());
    out.push_back({&rel, media->content_type, std::move(bytes).value()});
  }
  // Targets are distinct, so each relationship matched a different media entry. Equal counts
  // therefore mean that no unlisted part rides along.
  if (diagram.media.size() != out.size()) return std::nullopt;
  return out;
}

std::optional<std::string> with_drawing_id(std::string_view data, std::string_view old_id,
                                           std::string_view new_id) {
  // Works on the text instead of a parsed tree, so all other bytes of the part stay as they came.
  // The closing quote belongs to the needle, so "rId6" does not match inside "rId60".
  const std::string needle = "relId=\"" + std::string(old_id) + "\"";
  const std::size_t at = data.find(needle);
  // A second match leaves it unclear which one names the drawn copy, so nothing is changed.
  if (at == std::string_view::npos || data.find(needle, at + 1) != std::string_view::npos)
    return std::nullopt;
  std::string out(data.substr(0, at));
  out += "relId=\"" + std::string(new_id) + "\"";
  out += data.substr(at + needle.size());
  return out;
}

}  // namespace orvel_docx::docx_shape
