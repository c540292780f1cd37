// Formatting properties the interchange model has no field for (double
// strike-through, character borders, text frames, OpenType features, table
// conditional-formatting flags, the document grid and the like), kept as
// short text tokens so that the Word writer can write them back.
//
// One property is one token: "key" (an on/off property switched on),
// "key=0" (switched off), "key=value", or "key=name:value,name:value" for a
// property of several attributes. The model stores a container's tokens
// joined by ";". Every operation is a pure function of its arguments and
// the fixed property table: a property that breaks the table's rules is
// simply not kept or not written, and nothing is reported.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_xml/event.h"

namespace orvel_docx::docx_keep {

// Property contexts: the kind of container a token belongs to.
inline constexpr int kRunGroup = 0;        // w:rPr, a numbering level's run properties too
inline constexpr int kParagraphGroup = 1;  // w:pPr, a style's paragraph properties too
inline constexpr int kCellGroup = 2;       // w:tcPr
inline constexpr int kSectionGroup = 3;    // w:sectPr
inline constexpr int kRowGroup = 4;        // w:trPr
inline constexpr int kTableGroup = 5;      // w:tblPr

// How the value of a property, or of one of its attributes, is checked.
enum class Kind {
  on_off,          // a property: no value (on) or "0"; an attribute: "0" or "1"
  unsigned_max,    // ASCII digits, no sign, at most `bound`
  signed_bound,    // optional "-", ASCII digits, |value| at most `bound`, within 32 bits
  one_of,          // exactly one of `words`
  bits,            // exactly `bound` characters, each "0" or "1" (attributes only)
  colour,          // "auto" or six hexadecimal digits (attributes only)
  attribute_list,  // "name:value" pieces joined by ",", each attribute at most once
  stylistic_sets,  // "id:state" pieces joined by ","
};

struct Attr {
  std::string_view name;  // written with the prefix "w:"
  Kind kind;
  long long bound = 0;
  std::span<const std::string_view> words;
};

struct Entry {
  std::string_view key;      // the token's name
  std::string_view element;  // the qualified element name, prefix included
  Kind kind;
  long long bound = 0;
  std::span<const std::string_view> words;
  std::span<const Attr> attrs;  // attribute_list only, in their stored order
  unsigned contexts = 0;        // bit n set: allowed in context n
};

// The entry whose key is `key`, or null.
const Entry* entry_of(std::string_view key);
// True when `entry` may stand in `context`; in the row context an entry of
// the cell context may stand too.
bool allowed(const Entry& entry, int context);

enum class Switch { on, off, invalid };
// Word's on/off values: absent, "1", "on", "true" are on; "0", "off",
// "false" are off; anything else (other case included) is invalid.
Switch switch_of(std::optional<std::string_view> value);

// Whether `value` is a valid token value for `entry` (for an on/off
// property, only "0": its "on" has no value).
bool value_ok(const Entry& entry, std::string_view value);
// Whether a property's value holds what it must: a bdr needs a val piece.
bool complete(std::string_view key, std::string_view value);

// Records the property of `tag` (a start or empty tag met inside a
// container of `context`) in `tokens` and returns true when the element is
// one of the table's allowed in the context, or a w14:styleSet in the run
// context; false, leaving `tokens` alone, for any other element. True does
// not promise a token: a refused value is consumed and dropped, and an
// earlier token of the same key stays.
bool read(const orvel_xml::Event& tag, int context, std::vector<std::string>& tokens);

// Removes every token named `key` and appends `token`: a property read
// again replaces its earlier token and moves to the end.
void set(std::vector<std::string>& tokens, std::string_view key, std::string token);

// The ";"-joined `text` reduced to its tokens valid in `context`: only the
// first 64 pieces are looked at, the first token of a name wins, the kept
// tokens stay as written and in order.
std::string clean(std::string_view text, int context);

// The XML of the tokens of `text` (cleaned for `context`) named in `keys`,
// in the order of `keys`; empty text gives empty output. Each w14 element
// declares its own namespace, so the output is well-formed wherever the
// writer puts it inside a container whose "w" prefix is bound.
std::string xml(std::string_view text, int context, std::span<const std::string_view> keys);
std::string xml(std::string_view text, int context, std::initializer_list<std::string_view> keys);

// The w:rPr of a list marker from the kept tokens of its run properties,
// its hidden flag and its font (written only when it is 1 to 40 bytes of
// ASCII letters, digits, space, "-", "." and "_", without white space at
// either end); empty when there is nothing to say.
std::string marker_rpr(std::string_view text, bool hidden, std::string_view font);

// The tokens of `text` that `marker_rpr` writes, in their order: two list
// levels whose kept texts give the same tokens have the same marker.
std::string marker_kept(std::string_view text);

// The namespace Office Open XML gives the w14 prefix.
inline constexpr std::string_view kW14Namespace =
    "http://schemas.microsoft.com/office/word/2010/wordml";

}  // namespace orvel_docx::docx_keep
