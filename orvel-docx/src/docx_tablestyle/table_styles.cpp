/*
 * Rebuilds table styles from WordprocessingML text as filtered w:style texts. A text goes through
 * each_style into a tree of nodes, where node_of and read_kids keep what the rules below allow;
 * style_of then checks the style and write_node writes it afresh. styles_in collects the results,
 * select picks the used styles with their ancestors, and clean sends given pairs down the same
 * path before it looks at how they are based on each other. What breaks a rule or a limit is left
 * out without an error.
 */
#include "docx_tablestyle/table_styles.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "docx_common/attributes.h"
#include "docx_common/escape.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/chars.h"

namespace orvel_docx::docx_tablestyle {
namespace {

using Names = std::vector<std::string_view>;

struct Rule {
  std::string_view parent;
  Names children;
};

// Has to be defined before kRules, which copies this list and kMargins when it is initialised;
// objects in one source file are initialised in the order of their definitions.
const Names kBorders = {"top",     "left",    "bottom",  "right", "start", "end",
                        "insideH", "insideV", "between", "bar",   "tl2br", "tr2bl"};
const Names kMargins = {"top", "left", "bottom", "right", "start", "end"};

// Which children each element may hold, the parent written with its prefix and the children
// without. An element that has no row, such as w:tab or w:shd, may carry attributes but no
// children.
const std::array<Rule, 14> kRules = {{
    {"w:style",
     {"name", "basedOn", "uiPriority", "semiHidden", "unhideWhenUsed", "qFormat", "locked", "pPr",
      "rPr", "tblPr", "trPr", "tcPr", "tblStylePr"}},
    {"w:tblStylePr", {"pPr", "rPr", "tblPr", "trPr", "tcPr"}},
    {"w:pPr",
     {"keepNext",
      "keepLines",
      "pageBreakBefore",
      "widowControl",
      "suppressLineNumbers",
      "pBdr",
      "shd",
      "tabs",
      "suppressAutoHyphens",
      "kinsoku",
      "wordWrap",
      "overflowPunct",
      "topLinePunct",
      "autoSpaceDE",
      "autoSpaceDN",
      "bidi",
      "adjustRightInd",
      "snapToGrid",
      "spacing",
      "ind",
      "contextualSpacing",
      "mirrorIndents",
      "jc",
      "textDirection",
      "textAlignment",
      "outlineLvl"}},
    {"w:rPr", {"rFonts",     "b",       "bCs",        "i",        "iCs",       "caps",
               "smallCaps",  "strike",  "dstrike",    "outline",  "shadow",    "emboss",
               "imprint",    "noProof", "snapToGrid", "vanish",   "webHidden", "color",
               "spacing",    "w",       "kern",       "position", "sz",        "szCs",
               "highlight",  "u",       "effect",     "bdr",      "shd",       "fitText",
               "vertAlign",  "rtl",     "cs",         "em",       "lang",      "eastAsianLayout",
               "specVanish", "oMath"}},
    {"w:tblPr",
     {"tblStyleRowBandSize", "tblStyleColBandSize", "tblW", "jc", "tblCellSpacing", "tblInd",
      "tblBorders", "shd", "tblLayout", "tblCellMar", "tblLook"}},
    {"w:trPr", {"cantSplit", "trHeight", "tblHeader", "tblCellSpacing", "jc", "hidden"}},
    {"w:tcPr",
     {"tcW", "gridSpan", "tcBorders", "shd", "noWrap", "tcMar", "textDirection", "tcFitText",
      "vAlign", "hideMark"}},
    {"w:tblBorders", kBorders},
    {"w:tcBorders", kBorders},
    {"w:pBdr", kBorders},
    {"w:bdr", kBorders},
    {"w:tblCellMar", kMargins},
    {"w:tcMar", kMargins},
    {"w:tabs", {"tab"}},
}};

constexpr std::array<std::string_view, 13> kConditions = {
    "wholeTable", "firstRow",  "lastRow", "firstCol", "lastCol", "band1Vert", "band2Vert",
    "band1Horz",  "band2Horz", "neCell",  "nwCell",   "seCell",  "swCell"};

// The pointer leads into the node, so it is good only until the node's attributes are moved or
// changed.
const std::string* attr_of(const Node& node, std::string_view name) {
  for (const auto& [n, v] : node.attrs) {
    if (n == name) return &v;
  }
  return nullptr;
}

bool name_ok(std::string_view name) {
  if (!name.starts_with("w:") || name.size() < 3) return false;
  const std::string_view local = name.substr(2);
  if (local.starts_with("rsid")) return false;
  return std::all_of(local.begin(), local.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Counts characters, not bytes, against kMaxValue. Control characters other than tab, line feed
// and carriage return are refused, as are U+FFFE and U+FFFF, because XML 1.0 does not allow them.
bool value_ok(std::string_view value) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < value.size();) {
    const orvel_base::utf8::Decoded d = orvel_base::utf8::decode(value, i);
    if (d.length == 0) return false;
    if (d.code < 0x20 && d.code != '\t' && d.code != '\n' && d.code != '\r') return false;
    if (d.code == 0xFFFE || d.code == 0xFFFF) return false;
    if (++chars > kMaxValue) return false;
    i += d.length;
  }
  return true;
}

// Reads one styles part or pair text and hands each table style to `add`,
// which answers whether the reading goes on.
template <class Add>
void each_style(std::string_view text, Add add) {
  orvel_xml::Options options;
  options.namespaces = false;  // pairs carry no namespace declarations
  orvel_xml::Reader reader(text, options);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) return;
    // Other elements are stepped into, not skipped, so a w:style is found inside a root element as
    // well as at the top of a pair's text.
    if (!e.is_element() || e.name != "w:style") continue;
    Node node = node_of(e);
    if (e.kind == orvel_xml::Kind::start) {
      const std::string* type = attr_of(node, "w:type");
      if (!type || *type != "table") {
        if (!reader.skip()) return;
        continue;
      }
      std::size_t count = 0;
      // A text that breaks off inside a style loses that style; those handed over before it stay.
      if (!read_kids(reader, node, 0, count)) return;
      if (!add(style_of(std::move(node)), true)) return;
    } else if (!add(style_of(std::move(node)), false)) {
      return;
    }
  }
}

