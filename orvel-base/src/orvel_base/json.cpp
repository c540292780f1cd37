/*
 * Measures bracket depth in JSON text with a flat scan, using no recursion however deep the text
 * goes, and words the refusal for text nested too deep.
 */
#include "orvel_base/json.h"

namespace orvel_base {

// Brackets inside strings do not count: [{"a":"]"}] gives 2. The text is not validated, so "[}"
// passes as a matched pair.
std::size_t json_nesting(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character never ends the string
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) deepest = depth;
        break;
      case ']':
      case '}':
        // A stray closing bracket must not wrap the unsigned depth round to a huge number.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

std::string nested_too_deep(std::string_view what, std::size_t limit) {
  return std::string(what) + " is nested more than " + std::to_string(limit) + " levels deep";
}

}  // namespace orvel_base
