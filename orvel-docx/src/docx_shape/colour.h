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

// The scheme colours of a document's theme, by name without "a:" ("dk1",
// "accent1", "hlink" ...). Not changed once built.
struct Theme {
  std::unordered_map<std::string, Rgb> colours;

  // Office's default palette.
  static Theme standard();
  // The first a:clrScheme of a theme part over the default palette; the
  // default palette for no text, a text that does not parse or one without
  // a scheme.
  static Theme read(std::optional<std::string_view> text);
};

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
