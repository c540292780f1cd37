/*
 * Turns a diagram's stored shapes into a Word group and puts it where the drawing's graphic data
 * was. Both texts are parsed into trees, the prefixes and frame are checked, then shapes_of walks
 * the shape tree and hands shapes to shape_of, which appends to the group being built. A shape
 * with text gives two siblings, its outline and then a text box made through text_shape,
 * word_paragraph and word_run. One Reading passes through the walk with the prefix, theme and
 * running shape count. Element names are matched with their prefixes, so the prefix checks must
 * come before the walk.
 */
#include "docx_shape/diagram.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "docx_common/uris.h"
#include "docx_shape/preview.h"
#include "docx_shape/tree.h"

namespace orvel_docx::docx_shape {

namespace {

using docx_common::kDiagramDrawingNs;
using docx_common::kDrawingMlNs;
using docx_common::kWordGroupNs;
using docx_common::kWordNs;
using docx_common::kWordShapeNs;

using diagram_tree::add;
using diagram_tree::element;

// Searches depth first in document order and leaves out `node` itself. The pointer leads into the
// caller's tree, so it holds only while the kids vectors above it stay unchanged.
Node* find_mut(Node& node, std::string_view name) {
  for (Kid& kid : node.kids) {
    Node* el = kid.element();
    if (!el) continue;
    if (el->name == name) return el;
    if (Node* hit = find_mut(*el, name)) return hit;
  }
  return nullptr;
}

struct Reading {
  std::string dsp;  // the drawing part's prefix for its own elements, with the colon
  const Theme* theme = nullptr;
  // Counts shapes across all groups: it stops the walk taking more than kMaxItems, and zero at the
  // end means no result.
  unsigned shapes = 0;
};

// w:color takes bare digits, so the first character of colour_text is cut off.
std::string hex_of(const Colour& colour) { return colour_text(colour).substr(1); }

// The size of DrawingML text properties in Word's half points: 18 points
// unless they say.
std::string half_points(const Node* a_rpr) {
  // DrawingML gives sizes in hundredths of a point, so dividing by 50 yields half points: 1800
  // becomes 36 and 1050 becomes 21. A size outside 100 to 400000 counts as unset.
  double size = 1800;
  if (const std::optional<double> sz = a_rpr ? a_rpr->num("sz") : std::nullopt;
      sz && *sz >= 100 && *sz <= 400000)
    size = *sz;
  return f(std::round(size / 50));
}

// One DrawingML run (a:r or a:fld) as a w:r: size, weight, slant, colour
// and Latin font; the colour of the shape's font reference when the run
// has none.
Node word_run(const Node& run, const std::optional<Colour>& font_colour, const Reading& r) {
  Node out = element("w:r");
  // Properties are added in the order Word's schema sets for w:rPr: fonts, bold, italic, colour,
  // size. Keep it when adding another.
  Node rpr = element("w:rPr");
  const Node* a_rpr = run.child("a:rPr");
  if (a_rpr) {
    if (const Node* latin = a_rpr->child("a:latin")) {
      const std::string face = latin->get("typeface").value_or("");
      // A typeface starting with "+", such as "+mn-lt", refers to a theme font and is no family
      // name, so no w:rFonts is written for it.
      if (!face.empty() && !face.starts_with("+")) {
        // The value get returned serves the test alone; what is written is the attribute as the
        // tree stores it.
        if (auto raw = std::find_if(latin->attrs.begin(), latin->attrs.end(),
                                    [](const auto& a) { return a.first == "typeface"; });
            raw != latin->attrs.end()) {
          add(rpr, element("w:rFonts", {{"w:ascii", raw->second}, {"w:hAnsi", raw->second}}));
        }
      }
    }
    if (a_rpr->get("b") == "1" || a_rpr->get("b") == "true") add(rpr, element("w:b"));
    if (a_rpr->get("i") == "1" || a_rpr->get("i") == "true") add(rpr, element("w:i"));
  }
  std::optional<Colour> colour;
  if (const Node* fill = a_rpr ? a_rpr->child("a:solidFill") : nullptr)
    colour = colour_in(fill->kids, *r.theme);
  // Also reached when the run has a solid fill whose colour can't be read. With no font colour
  // either, w:color is left out.
  if (!colour) colour = font_colour;
  if (colour) add(rpr, element("w:color", {{"w:val", hex_of(*colour)}}));
  add(rpr, element("w:sz", {{"w:val", half_points(a_rpr)}}));
  add(out, std::move(rpr));
  if (const Node* t = run.child("a:t")) {
    // Without xml:space, Word drops spaces at the ends of a run's text, such as the one after a
    // bullet.
    Node wt = element("w:t", {{"xml:space", "preserve"}});
    wt.kids = t->kids;
    add(out, std::move(wt));
  }
  return out;
}

// A DrawingML paragraph as a w:p: its alignment, runs and line breaks,
// its mark the size of its first run, so that its lines are as high as
// its text.
Node word_paragraph(const Node& p, const std::optional<Colour>& font_colour, const Reading& r) {
  Node out = element("w:p");
  Node wppr = element("w:pPr");
  if (const Node* ppr = p.child("a:pPr")) {
    const std::string algn = ppr->get("algn").value_or("");
    // Other alignments, "l" among them, give an empty string and so no w:jc.
    const char* jc = algn == "ctr"    ? "center"
                     : algn == "r"    ? "right"
                     : algn == "just" ? "both"
                                      : "";
    if (*jc) add(wppr, element("w:jc", {{"w:val", jc}}));
  }
  // An a:r is preferred even if an a:fld stands before it. The end mark's properties count only in
  // a paragraph with neither; a first run without a:rPr gives the mark 18 points.
  const Node* first = p.child("a:r");
  if (!first) first = p.child("a:fld");
  const Node* mark = first ? first->child("a:rPr") : p.child("a:endParaRPr");
  Node mark_rpr = element("w:rPr");
  add(mark_rpr, element("w:sz", {{"w:val", half_points(mark)}}));
  add(wppr, std::move(mark_rpr));
  add(out, std::move(wppr));
  for (const Node* el : p.els()) {
    if (el->name == "a:r" || el->name == "a:fld") {
      add(out, word_run(*el, font_colour, r));
    } else if (el->name == "a:br") {
      // Word allows w:br only inside a run, so the break gets one of its own.
      Node br = element("w:r");
      add(br, element("w:br"));
      add(out, std::move(br));
    }
  }
  return out;
}

bool has_text(const Node& body) {
  bool found = false;
  body.visit([&](const Node& el) {
    if (el.name == "a:t" && !own_text(el).empty()) found = true;
  });
  return found;
}

// The text of a diagram shape as a shape of its own, without fill or line,
// standing in the text frame Word laid the text out in.
Node text_shape(const Node& body, const Node* frame, const std::optional<Colour>& font_colour,
                const Reading& r) {
  Node wsp = element("wps:wsp");
  add(wsp, element("wps:cNvSpPr", {{"txBox", "1"}}));
  Node sp_pr = element("wps:spPr");
  if (frame) {
    // The frame may be the diagram's txXfrm or the shape's own a:xfrm; renaming the copy suits
    // both and keeps its attributes and kids. Without a frame the text shape has no a:xfrm.
    Node xfrm = *frame;
    xfrm.name = "a:xfrm";
    add(sp_pr, std::move(xfrm));
  }
  Node geom = element("a:prstGeom", {{"prst", "rect"}});
  add(geom, element("a:avLst"));
  add(sp_pr, std::move(geom));
  add(sp_pr, element("a:noFill"));
  Node ln = element("a:ln");
  add(ln, element("a:noFill"));
  add(sp_pr, std::move(ln));
  add(wsp, std::move(sp_pr));
  Node txbx = element("wps:txbx");
  Node content = element("w:txbxContent");
  for (const Node* p : body.els())
    if (p->name == "a:p") add(content, word_paragraph(*p, font_colour, r));
  add(txbx, std::move(content));
  add(wsp, std::move(txbx));
  Node body_pr = element("wps:bodyPr");
  if (const Node* a_body = body.child("a:bodyPr")) {
    // Insets and vertical anchor are carried over; other body attributes are left behind.
    for (const auto& [key, value] : a_body->attrs)
      if (key == "lIns" || key == "tIns" || key == "rIns" || key == "bIns" || key == "anchor")
        body_pr.attrs.emplace_back(key, value);
  }
  add(wsp, std::move(body_pr));
  return wsp;
}

// One dsp:sp as a wps:wsp (its shape properties and style as they are),
// and its text, when it has some, as a text shape in its text frame.
void shape_of(const Node& sp, Node& group, Reading& r) {
  const Node* sp_pr = sp.child(r.dsp + "spPr");
  // A shape without properties is dropped along with its text. The text shape added below isn't
  // counted, so the group can hold up to twice kMaxItems shapes.
  if (!sp_pr || r.shapes >= kMaxItems) return;
  ++r.shapes;
  Node wsp = element("wps:wsp");
  add(wsp, element("wps:cNvSpPr"));
  Node props = *sp_pr;
  props.name = "wps:spPr";
  // Points into the source tree, not into `props`, so it stays valid after the move below.
  const Node* frame = sp_pr->child("a:xfrm");
  add(wsp, std::move(props));
  const Node* style = sp.child(r.dsp + "style");
  if (style) {
    Node s = *style;
    s.name = "wps:style";
    add(wsp, std::move(s));
  }
  add(wsp, element("wps:bodyPr"));
  add(group, std::move(wsp));
  const Node* body = sp.child(r.dsp + "txBody");
  if (!body || !has_text(*body)) return;
  std::optional<Colour> font_colour;
  if (const Node* font = style ? style->child("a:fontRef") : nullptr)
    font_colour = colour_in(font->kids, *r.theme);
  const Node* text_frame = sp.child(r.dsp + "txXfrm");
  // Added after the outline shape, since later members of a group are drawn over earlier ones.
  add(group, text_shape(*body, text_frame ? text_frame : frame, font_colour, r));
}

void shapes_of(const Node& tree, Node& group, Reading& r, unsigned depth) {
  // Shapes nested deeper are left out, though the group that held them is still written, empty.
  if (depth > kMaxGroupDepth) return;
  for (const Node* el : tree.els()) {
    if (el->name == r.dsp + "sp") {
      shape_of(*el, group, r);
    } else if (el->name == r.dsp + "grpSp") {
      Node inner = element("wpg:grpSp");
      add(inner, element("wpg:cNvGrpSpPr"));
      // The group's properties hold its child coordinate space, so copying them lets the shapes
      // inside keep their coordinates unscaled here.
      if (const Node* gp = el->child(r.dsp + "grpSpPr")) {
        Node props = *gp;
        props.name = "wpg:grpSpPr";
        add(inner, std::move(props));
      } else {
        add(inner, element("wpg:grpSpPr"));
      }
      shapes_of(*el, inner, r, depth + 1);
      add(group, std::move(inner));
    }
  }
}

}  // namespace

namespace diagram_tree {

Node element(std::string name, std::vector<std::pair<std::string, std::string>> attrs) {
  Node node;
  node.name = std::move(name);
  node.attrs = std::move(attrs);
  return node;
}

void add(Node& parent, Node child) { parent.kids.push_back(Kid{std::move(child)}); }

}  // namespace diagram_tree

std::optional<std::string> diagram_group(std::string_view drawing_xml, std::string_view part_text,
                                         const Theme& theme) {
  std::optional<Node> drawing = parse(drawing_xml);
  std::optional<Node> part = parse(part_text);
  if (!drawing || !part || drawing->name != "w:drawing") return std::nullopt;
  Reading r;
  r.theme = &theme;
  std::string a_prefix;
  // Prefixes are read from the root element's declarations alone. "xmlns:" is six characters, so
  // "xmlns:dsp" gives "dsp:".
  for (const auto& [key, value] : part->attrs) {
    if (!key.starts_with("xmlns:")) continue;
    const std::string uri = part->get(key).value_or("");
    if (uri == kDiagramDrawingNs) r.dsp = key.substr(6) + ":";
    if (uri == kDrawingMlNs) a_prefix = key.substr(6);
  }
  // The shapes' properties are copied as they stand: their DrawingML must
  // be written with the prefix the document uses for it.
  if (r.dsp.empty() || a_prefix != "a" || part->name != r.dsp + "drawing") return std::nullopt;
  const Node* tree = part->child(r.dsp + "spTree");
  Node* data = find_mut(*drawing, "a:graphicData");
  const Node* extent = drawing->find("wp:extent");
  if (!tree || !data || !extent) return std::nullopt;
  const std::string cx = extent->get("cx").value_or("0");
  const std::string cy = extent->get("cy").value_or("0");
  // Both values go into the new a:ext and a:chExt as text, so anything that isn't a decimal ends
  // the conversion here.
  if (!decimal(cx) || !decimal(cy)) return std::nullopt;

  // The namespaces are declared on the group itself, so its prefixes resolve whatever the
  // surrounding drawing declares.
  Node group = element("wpg:wgp", {{"xmlns:wpg", std::string(kWordGroupNs)},
                                   {"xmlns:wps", std::string(kWordShapeNs)},
                                   {"xmlns:a", std::string(kDrawingMlNs)},
                                   {"xmlns:w", std::string(kWordNs)}});
  add(group, element("wpg:cNvGrpSpPr"));
  Node gp = element("wpg:grpSpPr");
  Node xfrm = element("a:xfrm");
  add(xfrm, element("a:off", {{"x", "0"}, {"y", "0"}}));
  add(xfrm, element("a:ext", {{"cx", cx}, {"cy", cy}}));
  // The child space equals the group's own extent from the same origin, so diagram coordinates map
  // one to one: a shape at x 914400 stays 914400 from the group's left edge.
  add(xfrm, element("a:chOff", {{"x", "0"}, {"y", "0"}}));
  add(xfrm, element("a:chExt", {{"cx", cx}, {"cy", cy}}));
  add(gp, std::move(xfrm));
  add(group, std::move(gp));
  shapes_of(*tree, group, r, 0);
  if (r.shapes == 0) return std::nullopt;
  // The uri tells Word what kind of content follows, so it must change together with the kids.
  data->attrs = {{"uri", std::string(kWordGroupNs)}};
  data->kids.clear();
  add(*data, std::move(group));
  std::string out;
  drawing->write(out);
  return out;
}

std::optional<std::string> diagram_drawing_id(std::string_view data_text) {
  std::optional<Node> data = parse(data_text);
  if (!data) return std::nullopt;
  std::string id;
  data->visit([&](const Node& el) {
    // The visit runs on over the remaining elements, so this keeps the first non-empty relId. An
    // extension element without one leaves the search open.
    if (!id.empty()) return;
    const std::size_t colon = el.name.find(':');
    const std::string_view local = colon == std::string::npos
                                       ? std::string_view(el.name)
                                       : std::string_view(el.name).substr(colon + 1);
    if (local == "dataModelExt") id = el.get("relId").value_or("");
  });
  if (id.empty()) return std::nullopt;
  return id;
}

}  // namespace orvel_docx::docx_shape
