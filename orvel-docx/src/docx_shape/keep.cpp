#include "docx_shape/keep.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "docx_anchor/reader.h"
#include "docx_common/attributes.h"
#include "docx_common/rels.h"
#include "docx_model/validators.h"
#include "docx_shape/fragment.h"
#include "docx_shape/preview.h"
#include "docx_shape/text_boxes.h"
#include "docx_shape/tree.h"
#include "docx_shape/vml.h"
#include "orvel_base/base64.h"

namespace orvel_docx::docx_shape {

namespace {

constexpr double kEmuPerPx = 9525;
constexpr double kMaxExtent = 10'000'000'000.0;

// Where a drawing stands, for the text-box rules: a check of a kept shape
// does not know, and accepts what either place would.
enum class Where { body, furniture, either };

bool ends_with(std::string_view text, std::string_view tail) { return text.ends_with(tail); }

// The element names the keeping rules ask about that the tree holds, and
// whether anything in it is refused.
struct Survey {
  std::unordered_set<std::string_view> names;
  bool refused = false;
  bool text = false;  // a text box that holds something
};

// Names the wanted test looks for.
bool asked_about(std::string_view name) {
  static const std::unordered_set<std::string_view> kAsked{
      "wps:wsp",     "wpg:wgp",   "wpc:wpc",       "v:arc",      "v:rect",      "v:oval",
      "v:line",      "v:curve",   "v:group",       "v:polyline", "v:roundrect", "v:shape",
      "v:imagedata", "v:textbox", "w:txbxContent", "pic:pic"};
  return kAsked.count(name) > 0;
}

// A w:pict whose one text box holds plain text its preview prints (a
// footer's company name up the margin): kept whole in a header or footer,
// where the page draws its preview.
bool printed_text_box(const Node& root) {
  if (root.name != "w:pict") return false;
  const Node* content = nullptr;
  unsigned boxes = 0;
  root.visit([&](const Node& el) {
    if (el.name != "w:txbxContent") return;
    ++boxes;
    content = &el;
  });
  return boxes == 1 && printed_text(*content).has_value();
}

Survey survey(const Node& root, Where where) {
  Survey s;
  std::optional<bool> printed;  // worked out once, when a text box needs it
  auto is_printed = [&] {
    if (!printed) printed = printed_text_box(root);
    return *printed;
  };
  const bool group = root.name == "w:drawing" && (root.find("wpc:wpc") || root.find("wpg:wgp"));
  std::optional<bool> page_box;  // worked out once, when a text box needs it
  auto is_page_box = [&] {
    if (!page_box) page_box = page_box_of(root).has_value();
    return *page_box;
  };
  enum class Rule { refused, graphic_data, vml_text_box, text_box };
  static const std::unordered_map<std::string_view, Rule> kRules{
      {"c:chart", Rule::refused},          {"cx:chart", Rule::refused},
      {"w:object", Rule::refused},         {"o:OLEObject", Rule::refused},
      {"dgm:relIds", Rule::refused},       {"wp:contentPart", Rule::refused},
      {"w14:contentPart", Rule::refused},  {"a:videoFile", Rule::refused},
      {"a:audioFile", Rule::refused},      {"a:quickTimeFile", Rule::refused},
      {"wpg:graphicFrame", Rule::refused}, {"a:graphicData", Rule::graphic_data},
      {"v:textbox", Rule::vml_text_box},   {"w:txbxContent", Rule::text_box},
  };
  root.visit([&](const Node& el) {
    if (s.refused) return;
    if (asked_about(el.name)) s.names.insert(el.name);
    for (const auto& [key, value] : el.attrs) {
      if (key == "o:hr" && docx_import::unescape(value) == "t") s.refused = true;
    }
    const auto rule = kRules.find(el.name);
    if (rule == kRules.end()) return;
    switch (rule->second) {
      case Rule::refused:
        s.refused = true;
        break;
      case Rule::graphic_data:
        if (const std::optional<std::string> uri = el.get("uri")) {
          if (ends_with(*uri, "/chart") || ends_with(*uri, "/diagram") ||
              uri->find("chartex") != std::string::npos || ends_with(*uri, "/lockedCanvas")) {
            s.refused = true;
          }
        }
        break;
      case Rule::vml_text_box: {
        // An empty text box is only the shape's outline: the shape is kept.
        const Node* content = el.child("w:txbxContent");
        if (!content || empty_text_box(*content, true)) break;
        s.text = true;
        if (where == Where::body || (where == Where::either && !is_page_box() && !is_printed()))
          s.refused = true;
        break;
      }
      case Rule::text_box: {
        // The bands of a VML text box's tables are drawn by its preview.
        if (empty_text_box(el, root.name == "w:pict")) break;
        s.text = true;
        const bool plain_in_group = group && plain_text_box(el);
        if (where == Where::body && !plain_in_group) s.refused = true;
        if (where == Where::either && !plain_in_group && !is_page_box() && !is_printed())
          s.refused = true;
        break;
      }
    }
  });
  return s;
}

// A VML picture placed on the page by its style (a header's picture
// watermark), not one standing in the line.
bool placed_vml_picture(const Node& root) {
  for (const Node* el : root.els()) {
    if (el->name != "v:shape") continue;
    const auto style = vml_style(*el);
    const auto found = style.find("position");
    return found != style.end() && found->second == "absolute" && el->child("v:imagedata");
  }
  return false;
}

bool seen_through_camera(const Node& root) {
  const Node* data = root.find("a:graphicData");
  const Node* pic = data ? data->child("pic:pic") : nullptr;
  return pic && camera_of(pic->child("pic:spPr")).has_value();
}

bool wanted(const Node& root, const Survey& s, Where where) {
  auto has = [&](std::string_view name) { return s.names.count(name) > 0; };
  // A picture is the model's own, but one a header or footer anchors on the
  // page (a picture watermark) keeps its place, size and stacking only as a
  // drawing.
  // So does a picture Word shows through a camera (turned in space), which
  // the model cannot draw.
  if (root.name == "w:drawing")
    return has("wps:wsp") || has("wpg:wgp") || has("wpc:wpc") ||
           (has("pic:pic") &&
            ((where != Where::body && root.child("wp:anchor")) || seen_through_camera(root)));
  if (root.name == "w:pict") {
    for (std::string_view n : {"v:arc", "v:rect", "v:oval", "v:line", "v:curve", "v:group",
                               "v:polyline", "v:roundrect"}) {
      if (has(n)) return true;
    }
    return has("v:shape") &&
           (!has("v:imagedata") || (where != Where::body && placed_vml_picture(root)));
  }
  return false;
}

}  // namespace

std::string_view prefix_of(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

bool counts(std::string_view prefix) {
  return !prefix.empty() && prefix != "xml" && prefix != "xmlns";
}

// Every prefix the tree uses, in order of first use: of element and
// attribute names, and the tokens of mc:Ignorable and Requires.
std::vector<std::string> used_prefixes(const Node& root) {
  std::vector<std::string> out;
  std::set<std::string, std::less<>> seen;
  std::string last;  // most elements share their neighbour's prefix
  auto use = [&](std::string_view prefix) {
    if (prefix == last || !counts(prefix)) return;
    last = prefix;
    if (seen.count(prefix)) return;
    seen.emplace(prefix);
    out.emplace_back(prefix);
  };
  root.visit([&](const Node& el) {
    use(prefix_of(el.name));
    for (const auto& [key, value] : el.attrs) {
      use(prefix_of(key));
      if (key == "mc:Ignorable" || key == "Requires") {
        const std::string tokens = docx_import::unescape(value);
        std::size_t at = 0;
        while (at < tokens.size()) {
          while (at < tokens.size() && std::isspace(static_cast<unsigned char>(tokens[at]))) ++at;
          std::size_t end = at;
          while (end < tokens.size() && !std::isspace(static_cast<unsigned char>(tokens[end]))) {
            ++end;
          }
          if (end > at) use(std::string_view(tokens).substr(at, end - at));
          at = end;
        }
      }
    }
  });
  return out;
}

std::set<std::string, std::less<>> root_declared(const Node& root) {
  std::set<std::string, std::less<>> out;
  for (const auto& [key, value] : root.attrs) {
    if (key.starts_with("xmlns:")) out.insert(key.substr(6));
  }
  return out;
}

// Declares on the root every used prefix it lacks, from the part's root or
// from a declaration inside the drawing; false for a prefix found in neither.
bool declare_prefixes(Node& root, const std::map<std::string, std::string, std::less<>>& part) {
  const std::set<std::string, std::less<>> own = root_declared(root);
  std::map<std::string, std::string, std::less<>> inside;
  root.visit([&](const Node& el) {
    for (const auto& [key, value] : el.attrs) {
      if (key.starts_with("xmlns:")) inside.emplace(key.substr(6), docx_import::unescape(value));
    }
  });
  std::vector<std::pair<std::string, std::string>> added;
  for (const std::string& prefix : used_prefixes(root)) {
    if (own.count(prefix)) continue;
    const std::string* uri = nullptr;
    if (const auto found = part.find(prefix); found != part.end()) {
      uri = &found->second;
    } else if (const auto found_inside = inside.find(prefix); found_inside != inside.end()) {
      uri = &found_inside->second;
    }
    if (!uri) return false;
    added.emplace_back("xmlns:" + prefix, docx_model::xml_escape(*uri));
  }
  std::sort(added.begin(), added.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  root.attrs.insert(root.attrs.begin(), added.begin(), added.end());
  return true;
}

// The relationship ids the tree references, each once, in order of first use.
std::vector<std::string> referenced_ids(const Node& root, std::string_view prefix) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  root.visit([&](const Node& el) {
    for (const auto& [key, value] : el.attrs) {
      if (!rel_attr(key, prefix) || value.empty()) continue;
      std::string id = docx_import::unescape(value);
      if (seen.insert(id).second) out.push_back(std::move(id));
    }
  });
  return out;
}

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// A picture file name the package writer can take: at most 120 letters,
// digits, ".", "_" and "-", never beginning with "." (so never "." or "..").
bool picture_name_ok(std::string_view name) {
  return !name.empty() && name.size() <= kMaxPictureName && name.front() != '.' &&
         std::all_of(name.begin(), name.end(), name_char);
}

bool picture_type_ok(std::string_view type) {
  for (std::string_view t : {"image/png", "image/gif", "image/jpeg", "image/webp", "image/tiff",
                             "image/svg+xml", "image/x-emf", "image/x-wmf", "image/vnd.ms-photo"}) {
    if (type == t) return true;
  }
  return false;
}

std::string file_name_of(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return std::string(slash == std::string_view::npos ? part : part.substr(slash + 1));
}

namespace {

// Replays one element into the anchor reader, as the body reader's event
// stream would.
void feed_anchor(const Node& el, docx_anchor::AnchorReader& reader,
                 std::optional<docx_anchor::Wrap>& wrap) {
  docx_anchor::Attributes attributes;
  attributes.reserve(el.attrs.size());
  for (const auto& [key, value] : el.attrs) {
    attributes.emplace_back(key, docx_import::unescape(value));
  }
  reader.element(el.name, attributes);
  for (const Kid& kid : el.kids) {
    if (const Node* child = kid.element()) {
      feed_anchor(*child, reader, wrap);
    } else if (reader.active()) {
      std::string_view text = *kid.text();
      if (text.starts_with("<![CDATA[") && text.ends_with("]]>")) {
        reader.text(text.substr(9, text.size() - 12));
      } else {
        reader.text(docx_import::unescape(text));
      }
    }
  }
  if (std::optional<docx_anchor::Wrap> done = reader.end(el.name)) wrap = std::move(done);
}

// Where a VML drawing stands when its outermost shape is placed absolutely
// (a watermark, a shape Word floats): its wrap from w10:wrap or, without
// one, behind or in front of the text by its z-index; its place from the
// mso-position properties or its margins. Nothing for a shape in line.
std::optional<docx_anchor::Wrap> vml_wrap(const Node& root) {
  const Node* shape = nullptr;
  for (const Node* el : root.els()) {
    if (el->name.starts_with("v:") && el->name != "v:shapetype") {
      shape = el;
      break;
    }
  }
  if (!shape) return std::nullopt;
  const auto style = vml_style(*shape);
  auto prop = [&](const char* name) {
    const auto found = style.find(name);
    return found == style.end() ? std::string() : found->second;
  };
  if (prop("position") != "absolute") return std::nullopt;
  auto px = [&](const char* name) {
    const std::string v = prop(name);
    return (v.empty() ? std::nullopt : vml_len(v)).value_or(0) * 96 / 72;
  };
  docx_anchor::Wrap wrap;
  const std::string z = prop("z-index");
  wrap.mode = !z.empty() && z[0] == '-' ? "behind" : "front";
  if (const Node* w10 = shape->child("w10:wrap")) {
    const std::string type = w10->get("type").value_or("");
    if (type == "square" || type == "tight" || type == "through") wrap.mode = type;
    if (type == "topAndBottom") wrap.mode = "top-bottom";
  }
  static const std::unordered_map<std::string, std::string> across = {
      {"margin", "margin"},
      {"page", "page"},
      {"text", "column"},
      {"char", "character"},
      {"left-margin-area", "leftMargin"},
      {"right-margin-area", "rightMargin"},
      {"inner-margin-area", "insideMargin"},
      {"outer-margin-area", "outsideMargin"}};
  static const std::unordered_map<std::string, std::string> down = {
      {"margin", "margin"},
      {"page", "page"},
      {"text", "paragraph"},
      {"line", "line"},
      {"top-margin-area", "topMargin"},
      {"bottom-margin-area", "bottomMargin"}};
  const auto h_from = across.find(prop("mso-position-horizontal-relative"));
  wrap.h.from = h_from == across.end() ? "column" : h_from->second;
  const auto v_from = down.find(prop("mso-position-vertical-relative"));
  wrap.v.from = v_from == down.end() ? "paragraph" : v_from->second;
  const std::string h_align = prop("mso-position-horizontal");
  if (h_align == "left" || h_align == "center" || h_align == "right" || h_align == "inside" ||
      h_align == "outside") {
    wrap.h.align = h_align;
  } else {
    wrap.h.offset = px("left") + px("margin-left");
  }
  const std::string v_align = prop("mso-position-vertical");
  if (v_align == "top" || v_align == "center" || v_align == "bottom" || v_align == "inside" ||
      v_align == "outside") {
    wrap.v.align = v_align;
  } else {
    wrap.v.offset = px("top") + px("margin-top");
  }
  return wrap;
}

float usable(double px) {
  const auto v = static_cast<float>(px);
  return std::isfinite(v) && v > 0 ? v : 1.0f;
}

}  // namespace

std::optional<KeptDrawing> keep_with(const KeepInputs& in) {
  std::optional<Node> parsed = parse(in.xml);
  if (!parsed) return std::nullopt;
  Node& root = *parsed;
  const Where where = in.in_furniture ? Where::furniture : Where::body;
  const Survey s = survey(root, where);
  if (s.refused) return std::nullopt;
  std::optional<docx_model::PageBox> page_box;
  if (in.in_furniture) {
    page_box = page_box_of(root);
    if (s.text && !page_box && !printed_text_box(root)) return std::nullopt;
  }
  if (!wanted(root, s, where)) return std::nullopt;
  if (!declare_prefixes(root, in.part_namespaces)) return std::nullopt;

  std::string prefix = "r";
  for (const auto& [p, uri] : in.part_namespaces) {
    if (uri == kRelationshipsNs) {
      prefix = p;
      break;
    }
  }
  KeptDrawing out;
  std::vector<std::string> bytes_of;  // the pictures as loaded, parallel to shape.media
  std::unordered_map<std::string, std::size_t> media_index;   // file name to its media entry
  std::vector<std::pair<std::string, std::size_t>> internal;  // relationship id, media entry
  std::uint64_t total = 0;
  for (const std::string& id : referenced_ids(root, prefix)) {
    const auto found = in.part_rels.find(id);
    if (found == in.part_rels.end()) return std::nullopt;
    const Rel& rel = found->second;
    if (rel.external) {
      if (rel.type != kImageType && rel.type != kHyperlinkType) return std::nullopt;
      out.shape.rels.push_back({id, rel.type, rel.target, true});
      continue;
    }
    if (rel.type != kImageType) return std::nullopt;
    const std::string part = docx_import::part_of(rel.target);
    const std::string name = file_name_of(part);
    const std::string_view type = docx_import::mime_of(name);
    if (!picture_name_ok(name) || !picture_type_ok(type)) return std::nullopt;
    auto [entry, fresh] = media_index.try_emplace(name, out.shape.media.size());
    if (fresh) {
      std::optional<std::string> bytes = in.loader(part);
      if (!bytes) return std::nullopt;
      total += bytes->size();
      if (total > kMaxDrawingMedia || total > in.media_budget) return std::nullopt;
      out.shape.media.push_back({name, std::string(type), std::string()});
      bytes_of.push_back(std::move(*bytes));
    }
    internal.emplace_back(id, entry->second);
    out.shape.rels.push_back({id, std::string(kImageType), name, false});
  }
  Media media;
  for (std::size_t i = 0; i < out.shape.media.size(); ++i) {
    out.shape.media[i].data = orvel_base::base64::encode(bytes_of[i]);
  }
  for (const auto& [id, index] : internal) {
    media[id] = MediaEntry{out.shape.media[index].content_type, bytes_of[index]};
  }

  double width = 0;
  double height = 0;
  if (root.name == "w:drawing") {
    if (const Node* extent = root.find("wp:extent")) {
      width = std::clamp(extent->num("cx").value_or(0), 0.0, kMaxExtent) / kEmuPerPx;
      height = std::clamp(extent->num("cy").value_or(0), 0.0, kMaxExtent) / kEmuPerPx;
    }
    if (const Node* anchor = root.find("wp:anchor")) {
      docx_anchor::AnchorReader reader;
      feed_anchor(*anchor, reader, out.wrap);
    }
  } else {
    const auto [w, h] = vml_top_size(root.els());
    width = w * 96 / 72;
    height = h * 96 / 72;
    out.wrap = vml_wrap(root);
  }
  // A turned shape (a watermark set on the diagonal) is drawn whole: its
  // picture and its room take the turned box round the same centre.
  Overhang over = turned_overhang(root, usable(width), usable(height));
  // A floating shape's outline is drawn whole: half of it lies outside the
  // shape's box, which the picture would cut.
  if (out.wrap && root.name == "w:drawing") {
    const double line = line_overhang(root);
    over.x += line;
    over.y += line;
  }
  out.width_px = usable(width + 2 * over.x);
  out.height_px = usable(height + 2 * over.y);
  if (out.wrap) {
    if (out.wrap->h.align.empty()) out.wrap->h.offset -= over.x;
    if (out.wrap->v.align.empty()) out.wrap->v.offset -= over.y;
  }
  out.page_box = std::move(page_box);
  out.shape.svg = preview(root, usable(width), usable(height), in.theme, media, over);
  out.shape.id = std::string(in.id);
  root.write(out.shape.xml);
  in.media_budget -= total;
  return out;
}

namespace {

// The outermost VML shape of a w:pict when it holds a v:textbox, and is not
// a group.
const Node* vml_text_box_shape(const Node& root) {
  for (const Node* el : root.els()) {
    if (!el->name.starts_with("v:") || el->name == "v:shapetype") continue;
    return el->name != "v:group" && el->child("v:textbox") ? el : nullptr;
  }
  return nullptr;
}

}  // namespace

namespace {

// A group drawing (wpg:wgp) with exactly one shape that holds a text box:
// that shape, and when it is a child of the group itself, its box within
// the drawing in pixels (x, y, w, h) by the group's child frame.
struct GroupBox {
  const Node* shape = nullptr;
  std::optional<Box> box;
};

std::optional<GroupBox> group_text_box(const Node& root) {
  if (root.name != "w:drawing" || root.find("wpc:wpc")) return std::nullopt;
  const Node* data = root.find("a:graphicData");
  const Node* group = data ? data->child("wpg:wgp") : nullptr;
  // A group's pictures come in on their own: a look would draw them twice.
  if (!group || group->find("pic:pic")) return std::nullopt;
  GroupBox out;
  std::size_t count = 0;
  group->visit([&](const Node& el) {
    if (el.name == "wps:wsp" && el.child("wps:txbx")) {
      ++count;
      out.shape = &el;
    }
  });
  if (count != 1) return std::nullopt;
  const Node* extent = root.find("wp:extent");
  const double w = extent ? std::clamp(extent->num("cx").value_or(0), 0.0, kMaxExtent) : 0;
  const double h = extent ? std::clamp(extent->num("cy").value_or(0), 0.0, kMaxExtent) : 0;
  const Node* gp = group->child("wpg:grpSpPr");
  const Xfrm frame = xfrm_of(gp ? gp->child("a:xfrm") : nullptr);
  const Node* sp = out.shape->child("wps:spPr");
  const Xfrm own = xfrm_of(sp ? sp->child("a:xfrm") : nullptr);
  bool direct = false;
  for (const Node* kid : group->els()) direct = direct || kid == out.shape;
  if (direct && w > 0 && h > 0) {
    const Xfrm::Frame child =
        frame.child ? *frame.child
                    : Xfrm::Frame{0, 0, frame.cx > 0 ? frame.cx : w, frame.cy > 0 ? frame.cy : h};
    if (child.cx > 0 && child.cy > 0) {
      const double sx = w / child.cx, sy = h / child.cy;
      out.box = Box{(own.x - child.x) * sx / kEmuPerPx, (own.y - child.y) * sy / kEmuPerPx,
                    own.cx * sx / kEmuPerPx, own.cy * sy / kEmuPerPx};
    }
  }
  return out;
}

}  // namespace

std::optional<docx_anchor::Wrap> text_box_wrap(std::string_view xml) {
  const std::optional<Node> root = parse(xml);
  if (root && root->name == "w:pict") {
    return vml_text_box_shape(*root) ? vml_wrap(*root) : std::nullopt;
  }
  if (!root || root->name != "w:drawing" || root->find("wpc:wpc")) return std::nullopt;
  // A group's boxes do not stand alone, unless the group holds just one:
  // that one stands where the group does.
  if (root->find("wpg:wgp") && !group_text_box(*root)) return std::nullopt;
  const Node* anchor = root->find("wp:anchor");
  if (!anchor) return std::nullopt;
  std::optional<docx_anchor::Wrap> wrap;
  docx_anchor::AnchorReader reader;
  feed_anchor(*anchor, reader, wrap);
  return wrap;
}

namespace {

// Drops every wps:txbx below the node, so that the shape is drawn without
// the text the page sets itself.
void drop_text_boxes(Node& node) {
  std::erase_if(node.kids, [&](const Kid& kid) {
    const Node* el = kid.element();
    return el &&
           (el->name == "wps:txbx" || (node.name == "v:textbox" && el->name == "w:txbxContent"));
  });
  for (Kid& kid : node.kids) {
    if (Node* el = kid.element()) drop_text_boxes(*el);
  }
}

// An inset of wps:bodyPr in twips: the stated EMU when usable, else the
// default.
std::int32_t inset_twips(const Node* body, std::string_view name, double fallback) {
  double emu = fallback;
  if (body) {
    if (auto v = body->num(name); v && *v >= 0 && *v < 1'000'000'000) emu = *v;
  }
  return static_cast<std::int32_t>(std::lround(emu / 635.0));
}

}  // namespace

std::optional<TextBoxLook> text_box_look(std::string_view xml, const Theme& theme) {
  std::optional<Node> root = parse(xml);
  if (root && root->name == "w:pict") {
    // A VML text box: its shape drawn without the box's text, the insets of its
    // v:textbox (left, top, right, bottom; Word's 0.1 and 0.05 inch by
    // default) and the anchor of its style.
    const Node* shape = vml_text_box_shape(*root);
    if (!shape) return std::nullopt;
    TextBoxLook look;
    const std::string inset = shape->child("v:textbox")->get("inset").value_or("");
    std::vector<std::string_view> sides;
    for (std::size_t at = 0; sides.size() < 4;) {
      const std::size_t comma = inset.find(',', at);
      sides.push_back(std::string_view(inset).substr(
          at, comma == std::string::npos ? std::string::npos : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    const double fallback[4] = {7.2, 3.6, 7.2, 3.6};  // points
    double pt[4];
    for (int i = 0; i < 4; ++i) {
      const auto v = i < static_cast<int>(sides.size()) ? vml_len(sides[i]) : std::nullopt;
      pt[i] = v && *v >= 0 ? *v : fallback[i];
    }
    look.insets = {static_cast<std::int32_t>(std::lround(pt[1] * 20)),
                   static_cast<std::int32_t>(std::lround(pt[2] * 20)),
                   static_cast<std::int32_t>(std::lround(pt[3] * 20)),
                   static_cast<std::int32_t>(std::lround(pt[0] * 20))};
    const auto style = vml_style(*shape);
    const auto anchor = style.find("v-text-anchor");
    const std::string where = anchor == style.end() ? "" : anchor->second;
    look.valign = where.starts_with("middle")   ? "middle"
                  : where.starts_with("bottom") ? "bottom"
                                                : "top";
    const auto [w, h] = vml_top_size(root->els());
    const Media none;
    drop_text_boxes(*root);
    look.svg = preview(*root, usable(w * 96 / 72), usable(h * 96 / 72), theme, none);
    look.height_px = usable(h * 96 / 72);
    return look;
  }
  if (!root || root->name != "w:drawing" || root->find("wpc:wpc")) return std::nullopt;
  const Node* shape = nullptr;
  std::optional<Box> place;  // the text box's shape within a group's drawing, in pixels
  if (root->find("wpg:wgp")) {
    // A group with one text box: the whole group under the box's text, the
    // text set inside that shape's own box.
    const std::optional<GroupBox> boxed = group_text_box(*root);
    if (!boxed) return std::nullopt;
    shape = boxed->shape;
    place = boxed->box;
  } else {
    const Node* data = root->find("a:graphicData");
    shape = data ? data->child("wps:wsp") : nullptr;
  }
  if (!shape || !shape->child("wps:txbx")) return std::nullopt;
  TextBoxLook look;
  const Node* body = shape->child("wps:bodyPr");
  look.insets = {inset_twips(body, "tIns", 45'720), inset_twips(body, "rIns", 91'440),
                 inset_twips(body, "bIns", 45'720), inset_twips(body, "lIns", 91'440)};
  const std::string anchor = body ? body->get("anchor").value_or("") : "";
  look.valign = anchor == "ctr" ? "middle" : anchor == "b" ? "bottom" : "top";
  double width = 0;
  double height = 0;
  if (const Node* extent = root->find("wp:extent")) {
    width = std::clamp(extent->num("cx").value_or(0), 0.0, kMaxExtent) / kEmuPerPx;
    height = std::clamp(extent->num("cy").value_or(0), 0.0, kMaxExtent) / kEmuPerPx;
  }
  if (place && width > 0 && height > 0) {
    // Twips from the drawing's edges to the shape's, added to its insets.
    const double edges[4] = {place->y, width - place->x - place->w, height - place->y - place->h,
                             place->x};
    for (int i = 0; i < 4; ++i) {
      look.insets[i] +=
          static_cast<std::int32_t>(std::lround(std::clamp(edges[i], 0.0, 20'000.0) * 15));
    }
  }
  drop_text_boxes(*root);
  // Pictures of a shape's fill are not carried: the look draws what
  // fill_of makes of them.
  const Media none;
  // The box's background cannot reach past it: the outline's outer half
  // would be cut, so the shape is drawn that much in.
  look.svg = preview(*root, usable(width), usable(height), theme, none, {}, line_overhang(*root));
  look.height_px = usable(height);
  return look;
}

std::optional<std::string> rewrite(
    std::string_view xml, const std::function<std::optional<std::string>(std::string_view)>& map,
    const std::function<std::uint64_t()>& next_id) {
  std::optional<Node> root = parse(xml);
  if (!root || (root->name != "w:drawing" && root->name != "w:pict")) return std::nullopt;
  return renumbered(*root, map, next_id);
}

std::vector<std::string> requires_prefixes(std::string_view xml) {
  std::vector<std::string> out;
  for (std::string_view prefix : {"wps", "wpg", "wpc"}) {
    if (xml.find("<" + std::string(prefix) + ":") != std::string_view::npos) {
      out.emplace_back(prefix);
    }
  }
  return out;
}

bool check(const docx_model::Shape& shape) {
  const std::optional<Node> root = parse(shape.xml);
  if (!root) return false;
  const Survey s = survey(*root, Where::either);
  if (s.refused || !wanted(*root, s, Where::either)) return false;
  const std::set<std::string, std::less<>> declared = root_declared(*root);
  for (const std::string& prefix : used_prefixes(*root)) {
    if (!declared.count(prefix)) return false;
  }
  const std::string prefix = relationships_prefix(*root);
  // The relationships listed are exactly those referenced, each once.
  const std::vector<std::string> ids = referenced_ids(*root, prefix);
  if (ids.size() != shape.rels.size()) return false;
  std::unordered_map<std::string_view, const docx_model::ShapeRel*> listed;
  for (const docx_model::ShapeRel& rel : shape.rels) {
    if (!listed.emplace(rel.id, &rel).second) return false;
  }
  std::set<std::string, std::less<>> targets;
  for (const std::string& id : ids) {
    const auto found = listed.find(id);
    if (found == listed.end()) return false;
    const docx_model::ShapeRel& rel = *found->second;
    if (rel.external) {
      if (rel.type != kImageType && rel.type != kHyperlinkType) return false;
      continue;
    }
    if (rel.type != kImageType || !picture_name_ok(rel.target) ||
        !picture_type_ok(docx_import::mime_of(rel.target))) {
      return false;
    }
    targets.insert(rel.target);
  }
  // One picture per internal target, of the type its name gives, within
  // the drawing's limit.
  if (shape.media.size() != targets.size()) return false;
  std::set<std::string, std::less<>> names;
  std::uint64_t total = 0;
  for (const docx_model::KeptPart& part : shape.media) {
    if (!targets.count(part.name) || !names.insert(part.name).second) return false;
    if (part.content_type != docx_import::mime_of(part.name)) return false;
    total += orvel_base::base64::decoded_estimate(part.data);
    if (total > kMaxDrawingMedia) return false;
    if (!orvel_base::base64::decode(part.data)) return false;
  }
  return true;
}

}  // namespace orvel_docx::docx_shape