// Spelled as write_node spells an element with w:val as its one attribute, because clean searches
// for this exact text. A change to spacing, quoting or escaping in one needs the same change in
// the other.
std::string based_on_element(std::string_view id) {
  return "<w:basedOn w:val=\"" + docx_fields::escape_attr(id) + "\"/>";
}

}  // namespace

bool allowed(std::string_view parent, std::string_view child) {
  if (!child.starts_with("w:")) return false;
  const std::string_view local = child.substr(2);
  for (const Rule& rule : kRules) {
    if (rule.parent == parent) {
      return std::find(rule.children.begin(), rule.children.end(), local) != rule.children.end();
    }
  }
  return false;
}

// One to 64 characters, not bytes: letters and numbers of any script, "_", "." and "-".
// "TableGrid" passes, while "Table Grid" fails for its space.
bool id_ok(std::string_view id) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < id.size();) {
    const orvel_base::utf8::Decoded d = orvel_base::utf8::decode(id, i);
    if (d.length == 0 || ++chars > 64) return false;
    const auto c = static_cast<UChar32>(d.code);
    const std::int8_t type = u_charType(c);
    const bool numeric =
        type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
    if (!(u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || numeric || c == '_' || c == '.' || c == '-'))
      return false;
    i += d.length;
  }
  return chars >= 1;
}

// A refused attribute is dropped alone and the element stays. Values are held decoded, since
// write_node escapes them again.
Node node_of(const orvel_xml::Event& tag) {
  Node node;
  node.name = orvel_base::utf8::lossy(tag.name);
  for (const orvel_xml::Attribute& a : tag.attributes) {
    if (!name_ok(a.name)) continue;
    std::string value = docx_import::attr_value(a);
    if (value_ok(value)) node.attrs.emplace_back(std::string(a.name), std::move(value));
  }
  return node;
}

