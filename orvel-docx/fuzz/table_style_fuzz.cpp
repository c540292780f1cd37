// libFuzzer target for Word's table styles and the kept formatting
// properties. Built and run by tools/fuzz-tablestyle (clang, AddressSanitizer
// and UBSan), and for a few seconds by make test.
//
// The first byte picks the reader; the rest is the input. Beyond "no
// crash": the styles of a part stay within their limits and every kept
// style is well-formed XML that cleans to a style of its own id; the tokens
// read from any properties clean to themselves and always write well-formed
// XML.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "docx_keep/properties.h"
#include "docx_tablestyle/table_styles.h"
#include "orvel_xml/reader.h"

namespace {

// Traps rather than uses assert, so a broken rule stops the run in builds with NDEBUG too, and
// libFuzzer saves the input that caused it.
void require(bool ok) {
  if (!ok) __builtin_trap();
}

// Reads the text through to its end and lets the first error settle the answer. Namespace handling
// is off because fragments such as the w:r wrapper in properties use the w prefix without
// declaring it.
bool well_formed(std::string_view text) {
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(text, options);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::error) return false;
    // Reaching the end is not enough: an element still open there means that the text was cut
    // short.
    if (e.kind == orvel_xml::Kind::eof) return reader.open_elements().empty();
  }
}

// Takes the input as a whole styles part: what styles_in finds is checked, passed through select
// and clean, and each cleaned style is then read again on its own.
void styles(std::string_view part) {
  using namespace orvel_docx::docx_tablestyle;
  const auto read = styles_in(part);
  require(read.size() <= kMaxStyles);
  std::vector<Pair> pairs;
  std::vector<std::string> used;
  for (const auto& s : read) {
    // The size is tested before well_formed, so an oversized style fails here without being
    // parsed.
    require(id_ok(s.id) && s.xml.size() <= kMaxStyleXml && well_formed(s.xml));
    pairs.emplace_back(s.id, s.xml);
    used.push_back(s.id);
  }
  // Every id read is listed as used, so select is asked for all the styles at once.
  const auto cleaned = clean(select(read, used));
  for (const auto& [id, xml] : cleaned) {
    require(well_formed(xml));
    const auto again = styles_in(xml);
    // The count comes first: with no style read back, again[0] would be out of bounds.
    require(again.size() == 1 && again[0].id == id);
  }
}

// Hands the raw bytes to clean as the XML of a style named "T", without styles_in before it, so
// clean meets text that has passed no reader. An empty result is accepted, since the loop then has
// nothing to check.
void pair(std::string_view xml) {
  using namespace orvel_docx::docx_tablestyle;
  const auto cleaned = clean({{"T", std::string(xml)}});
  for (const auto& [id, text] : cleaned) require(id == "T" && well_formed(text));
}

// Runs one input through both directions of the kept properties: elements to tokens, then tokens
// to XML. The context is 0 to 5, as the entry point derives it.
void properties(std::string_view children, int context) {
  using namespace orvel_docx::docx_keep;
  // The children need one root element and both prefixes declared, because this reader runs with
  // its default options.
  const std::string doc =
      "<w:pr xmlns:w=\"w\" xmlns:w14=\"w14\">" + std::string(children) + "</w:pr>";
  orvel_xml::Reader reader(doc);
  std::vector<std::string> tokens;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    // An error ends the loop just as the end does, and the tokens gathered before it still go
    // through the checks below.
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    if (e.is_element() && e.depth > 0) (void)read(e, context, tokens);
  }
  std::string joined;
  for (const auto& t : tokens) joined += (joined.empty() ? "" : ";") + t;
  const std::string cleaned = clean(joined, context);
  // A second clean must change nothing; the first may still drop or rewrite tokens.
  require(clean(cleaned, context) == cleaned);
  static const std::vector<std::string_view> keys = {"dstrike",
                                                     "position",
                                                     "bdr",
                                                     "outline",
                                                     "shadow",
                                                     "emboss",
                                                     "imprint",
                                                     "specVanish",
                                                     "em",
                                                     "effect",
                                                     "oMath",
                                                     "suppressAutoHyphens",
                                                     "framePr",
                                                     "tblCellSpacing",
                                                     "bCs",
                                                     "iCs",
                                                     "webHidden",
                                                     "snapToGrid",
                                                     "kern",
                                                     "w14:ligatures",
                                                     "w14:numForm",
                                                     "w14:numSpacing",
                                                     "w14:stylisticSets",
                                                     "w14:cntxtAlts",
                                                     "kinsoku",
                                                     "wordWrap",
                                                     "overflowPunct",
                                                     "topLinePunct",
                                                     "autoSpaceDE",
                                                     "autoSpaceDN",
                                                     "adjustRightInd",
                                                     "mirrorIndents",
                                                     "textAlignment",
                                                     "cnfStyle",
                                                     "formProt",
                                                     "noEndnote",
                                                     "paperSrc",
                                                     "docGrid"};
  // The input itself as a kept-tokens text, as the editor may send it back.
  for (const std::string_view text : {std::string_view(joined), children}) {
    // The joined tokens go in as they were read, not in their cleaned form, so xml has to cope
    // with both texts by itself.
    const std::string out = xml(text, context, keys);
    // The output may be empty or several elements side by side; the wrapper makes it one document
    // either way.
    require(well_formed("<w:r>" + out + "</w:r>"));
  }
  (void)marker_rpr(children, true, children);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no first byte to pick with, so data[0] must not be read.
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Six of the eight remainders go to properties: a first byte of 13 gives 5, hence context 3.
  const int pick = data[0] % 8;
  if (pick == 0) {
    styles(input);
  } else if (pick == 1) {
    pair(input);
  } else {
    properties(input, pick - 2);
  }
  return 0;
}
