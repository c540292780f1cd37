// Reading one equation's markup into a tree, and the equations it holds.
#include <utility>

#include "docx_common/escape.h"
#include "docx_math/math.h"
#include "docx_model/chars.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_math {

namespace chars = docx_model::chars;

namespace {

// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const chars::Char c = chars::at(s, i);
    if (c.code == 0xFFFD && c.length == 1) {
      orvel_base::utf8::append(out, 0xFFFD);
    } else {
      out.append(s.substr(i, c.length));
    }
    i += c.length;
  }
  return out;
}

Node element(std::string_view name) {
  Node n;
  n.name = std::string(name);
  return n;
}

void add_text(Node& parent, std::string text) {
  Node t;
  t.is_text = true;
  t.name = std::move(text);
  parent.kids.push_back(std::move(t));
}

// The tree under construction: a stack of open elements below the root, and
// below the depth bound one run that gathers the text of the deeper markup.
class Builder {
 public:
  explicit Builder(MathContext& ctx) : ctx_(ctx) { stack_.push_back(element("")); }

  void start(const orvel_xml::Event& e) {
    if (deep_ > 0) {
      ++deep_;
      return;
    }
    if (stack_.size() - 1 >= kMaxDepth) {
      deep_ = 1;
      deep_text_.clear();
      ++ctx_.approximated;
      return;
    }
    Node n = element(e.name);
    for (const orvel_xml::Attribute& a : e.attributes) {
      n.attrs.emplace_back(std::string(a.name), std::string(a.value));
    }
    stack_.push_back(std::move(n));
  }

  void empty(const orvel_xml::Event& e) {
    if (deep_ > 0 || stack_.size() - 1 >= kMaxDepth) return;
    start(e);
    close();
  }

  void end() {
    if (deep_ > 0) {
      if (--deep_ == 0) flush_deep();
      return;
    }
    if (stack_.size() > 1) close();
  }

  void text(std::string t) {
    if (deep_ > 0) {
      deep_text_ += t;
      return;
    }
    add_text(stack_.back(), std::move(t));
  }

  Node finish() {
    if (deep_ > 0) {
      deep_ = 0;
      flush_deep();
    }
    while (stack_.size() > 1) close();
    return std::move(stack_.front());
  }

 private:
  void close() {
    Node n = std::move(stack_.back());
    stack_.pop_back();
    stack_.back().kids.push_back(std::move(n));
  }

  void flush_deep() {
    if (deep_text_.empty()) return;
    Node r = element("m:r");
    Node t = element("m:t");
    add_text(t, std::move(deep_text_));
    r.kids.push_back(std::move(t));
    stack_.back().kids.push_back(std::move(r));
    deep_text_.clear();
  }

  MathContext& ctx_;
  std::vector<Node> stack_;
  std::size_t deep_ = 0;  // elements open below the bound
  std::string deep_text_;
};

bool blank(std::string_view s) { return orvel_base::trim_white_space(s).empty(); }

// Runs of white space as one blank, none at either end.
std::string collapse(std::string_view s) {
  std::string out;
  bool gap = false;
  for (std::size_t i = 0; i < s.size();) {
    const chars::Char c = chars::at(s, i);
    if (orvel_base::white_space(c.code)) {
      gap = true;
    } else {
      if (gap && !out.empty()) out += ' ';
      gap = false;
      out.append(s.substr(i, c.length));
    }
    i += c.length;
  }
  return out;
}

// The nodes' markup, math elements only: Word's run properties are left
// out (the equation is drawn in the math font whatever they say); false for
// anything else outside the math namespace, a tree deeper than the bound,
// or an attribute other than a math one (and xml:space on m:t) or whose
// value would need quoting anew.
bool markup(const std::vector<Node>& nodes, bool in_text, std::size_t depth, std::string& out) {
  for (const Node& n : nodes) {
    if (n.is_text) {
      if (in_text) out += docx_fields::escape_attr(n.name);
      continue;
    }
    if (n.name == "w:rPr") continue;
    if (!n.name.starts_with("m:") || depth >= kMaxKeptDepth) return false;
    out += "<" + n.name;
    for (const auto& [key, value] : n.attrs) {
      const bool space = key == "xml:space" && n.name == "m:t";
      if ((!key.starts_with("m:") && !space) || value.find_first_of("\"<") != std::string::npos)
        return false;
      out += " " + key + "=\"" + value + "\"";
    }
    // An element left empty is written empty, as it reads back.
    std::string inside;
    if (!markup(n.kids, n.name == "m:t", depth + 1, inside)) return false;
    out += inside.empty() ? "/>" : ">" + inside + "</" + n.name + ">";
  }
  return true;
}

// The equations of a tree, as `equations` gives them; with `with_markup`,
// each with its markup.
std::vector<Equation> collect(const Node& root, bool display, bool with_markup, MathContext& ctx) {
  std::vector<Equation> out;
  auto add = [&](const std::vector<Node>& nodes) {
    const std::string latex = row_tex(nodes, ctx);
    if (blank(latex)) return;
    Equation eq{collapse(latex), {}};
    if (with_markup) {
      std::string omml = "<m:oMath>";
      if (markup(nodes, false, 1, omml)) eq.omml = omml + "</m:oMath>";
    }
    out.push_back(std::move(eq));
  };
  if (!display) {
    add(root.kids);
    return out;
  }
  for (const Node& n : root.kids) {
    if (!n.is_text && n.name == "m:oMath") add(n.kids);
  }
  return out;
}

}  // namespace

Node read_tree(std::string_view inner, MathContext& ctx) {
  orvel_xml::Options options;
  options.namespaces = false;
  options.check_encoding = false;
  // The tree's own bound flattens deep markup; the reader's only keeps its
  // stack of open elements within memory.
  options.max_depth = std::size_t{1} << 18;
  orvel_xml::Reader reader(inner, options);
  Builder b(ctx);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::start:
        b.start(e);
        break;
      case orvel_xml::Kind::empty:
        b.empty(e);
        break;
      case orvel_xml::Kind::end:
        b.end();
        break;
      case orvel_xml::Kind::text:
        b.text(valid_utf8(e.text));
        break;
      case orvel_xml::Kind::ref:
        b.text(docx_import::general_ref(e.name));
        break;
      case orvel_xml::Kind::eof:
      case orvel_xml::Kind::error:
        return b.finish();
      default:
        break;
    }
  }
}

std::vector<std::string> equations(std::string_view inner, bool display, MathContext& ctx) {
  std::vector<std::string> out;
  for (auto& eq : collect(read_tree(inner, ctx), display, false, ctx))
    out.push_back(std::move(eq.tex));
  return out;
}

std::vector<Equation> kept_equations(std::string_view inner, bool display, MathContext& ctx) {
  return collect(read_tree(inner, ctx), display, true, ctx);
}

}  // namespace orvel_docx::docx_math
