// The anchor of a floating picture, shape, chart or text box read from the
// events of its wp:anchor element: the wrap mode and side, the distances to
// the text, the two positions, and in `extra` a compact JSON object (keys in
// byte order) of what the writer needs to give the anchor back to Word
// (allowOverlap, effect, layoutInCell, locked, poly, polyEdited,
// relativeHeight, simplePos, simplePosXY), each only when the file had it.
// Lengths are CSS pixels (EMU ÷ 9525). Nothing fails: a missing or
// malformed value gives 0, an empty text or no key.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx_model/anchor.h"
#include "orvel_xml/event.h"

namespace orvel_docx::docx_anchor {

// An element's attributes, (qualified name, value with references
// resolved), in document order.
using Attributes = std::vector<std::pair<std::string, std::string>>;

// A streaming state machine fed the events of a body alongside whatever
// else the caller does with them. A wp:anchor start tag (re)starts it; until
// then, and after the anchor's end, every other event is ignored. Anchors
// are not nested: a second wp:anchor restarts the reader.
class AnchorReader {
 public:
  // Every start and empty-element tag while active, and wp:anchor itself.
  void element(std::string_view qname, const Attributes& attributes);
  // The same for a tag as the reader gives it (names with their usual
  // prefixes), its values decoded as the Word reader decodes attributes.
  void element(const orvel_xml::Event& tag);
  // Character data while active: the first text after wp:align or
  // wp:posOffset fills that value.
  void text(std::string_view text);
  // Every end tag, and right after `element` for an empty-element tag. The
  // finished record at the end of wp:anchor, nothing otherwise.
  std::optional<Wrap> end(std::string_view qname);
  // The record as far as it has been read, the state unchanged; nothing
  // when the reader is not active.
  std::optional<Wrap> snapshot() const;

  bool active() const { return active_; }

 private:
  enum class Target { none, align, offset };
  enum class Axis { none, horizontal, vertical };

  Wrap finished(const std::vector<std::pair<std::int64_t, std::int64_t>>& points,
                nlohmann::json kept, bool mode_set) const;

  Wrap wrap_;
  std::vector<std::pair<std::int64_t, std::int64_t>> points_;
  nlohmann::json kept_ = nlohmann::json::object();
  Target target_ = Target::none;
  Axis axis_ = Axis::none;
  bool active_ = false;
  bool behind_ = false;
  bool mode_set_ = false;
};

}  // namespace orvel_docx::docx_anchor
