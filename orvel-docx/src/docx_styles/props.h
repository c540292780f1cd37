// Run properties of Word styles and runs: one w:rPr read child by child into
// a set whose every property may be unset, so that the document defaults,
// each style of a w:basedOn chain and a run's direct formatting can be laid
// over one another. Element and attribute names are matched with their
// usual "w:" prefix (the part was read through usual_prefixes).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "orvel_xml/event.h"

namespace orvel_docx::docx_styles {

struct Props {
  std::vector<std::string> kept;          // properties without a model field, "name=value"
  std::optional<std::string> vert_align;  // w:vertAlign as written ("superscript", ...)
  std::optional<std::string> color;       // six characters upper-cased, or "AUTO"
  std::optional<std::string> highlight;   // six characters upper-cased; empty for "none"
  std::optional<std::string> font;        // a family name, or "@" and a theme font name
  // w:rFonts' families of complex-script and East Asian text (w:cs,
  // w:eastAsia; their theme forms are not read) and its w:hint, each only
  // when the model's checks accept it.
  std::optional<std::string> font_cs;
  std::optional<std::string> font_east_asia;
  std::optional<std::string> font_hint;
  // w:lang's three languages (w:val, w:eastAsia, w:bidi), each a tag the
  // model's check accepts; each attribute stands alone.
  std::optional<std::string> lang;
  std::optional<std::string> lang_east_asia;
  std::optional<std::string> lang_bidi;
  std::optional<float> size_pt;     // points (w:sz is in half-points)
  std::optional<float> size_cs_pt;  // complex-script text's size in points (w:szCs)
  std::optional<bool> bold, italic, underline, strike, no_proof, hidden, rtl, caps, small_caps;

  // Reads one child of a w:rPr (its start or empty tag) into the set: true
  // when it is one of the modelled properties (also when its value was not
  // usable) or the kept-property reader kept it; false when ignored.
  bool read(const orvel_xml::Event& element);

  // This set laid over `lower`: each property this set has wins, else the
  // lower one's; the kept entries are this set's alone.
  Props over(const Props& lower) const;

  bool operator==(const Props&) const = default;
};

// How many family names of a w:rFonts (w:ascii, w:hAnsi, w:cs, w:eastAsia)
// are longer than 100 bytes, which Props::read passes over; 0 for any other
// element. Readers count them so that opening the file can say so.
std::size_t long_font_names(const orvel_xml::Event& element);

// The six-character code of a highlight colour name; FFFF00 for a name the
// table does not hold.
std::string highlight_hex(std::string_view name);

// Word's on/off value: no value is on; "0", "off" and "false" are off;
// anything else is on.
bool on_off(const std::optional<std::string>& value);

}  // namespace orvel_docx::docx_styles
