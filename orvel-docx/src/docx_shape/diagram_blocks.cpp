// A SmartArt diagram laid out from its data as Word lays out its default
// layout, the basic block list: one box for each point under the
// document's point, in rows filling the diagram's frame, the text of the
// points below each set as bullets in its box. The result is a drawing
// part's text, which `diagram_group` turns into shapes.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "docx_common/uris.h"
#include "docx_shape/diagram.h"
#include "docx_shape/preview.h"
#include "docx_shape/tree.h"

namespace orvel_docx::docx_shape {

namespace {

using docx_common::kDiagramDrawingNs;
using docx_common::kDrawingMlNs;

// Word fills an empty diagram with its layout's sample: five boxes.
constexpr std::size_t kSampleBoxes = 5;
constexpr std::size_t kMostBoxes = 256;
constexpr std::size_t kMostPoints = 20'000;
constexpr unsigned kMostDepth = 8;
constexpr std::size_t kMostBoxChars = 10'000;

// The block list's proportions: a box is 0.6 of its width high, and boxes
// stand a tenth of a box's width apart, across and down.
constexpr double kHeightShare = 0.6;
constexpr double kGapShare = 0.1;
// Text starts at 65 points and shrinks, every box alike, until each box
// holds its text; its inset is a tenth of its size.
constexpr double kLargestPt = 65;
constexpr double kSmallestPt = 5;
constexpr double kEmuPerPt = 12'700;

std::string_view local(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

const Node* local_child(const Node& node, std::string_view name) {
  for (const Node* el : node.els())
    if (local(el->name) == name) return el;
  return nullptr;
}

struct TileRun {
  const Node* text = nullptr;  // the a:t, its kids in source form
  bool bold = false;
  bool italic = false;
};

struct TilePara {
  std::vector<TileRun> runs;
  std::size_t chars = 0;
  bool bullet = false;
  std::string plain;  // the text as laid out, for the fit
};

struct Tile {
  std::vector<TilePara> paras;
  std::size_t chars = 0;
};

bool on(const Node* rpr, std::string_view name) {
  const std::string v = rpr ? rpr->get(name).value_or("") : "";
  return v == "1" || v == "true";
}

// The paragraphs of a point's text that hold some, each marked a bullet
// below the box's own.
void add_text(const Node& point, bool bullet, Tile& box) {
  const Node* body = local_child(point, "t");
  if (!body) return;
  for (const Node* p : body->els()) {
    if (local(p->name) != "p") continue;
    TilePara para;
    para.bullet = bullet;
    if (bullet) para.plain = "\u2022 ";
    for (const Node* r : p->els()) {
      if (local(r->name) != "r" && local(r->name) != "fld") continue;
      const Node* t = local_child(*r, "t");
      if (!t) continue;
      const std::string text = own_text(*t);
      if (text.empty() || box.chars + para.plain.size() + text.size() > kMostBoxChars) continue;
      const Node* rpr = local_child(*r, "rPr");
      para.runs.push_back({t, on(rpr, "b"), on(rpr, "i")});
      para.plain += text;
    }
    if (para.runs.empty()) continue;
    box.chars += para.plain.size();
    box.paras.push_back(std::move(para));
  }
}

struct Model {
  std::vector<const Node*> points;
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::vector<std::pair<double, std::size_t>>> children;  // (order, point)
};

bool is_node(const Node& point) {
  const std::string type = point.get("type").value_or("node");
  return type == "node" || type == "asst";
}

// The text of the points below `at`, in their order, depth first; each
// point once, however the connections loop.
void add_below(const Model& m, std::size_t at, unsigned depth,
               std::unordered_set<std::size_t>& seen, Tile& box) {
  if (depth > kMostDepth) return;
  for (const auto& [order, kid] : m.children[at]) {
    if (!is_node(*m.points[kid]) || !seen.insert(kid).second) continue;
    add_text(*m.points[kid], true, box);
    add_below(m, kid, depth + 1, seen, box);
  }
}

// Whether every paragraph fits a box of `w` by `h` (EMU) at `pt` points,
// measured as the shapes' text is drawn: each character half the size
// wide, lines 1.2 times the size apart.
bool fits(const Tile& box, double w, double h, double pt) {
  const double inset = 0.1 * pt * kEmuPerPt;
  const double room = w - 2 * inset;
  const double char_w = 0.5 * pt * kEmuPerPt;
  if (room <= 0) return false;
  double lines = 0;
  for (const TilePara& para : box.paras) {
    double run = 0;
    lines += 1;
    std::size_t start = 0;
    const std::string& s = para.plain;
    while (start < s.size()) {
      std::size_t end = s.find(' ', start);
      end = end == std::string::npos ? s.size() : end + 1;
      // Characters, not bytes: UTF-8 continuation bytes take no room.
      double n = 0;
      for (std::size_t i = start; i < end; ++i)
        n += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
      const double word = n * char_w;
      const bool blank = s.find_first_not_of(' ', start) >= end;
      if (run > 0 && run + word > room && !blank) {
        lines += 1;
        run = 0;
      }
      // A word wider than the box on a line of its own would stand out of it.
      if (run == 0 && !blank && word - (s[end - 1] == ' ' ? char_w : 0) > room) return false;
      run += word;
      start = end;
    }
  }
  return lines * 1.2 * pt * kEmuPerPt <= h - 2 * inset;
}

// The largest size, in half points, at which every box holds its text.
double fitted_size(const std::vector<Tile>& boxes, double w, double h) {
  const auto all_fit = [&](double pt) {
    return std::all_of(boxes.begin(), boxes.end(),
                       [&](const Tile& b) { return b.paras.empty() || fits(b, w, h, pt); });
  };
  int lo = static_cast<int>(kSmallestPt * 2);
  int hi = static_cast<int>(kLargestPt * 2);
  if (all_fit(hi / 2.0)) return hi / 2.0;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (all_fit(mid / 2.0))
      lo = mid;
    else
      hi = mid;
  }
  return lo / 2.0;
}

using diagram_tree::add;
using diagram_tree::element;

// How a box is drawn: its fill, line and text colours those the colours
// part gives its first node style; the line's width the style part's line
// reference for that style (Word's second line style unless it says), and
// the text colour its font reference where the colours part gives none.
// Black where neither names one; without either part, Word's first accent
// under light text.
struct Look {
  std::vector<Node> fill, line, text;
  std::string line_style = "2";
};

const Node* node_label(const std::optional<Node>& root) {
  if (root)
    for (const Node* el : root->els())
      if (local(el->name) == "styleLbl" && el->get("name") == "node0") return el;
  return nullptr;
}

// The first DrawingML colour inside `list`, if any.
std::vector<Node> colour_in_list(const Node* list) {
  if (list)
    for (const Node* el : list->els())
      if (el->name.starts_with("a:")) return {*el};
  return {};
}

Look look_of(const std::optional<std::string_view>& colours_text,
             const std::optional<std::string_view>& style_text) {
  const std::optional<Node> colours = colours_text ? parse(*colours_text) : std::nullopt;
  const std::optional<Node> style = style_text ? parse(*style_text) : std::nullopt;
  Look out;
  if (!colours && !style) {
    out.fill = {element("a:schemeClr", {{"val", "accent1"}})};
    out.line = {element("a:schemeClr", {{"val", "lt1"}})};
    out.text = out.line;
    return out;
  }
  const Node* label = node_label(colours);
  const auto list = [&](std::string_view name) {
    return colour_in_list(label ? local_child(*label, name) : nullptr);
  };
  out.fill = list("fillClrLst");
  out.line = list("linClrLst");
  out.text = list("txFillClrLst");
  const Node* refs = node_label(style);
  refs = refs ? local_child(*refs, "style") : nullptr;
  if (const Node* ln = refs ? refs->child("a:lnRef") : nullptr) {
    const std::string idx = ln->get("idx").value_or("");
    if (idx == "0" || idx == "1" || idx == "2" || idx == "3") out.line_style = idx;
  }
  if (const Node* font = refs ? refs->child("a:fontRef") : nullptr; font && out.text.empty())
    out.text = colour_in_list(font);
  const Node black = element("a:srgbClr", {{"val", "000000"}});
  for (std::vector<Node>* c : {&out.fill, &out.line, &out.text})
    if (c->empty()) c->push_back(black);
  return out;
}

Node reference(std::string name, std::string idx, const std::vector<Node>& colour) {
  Node ref = element(std::move(name), {{"idx", std::move(idx)}});
  for (const Node& c : colour) add(ref, c);
  return ref;
}

Node box_shape(const Tile& box, double x, double y, double w, double h, double pt,
               const Look& look) {
  Node sp = element("dsp:sp");
  Node sp_pr = element("dsp:spPr");
  Node xfrm = element("a:xfrm");
  add(xfrm, element("a:off", {{"x", f(std::round(x))}, {"y", f(std::round(y))}}));
  add(xfrm, element("a:ext", {{"cx", f(std::round(w))}, {"cy", f(std::round(h))}}));
  add(sp_pr, std::move(xfrm));
  Node geom = element("a:prstGeom", {{"prst", "rect"}});
  add(geom, element("a:avLst"));
  add(sp_pr, std::move(geom));
  add(sp, std::move(sp_pr));
  Node style = element("dsp:style");
  add(style, reference("a:lnRef", look.line_style, look.line));
  add(style, reference("a:fillRef", "1", look.fill));
  add(style, reference("a:effectRef", "0", {}));
  add(style, reference("a:fontRef", "minor", look.text));
  add(sp, std::move(style));
  if (box.paras.empty()) return sp;
  Node body = element("dsp:txBody");
  const std::string inset = f(std::round(0.1 * pt * kEmuPerPt));
  add(body,
      element(
          "a:bodyPr",
          {{"anchor", "ctr"}, {"lIns", inset}, {"tIns", inset}, {"rIns", inset}, {"bIns", inset}}));
  const std::string size = f(std::round(pt * 100));
  for (const TilePara& para : box.paras) {
    Node p = element("a:p");
    add(p, element("a:pPr", {{"algn", para.bullet ? "l" : "ctr"}}));
    bool first = true;
    for (const TileRun& run : para.runs) {
      Node r = element("a:r");
      std::vector<std::pair<std::string, std::string>> props{{"sz", size}};
      if (run.bold) props.emplace_back("b", "1");
      if (run.italic) props.emplace_back("i", "1");
      add(r, element("a:rPr", std::move(props)));
      Node t = *run.text;
      t.name = "a:t";
      t.attrs.clear();
      if (first && para.bullet) t.kids.insert(t.kids.begin(), Kid{std::string("\u2022 ")});
      first = false;
      add(r, std::move(t));
      add(p, std::move(r));
    }
    add(body, std::move(p));
  }
  add(sp, std::move(body));
  return sp;
}

}  // namespace

std::optional<std::string> diagram_blocks(std::string_view data_text,
                                          std::optional<std::string_view> colours_text,
                                          std::optional<std::string_view> style_text, double cx,
                                          double cy) {
  if (!(cx > 0) || !(cy > 0) || cx > 1e10 || cy > 1e10) return std::nullopt;
  const std::optional<Node> data = parse(data_text);
  if (!data || local(data->name) != "dataModel") return std::nullopt;
  const Node* pt_list = local_child(*data, "ptLst");
  if (!pt_list) return std::nullopt;

  Model m;
  std::optional<std::size_t> doc;
  for (const Node* el : pt_list->els()) {
    if (local(el->name) != "pt" || m.points.size() >= kMostPoints) continue;
    const std::string id = el->get("modelId").value_or("");
    if (id.empty() || !m.index.emplace(id, m.points.size()).second) continue;
    if (!doc && el->get("type") == "doc") doc = m.points.size();
    m.points.push_back(el);
  }
  if (!doc) return std::nullopt;
  m.children.resize(m.points.size());
  if (const Node* cxn_list = local_child(*data, "cxnLst")) {
    for (const Node* el : cxn_list->els()) {
      if (local(el->name) != "cxn" || el->get("type").value_or("parOf") != "parOf") continue;
      const auto src = m.index.find(el->get("srcId").value_or(""));
      const auto dest = m.index.find(el->get("destId").value_or(""));
      if (src == m.index.end() || dest == m.index.end() || src->second == dest->second) continue;
      m.children[src->second].emplace_back(el->num("srcOrd").value_or(0), dest->second);
    }
  }
  for (auto& kids : m.children)
    std::stable_sort(kids.begin(), kids.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<Tile> boxes;
  std::unordered_set<std::size_t> seen{*doc};
  for (const auto& [order, top] : m.children[*doc]) {
    if (boxes.size() >= kMostBoxes) break;
    if (!is_node(*m.points[top]) || !seen.insert(top).second) continue;
    Tile box;
    add_text(*m.points[top], false, box);
    add_below(m, top, 1, seen, box);
    boxes.push_back(std::move(box));
  }
  if (boxes.empty()) boxes.resize(kSampleBoxes);

  // The count across that gives the largest boxes.
  const std::size_t n = boxes.size();
  std::size_t across = 1;
  double w = 0;
  for (std::size_t c = 1; c <= n; ++c) {
    const std::size_t rows = (n + c - 1) / c;
    const double by_width = cx / (c + kGapShare * (c - 1));
    const double by_height = cy / (kHeightShare * rows + kGapShare * (rows - 1));
    const double side = std::min(by_width, by_height);
    if (side > w) {
      w = side;
      across = c;
    }
  }
  const double h = kHeightShare * w;
  const double gap = kGapShare * w;
  const std::size_t rows = (n + across - 1) / across;
  const double pt = fitted_size(boxes, w, h);
  const Look look = look_of(colours_text, style_text);

  Node drawing = element("dsp:drawing", {{"xmlns:dsp", std::string(kDiagramDrawingNs)},
                                         {"xmlns:a", std::string(kDrawingMlNs)}});
  Node tree = element("dsp:spTree");
  double y = (cy - (rows * h + (rows - 1) * gap)) / 2;
  for (std::size_t row = 0; row < rows; ++row) {
    const std::size_t first = row * across;
    const std::size_t count = std::min(across, n - first);
    double x = (cx - (count * w + (count - 1) * gap)) / 2;
    for (std::size_t i = first; i < first + count; ++i) {
      add(tree, box_shape(boxes[i], x, y, w, h, pt, look));
      x += w + gap;
    }
    y += h + gap;
  }
  add(drawing, std::move(tree));
  std::string out;
  drawing.write(out);
  return out;
}

}  // namespace orvel_docx::docx_shape
