// The style sheet of one Word document: the document defaults, every
// w:style by its w:styleId, the default paragraph style and the theme's two
// Latin fonts. Built once per import by `read`, then only queried: the
// effective properties of a style with its w:basedOn chain resolved (at most
// 25 styles, which also bounds a cycle), its look, the editor style it
// stands for and the style that carries a name. A style's own properties are
// stored as read; inheritance is resolved at query time. The one mutable
// part is the memo of `run_props`, so a Styles serves one thread (the
// import's) at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "docx_common/attributes.h"
#include "docx_styles/para_props.h"
#include "docx_styles/props.h"

namespace orvel_docx::docx_styles {

// The style sheet's attribute reader is the Word reader's one decoder:
// every reference resolved, so a style id written with a character
// reference matches its w:pStyle.
using docx_import::attr;

struct Style {
  std::string name;  // w:name's w:val; empty when absent
  ParaProps para;    // its own, not merged with its ancestors
  Props run;
  std::optional<std::string> based_on;
};

// The look of a paragraph style with everything inherited. Values nothing
// sets stay unset; the caller supplies its own defaults.
struct Look {
  std::string font;  // theme references resolved; empty when no font is set
  std::optional<float> size_pt;
  std::optional<std::string> color;  // upper-case hexadecimal; unset for automatic
  std::optional<bool> bold, italic;
  std::optional<std::string> align;
  std::optional<float> before_pt, after_pt, first_line_pt;
  std::optional<Line> line;
  bool operator==(const Look&) const = default;
};

inline constexpr std::size_t kMostChain = 25;

class Styles {
 public:
  // From the texts of word/styles.xml and the theme part (each through
  // usual_prefixes), either of which may be missing. Never fails: reading
  // stops at the first XML error and keeps what it gathered.
  static Styles read(std::optional<std::string_view> styles, std::optional<std::string_view> theme);

  // The style and its w:basedOn ancestors, nearest first, at most 25.
  std::vector<const Style*> chain(std::string_view id) const;
  // Document defaults, then the paragraph style's chain (the default
  // paragraph style for an empty id), then the character style's chain,
  // each root first. Memoised per pair; the reference lives as long as the
  // style sheet.
  const Props& run_props(std::string_view para_id, std::string_view char_id) const;
  // The character style's chain alone; nothing set for an empty id.
  Props char_props(std::string_view id) const;
  // Document defaults, then the chain (the default paragraph style for an
  // empty id).
  ParaProps para_props(std::string_view id) const;
  // The same with `layer` (what a table's style gives the paragraphs of its
  // cells) between the defaults and the chain.
  ParaProps para_props(std::string_view id, const ParaProps& layer) const;
  // The kept paragraph entries of the defaults and the chain, the nearest
  // of a name winning, "cnfStyle" left out, through the kept-property
  // cleaner; ";"-joined.
  std::string kept_para(std::string_view id) const;
  // `layer` as for para_props.
  Look look(std::string_view id, const ParaProps& layer = {}) const;
  // Body text's font family and size: the defaults and the default
  // paragraph style; 10 pt when no size is set.
  std::pair<std::string, float> body() const;
  // A Props font with theme references ("@major...", "@minor...")
  // resolved; empty for an empty value.
  std::string font(std::string_view value) const;
  // The editor style a Word paragraph style stands for: by its chain's
  // names and outline levels, else by its id; none for other styles.
  std::optional<std::string> ours(std::string_view id) const;
  // The id of a style with this name (ASCII case ignored), the smallest in
  // byte order; none when no style has it.
  std::optional<std::string> id_named(std::string_view name) const;

  Props run_defaults;
  ParaProps para_defaults;
  std::string minor_font;
  std::string major_font;
  std::optional<std::string> default_paragraph;
  std::unordered_map<std::string, Style> by_id;
  // Font names of the defaults and styles passed over for their length.
  std::size_t long_font_names = 0;

 private:
  // The default paragraph style's id, or empty when there is none.
  std::string_view default_id() const {
    return default_paragraph ? std::string_view(*default_paragraph) : std::string_view();
  }

  mutable std::unordered_map<std::string, Props> run_memo_;
};

// The editor style ("Title", "Subtitle", "Heading1".."Heading6", "Quote",
// "Code", "Caption", "Body") a Word style name or id denotes, after ASCII
// lower-casing and removing white space; none for anything else.
std::optional<std::string> by_name(std::string_view name);

}  // namespace orvel_docx::docx_styles