// Expects the reader just past the parent's start tag and returns true once the parent's end tag
// is consumed; false means the text broke off. Character data between elements is dropped.
bool read_kids(orvel_xml::Reader& reader, Node& parent, std::size_t depth, std::size_t& count) {
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::start: {
        ++count;
        Node child = node_of(e);
        // The refused child is skipped with its whole subtree; otherwise its end tag would be
        // taken for the parent's. It has still used up one of the kMaxElements.
        if (count > kMaxElements || depth == kMaxDepth || !allowed(parent.name, child.name)) {
          if (!reader.skip()) return false;
          break;
        }
        if (!read_kids(reader, child, depth + 1, count)) return false;
        parent.kids.push_back(std::move(child));
        break;
      }
      case orvel_xml::Kind::empty: {
        ++count;
        if (count <= kMaxElements && allowed(parent.name, e.name))
          parent.kids.push_back(node_of(e));
        break;
      }
      case orvel_xml::Kind::end:
        return true;
      case orvel_xml::Kind::eof:
      case orvel_xml::Kind::error:
        return false;
      default:
        break;
    }
  }
}

// An element whose children were all refused comes out as an empty tag. The recursion goes no
// deeper than the tree, which read_kids bounds with kMaxDepth.
void write_node(const Node& node, std::string& out) {
  out += '<';
  out += node.name;
  for (const auto& [name, value] : node.attrs) {
    out += ' ';
    out += name;
    out += "=\"";
    out += docx_fields::escape_attr(value);
    out += '"';
  }
  if (node.kids.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  for (const Node& kid : node.kids) write_node(kid, out);
  out += "</";
  out += node.name;
  out += '>';
}

std::optional<TableStyle> style_of(Node node) {
  const std::string* type = attr_of(node, "w:type");
  if (!type || *type != "table") return std::nullopt;
  const std::string* id = attr_of(node, "w:styleId");
  if (!id || !id_ok(*id)) return std::nullopt;
  TableStyle style;
  // Copied now, because the loop below moves the attribute strings that id points to.
  style.id = *id;

  std::vector<std::pair<std::string, std::string>> attrs;
  for (auto& [name, value] : node.attrs) {
    if (name == "w:type" || name == "w:styleId") {
      attrs.emplace_back(std::move(name), std::move(value));
    } else if ((name == "w:default" || name == "w:customStyle") &&
               (value == "1" || value == "true")) {
      attrs.emplace_back(std::move(name), "1");
    }
  }
  node.attrs = std::move(attrs);

  std::erase_if(node.kids, [](const Node& kid) {
    if (kid.name != "w:tblStylePr") return false;
    const std::string* t = attr_of(kid, "w:type");
    return !t || std::find(kConditions.begin(), kConditions.end(), *t) == kConditions.end();
  });
  std::set<std::string> seen;
  std::vector<Node> kids;
  for (Node& kid : node.kids) {
    // The first child of a name stays and later ones go. w:tblStylePr is exempt because a style
    // may have one for each condition.
    if (kid.name != "w:tblStylePr" && !seen.insert(kid.name).second) continue;
    kids.push_back(std::move(kid));
  }
  node.kids = std::move(kids);

  const auto based = std::find_if(node.kids.begin(), node.kids.end(),
                                  [](const Node& kid) { return kid.name == "w:basedOn"; });
  if (based != node.kids.end()) {
    const std::string* val = attr_of(*based, "w:val");
    // A link to the style itself or to a malformed id is taken out of the tree as well as left
    // unset, so the written text and based_on agree.
    if (val && id_ok(*val) && *val != style.id) {
      style.based_on = *val;
    } else {
      std::erase_if(node.kids, [](const Node& kid) { return kid.name == "w:basedOn"; });
    }
  }
  write_node(node, style.xml);
  // Measured in bytes on the finished text. A style that is too long is left out whole, since a
  // shortened text would no longer be well-formed XML.
  if (style.xml.size() > kMaxStyleXml) return std::nullopt;
  return style;
}

std::vector<TableStyle> styles_in(std::string_view styles_part) {
  std::vector<TableStyle> out;
  std::size_t total = 0;
  const auto held = [&](const std::string& id) {
    return std::any_of(out.begin(), out.end(), [&](const TableStyle& s) { return s.id == id; });
  };
  each_style(styles_part, [&](std::optional<TableStyle> style, bool counted) {
    if (!style) return true;
    if (out.size() >= kMaxStyles || held(style->id)) return true;
    if (counted) {
      // The style is passed over and reading goes on, so a smaller one may still fit: with 100
      // bytes left, a style of 120 is skipped and a later one of 80 is taken.
      if (total + style->xml.size() > kMaxTotal) return true;
      total += style->xml.size();
    }
    out.push_back(std::move(*style));
    return true;
  });
  return out;
}

std::vector<Pair> select(const std::vector<TableStyle>& styles,
                         const std::vector<std::string>& used) {
  std::map<std::string_view, const TableStyle*> by_id;
  for (const TableStyle& s : styles) by_id.emplace(s.id, &s);
  std::vector<std::string_view> wanted;
  std::set<std::string_view> is_wanted;
  for (const std::string& id : used) {
    if (by_id.contains(id) && is_wanted.insert(id).second) wanted.push_back(id);
  }
  // When more than kMaxChain styles are used, no ancestors are added, but the used styles
  // themselves still go out.
  if (!wanted.empty() && wanted.size() <= kMaxChain) {
    // The list grows while it is walked, hence the index. is_wanted lets an id in once, which ends
    // a cycle, and each turn adds at most one ancestor, so the list ends at most one above
    // kMaxChain.
    for (std::size_t i = 0; i < wanted.size() && wanted.size() <= kMaxChain; ++i) {
      const TableStyle* s = by_id.at(wanted[i]);
      if (s->based_on && by_id.contains(*s->based_on) && is_wanted.insert(*s->based_on).second)
        wanted.push_back(*s->based_on);
    }
  }
  std::vector<Pair> out;
  for (const TableStyle& s : styles) {
    if (is_wanted.contains(s.id)) out.emplace_back(s.id, s.xml);
  }
  return out;
}

std::vector<Pair> clean(const std::vector<Pair>& pairs) {
  std::vector<TableStyle> kept;
  std::size_t total = 0;
  for (std::size_t i = 0; i < pairs.size() && i < kMaxStyles; ++i) {
    std::vector<TableStyle> read = styles_in(pairs[i].second);
    if (read.size() != 1) continue;
    // Added before the checks, so a pair refused for its id still counts, and once the sum passes
    // kMaxTotal the remaining pairs are refused too.
    total += read.front().xml.size();
    if (read.front().id != pairs[i].first || total > kMaxTotal) continue;
    if (std::any_of(kept.begin(), kept.end(),
                    [&](const TableStyle& s) { return s.id == pairs[i].first; }))
      continue;
    kept.push_back(std::move(read.front()));
  }

  // The keys and pointers lead into kept, so it must not grow or give up its strings until the
  // chains have been walked.
  std::map<std::string_view, const TableStyle*> by_id;
  for (const TableStyle& s : kept) by_id.emplace(s.id, &s);
  // Cuts are only marked during the walk, so each chain is judged with all links in place and the
  // order of the pairs does not affect it.
  std::vector<bool> cut(kept.size(), false);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const TableStyle& s = kept[i];
    if (!s.based_on) continue;
    auto next = by_id.find(*s.based_on);
    if (next == by_id.end()) {
      cut[i] = true;
      continue;
    }
    // Follow the chain: back to this style, or on past 24 links, cuts it.
    for (std::size_t links = 1;; ++links) {
      const TableStyle* at = next->second;
      if (at == &s) {
        cut[i] = true;
        break;
      }
      if (!at->based_on) break;
      next = by_id.find(*at->based_on);
      if (next == by_id.end()) break;
      // A chain of exactly kMaxLinks ancestors passes, and one more that exists cuts the link.
      // This also ends a walk that runs into a loop of other styles and never comes back to s.
      if (links >= kMaxLinks) {
        cut[i] = true;
        break;
      }
    }
  }

  std::vector<Pair> out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Moves the text alone; based_on is still needed below, and the id is moved last.
    std::string xml = std::move(kept[i].xml);
    if (cut[i]) {
      const std::string element = based_on_element(*kept[i].based_on);
      for (std::size_t at; (at = xml.find(element)) != std::string::npos;)
        xml.erase(at, element.size());
    }
    out.emplace_back(std::move(kept[i].id), std::move(xml));
  }
  return out;
}

}  // namespace orvel_docx::docx_tablestyle
