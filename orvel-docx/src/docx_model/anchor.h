// The anchor of a floating object (a picture, drawing shape, text box or chart
// that text flows round, or that lies behind or in front of the text): how the
// text wraps and where the object stands. A block holds one in its optional
// `wrap`; a block without it stands in line with the text. Distances and
// offsets are CSS pixels (96 to the inch; 9525 EMU to the pixel).
#pragma once

#include <array>
#include <string>

#include "orvel_base/record.h"

namespace orvel_docx::docx_anchor {

// One place of an anchor, across (`h`) or down (`v`).
struct Pos {
  std::string from;   // what the place is measured from, as Word names it ("page", "margin", ...)
  std::string align;  // an aligned place ("left", "center", ...); when set, `offset` is unused
  double offset = 0;  // the distance from `from`
};

struct Wrap {
  std::string mode;              // "square", "tight", "through", "top-bottom", "behind", "front"
  std::string side;              // "both", "left", "right", "largest"; empty for none
  std::array<double, 4> dist{};  // top, bottom, left, right
  Pos h;
  Pos v;
  std::string extra;  // a JSON object as text, kept for the Word save ("poly": the wrap polygon)
};

}  // namespace orvel_docx::docx_anchor

namespace orvel_base::record {

template <>
struct Declaration<orvel_docx::docx_anchor::Pos> {
  using P = orvel_docx::docx_anchor::Pos;
  static constexpr std::string_view name = "Pos";
  static constexpr auto fields = std::tuple{
      field("from", &P::from, Written::Always),
      field("align", &P::align, Written::NotEmpty),
      field("offset", &P::offset, Written::Always),
  };
};

template <>
struct Declaration<orvel_docx::docx_anchor::Wrap> {
  using W = orvel_docx::docx_anchor::Wrap;
  static constexpr std::string_view name = "Wrap";
  static constexpr auto fields = std::tuple{
      required("mode", &W::mode),
      field("side", &W::side, Written::NotEmpty),
      field("dist", &W::dist, Written::Always),
      field("h", &W::h, Written::Always),
      field("v", &W::v, Written::Always),
      field("extra", &W::extra, Written::NotEmpty),
  };
};

}  // namespace orvel_base::record

namespace orvel_docx::docx_anchor {

// Compares the declared keys (see orvel_base::record::equal).
template <class R>
requires orvel_base::record::Declared<R>
bool operator==(const R& a, const R& b) { return orvel_base::record::equal(a, b); }

}  // namespace orvel_docx::docx_anchor
