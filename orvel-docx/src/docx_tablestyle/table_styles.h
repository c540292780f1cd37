// Word's table styles, kept for the editor to draw and the writer to write
// back: each w:style of type "table" reduced to a bounded, safe subset of
// WordprocessingML (known elements, plain "w:" attributes), the styles the
// document's tables use chosen with those they are based on, and a list of
// (id, w:style XML) pairs cleaned into the model's Document.tableStyles.
// The same cleaning runs when the styles are read and again when the writer
// takes the pairs back from the editor. Nothing here reports: what breaks a
// rule is left out, malformed input shortens the result.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvel_xml/event.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_tablestyle {

// Limits of one styles part (or one list of pairs).
inline constexpr std::size_t kMaxStyles = 100;
inline constexpr std::size_t kMaxTotal = 262'144;  // bytes of kept style XML
inline constexpr std::size_t kMaxStyleXml = 32'768;
inline constexpr std::size_t kMaxElements = 3'000;  // inside one style
inline constexpr std::size_t kMaxDepth = 7;         // start tags deeper are skipped
inline constexpr std::size_t kMaxValue = 160;       // characters of an attribute value
inline constexpr std::size_t kMaxChain = 100;       // ids followed by select
inline constexpr std::size_t kMaxLinks = 24;        // based-on links followed by clean

// One element: its qualified name as written, the attributes that passed
// the filter (values unescaped), its child elements. Text is not kept.
struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<Node> kids;
};

struct TableStyle {
  std::string id;
  std::string xml;  // the cleaned w:style element
  std::optional<std::string> based_on;
};

using Pair = std::pair<std::string, std::string>;

// The table styles of a styles part, in document order: at most 100, at
// most 256 KiB of XML together, the first of an id winning.
std::vector<TableStyle> styles_in(std::string_view styles_part);

// The (id, xml) of every style whose id `used` names, with the styles they
// are based on, in the order of `styles`.
std::vector<Pair> select(const std::vector<TableStyle>& styles,
                         const std::vector<std::string>& used);

// The pairs that read back as exactly one style of their own id, normalised,
// with based-on links to styles not kept, cycles and chains over 24 links
// cut: the Document.tableStyles value.
std::vector<Pair> clean(const std::vector<Pair>& pairs);

// The style a w:style node stands for, or nothing when it is not a valid
// table style (or its XML passes 32 KiB).
std::optional<TableStyle> style_of(Node node);

// Reads the content of `parent` (the reader just after its start tag) up to
// its end tag; false when the input fails or ends first. `count` is the
// style's running element count.
bool read_kids(orvel_xml::Reader& reader, Node& parent, std::size_t depth, std::size_t& count);

// The node of a start or empty tag, without kids.
Node node_of(const orvel_xml::Event& tag);

// Appends the element's XML: no declaration, no indentation.
void write_node(const Node& node, std::string& out);

// Whether `child` may stand under `parent` (qualified names).
bool allowed(std::string_view parent, std::string_view child);

// A valid style id: 1 to 64 characters, each a Unicode letter or digit or
// one of "_", ".", "-".
bool id_ok(std::string_view id);

}  // namespace orvel_docx::docx_tablestyle
