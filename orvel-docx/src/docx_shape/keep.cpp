#include "docx_shape/keep.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "docx_anchor/reader.h"
#include "docx_common/attributes.h"
#include "docx_common/rels.h"
#include "docx_model/validators.h"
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
      "wps:wsp",     "wpg:wgp", "wpc:wpc",     "v:arc",     "v:rect",
      "v:oval",      "v:line",  "v:curve",     "v:group",   "v:polyline",
      "v:roundrect", "v:shape", "v:imagedata", "v:textbox", "w:txbxContent"};
  return kAsked.count(name) > 0;
}

Survey survey(const Node& root, Where where) {
  Survey s;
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
        if (!content || empty_text_box(*content)) break;
        s.text = true;
        if (where == Where::body || (where == Where::either && !is_page_box())) s.refused = true;
        break;
      }
      case Rule::text_box: {
        if (empty_text_box(el)) break;
        s.text = true;
        const bool plain_in_group = group && plain_text_box(el);
        if (where == Where::body && !plain_in_group) s.refused = true;
        if (where == Where::either && !plain_in_group && !is_page_box()) s.refused = true;
        break;
      }
    }
  });
  return s;
}

bool wanted(const Node& root, const Survey& s) {
  auto has = [&](std::string_view name) { return s.names.count(name) > 0; };
  if (root.name == "w:drawing") return has("wps:wsp") || has("wpg:wgp") || has("wpc:wpc");
  if (root.name == "w:pict") {
    for (std::string_view n : {"v:arc", "v:rect", "v:oval", "v:line", "v:curve", "v:group",
                               "v:polyline", "v:roundrect"}) {
      if (has(n)) return true;
    }
    return has("v:shape") && !has("v:imagedata");
  }
  return false;
}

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
    if (s.text && !page_box) return std::nullopt;
  }
  if (!wanted(root, s)) return std::nullopt;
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
  }
  out.width_px = usable(width);
  out.height_px = usable(height);
  out.page_box = std::move(page_box);
  out.shape.svg = preview(root, out.width_px, out.height_px, in.theme, media);
  out.shape.id = std::string(in.id);
  root.write(out.shape.xml);
  in.media_budget -= total;
  return out;
}

std::optional<docx_anchor::Wrap> text_box_wrap(std::string_view xml) {
  const std::optional<Node> root = parse(xml);
  if (!root || root->name != "w:drawing" || root->find("wpg:wgp") || root->find("wpc:wpc")) {
    return std::nullopt;
  }
  const Node* anchor = root->find("wp:anchor");
  if (!anchor) return std::nullopt;
  std::optional<docx_anchor::Wrap> wrap;
  docx_anchor::AnchorReader reader;
  feed_anchor(*anchor, reader, wrap);
  return wrap;
}

std::optional<std::string> rewrite(
    std::string_view xml, const std::function<std::optional<std::string>(std::string_view)>& map,
    const std::function<std::uint64_t()>& next_id) {
  std::optional<Node> root = parse(xml);
  if (!root || (root->name != "w:drawing" && root->name != "w:pict")) return std::nullopt;
  Renumber context;
  for (const auto& [key, value] : root->attrs) {
    if (key.starts_with("xmlns:") && docx_import::unescape(value) == kRelationshipsNs) {
      context.prefix = key.substr(6);
      break;
    }
  }
  context.map = map;
  context.next_id = next_id;
  visit_mut(*root, context);
  if (!context.all_mapped) return std::nullopt;
  std::string out;
  root->write(out);
  return out;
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
  if (s.refused || !wanted(*root, s)) return false;
  const std::set<std::string, std::less<>> declared = root_declared(*root);
  for (const std::string& prefix : used_prefixes(*root)) {
    if (!declared.count(prefix)) return false;
  }
  std::string prefix = "r";
  for (const auto& [key, value] : root->attrs) {
    if (key.starts_with("xmlns:") && docx_import::unescape(value) == kRelationshipsNs) {
      prefix = key.substr(6);
      break;
    }
  }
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
