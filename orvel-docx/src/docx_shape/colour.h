// Colours of the drawing previews: DrawingML colour elements with their
// modifiers, hexadecimal text, the theme's scheme colours and VML colour
// values, all turned into one form of four fractions of 1. Pure functions;
// an unreadable colour is simply not a colour.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "docx_shape/tree.h"

namespace orvel_docx::docx_shape {

struct Rgb {
  double r = 0;
  double g = 0;
  double b = 0;
};

struct Colour {
  double r = 0;
  double g = 0;
  double b = 0;
  double alpha = 1;
};

// The look a Word style gives the text of a run, everything it inherits
// included; what it leaves unset stays empty (colour "RRGGBB" upper-cased,
// size in points, 0 for none; font a family name).
struct TextStyle {
  std::string colour;
  double size_pt = 0;
  std::string font;
  std::optional<bool> bold, italic;
};

// The scheme colours of a document's theme, by name without "a:" ("dk1",
// "accent1", "hlink" ...), and what the document's styles give the text of
// its text boxes: by paragraph style id (the default paragraph style under
// "") and by character style id. Not changed once built.
struct Theme {
  std::unordered_map<std::string, Rgb> colours;
  std::unordered_map<std::string, TextStyle> paragraph_styles;
  std::unordered_map<std::string, TextStyle> character_styles;
  // The a:ln entries of the theme's line styles, which a shape's style
  // reference (a:lnRef idx 1, 2, 3) draws its outline with.
  std::vector<Node> line_styles;

  // The look of a run of paragraph style `para` and character style
  // `chr` before its own properties: the paragraph style's (the default
  // one's for an id the document does not define), the character style's
  // over it.
  TextStyle text_style(std::string_view para, std::string_view chr) const;

  // Office's default palette.
  static Theme standard();
  // The first a:clrScheme of a theme part over the default palette, and
  // the lines of its first a:lnStyleLst; the default palette for no text, a
  // text that does not parse or one without a scheme.
  static Theme read(std::optional<std::string_view> text);
};

// Exactly six hexadecimal digits, either case.
bool is_hex6(std::string_view text);

// "#RGB" or "RRGGBB" (white space and leading "#"s trimmed), either case.
std::optional<Rgb> hex(std::string_view text);

// The first of `kids` that is a DrawingML colour element yielding a colour,
// with its modifiers applied (tint, shade and alpha in order, then the
// luminance and saturation modifiers through HSL). `placeholder` stands for
// "phClr" (black when absent).
std::optional<Colour> colour_in(const std::vector<Kid>& kids, const Theme& theme,
                                std::optional<Colour> placeholder = std::nullopt);

// A VML colour: "#hex", white/window, black/windowtext, or a named colour,
// the first token only; an empty or blank text is black.
std::optional<Colour> vml_colour(std::string_view text);

}  // namespace orvel_docx::docx_shape
