// Word's equations (Office Math markup) as LaTeX the editor page draws.
//
// Each OMML construct maps to one fixed LaTeX shape of a small, editable
// subset; where OMML says something the subset cannot, the nearest shape is
// drawn and counted in the context, so the import can say so once. Names are
// matched as written ("m:f", "m:val"): the reader has already given the math
// namespace the prefix "m" and WordprocessingML the prefix "w".
//
// Nothing here fails or keeps state between calls: malformed markup ends the
// reading where it breaks and what was read is converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel_docx::docx_math {

// An owned XML node: an element (name, attributes as written, children) or
// a text node (its text in `name`). Lookups by name skip text nodes.
struct Node {
  bool is_text = false;
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<Node> kids;

  // The first child element named `name`, or null.
  const Node* child(std::string_view name) const;
  // The m:val of the first `property` child of the first `properties` child.
  std::optional<std::string> prop(std::string_view properties, std::string_view property) const;
};

// One document's equation context, made by the caller and passed to every
// call of one import.
struct MathContext {
  // Constructs drawn the nearest way; never reset here.
  std::uint64_t approximated = 0;
  // Set only while the next row converted is a row of an equation array.
  bool align = false;
};

// The open elements kept as a tree; deeper markup gives only its text, as a
// run of its own, counted as approximated.
inline constexpr std::size_t kMaxDepth = 256;

// The LaTeX of each equation in the inner markup of one m:oMath (display
// false: one equation) or m:oMathPara (display true: one per m:oMath child),
// in document order; empty equations give nothing.
std::vector<std::string> equations(std::string_view inner, bool display, MathContext& ctx);

// An equation as the reader keeps it: its LaTeX, and its own markup as the
// writer can give it back, one m:oMath of math elements alone with Word's
// run properties (w:rPr) left out; the markup is empty where the equation
// holds any other element, nests deeper than kMaxKeptDepth, or has an
// attribute the writer would refuse.
struct Equation {
  std::string tex;
  std::string omml;
};
inline constexpr std::size_t kMaxKeptDepth = 48;

// `equations` with each equation's kept markup beside its LaTeX.
std::vector<Equation> kept_equations(std::string_view inner, bool display, MathContext& ctx);

// The tree the converter reads: the inner markup under a synthetic root.
Node read_tree(std::string_view inner, MathContext& ctx);

std::string tex(const Node& node, MathContext& ctx);
std::string row_tex(const std::vector<Node>& nodes, MathContext& ctx);
std::string runs_tex(const std::vector<const Node*>& runs, MathContext& ctx);
std::string run(const Node& run);
std::string run_text(const Node& run);
std::string plain(std::string_view text);
std::string fence(std::string_view delimiter);
std::string group(const Node* node, MathContext& ctx);
std::string array_rows(const Node& node, MathContext& ctx);
// An OMML on/off property: the m:val "1", "on" or "true"; a flag element
// without m:val is on.
bool on(const Node& node, std::string_view properties, std::string_view flag);

}  // namespace orvel_docx::docx_math
