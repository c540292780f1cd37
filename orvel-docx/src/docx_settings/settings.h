// The settings part ("word/settings.xml") kept for the way back to Word: a
// checked subset of the root's declarations and children (zoom, proofing
// state, compatibility options, revision ids, note properties...) is kept
// on import and the part is assembled again on export. The form lock and
// different odd and even headers have model fields of their own; the kept
// record holds an empty marker item for each, where the writer puts their
// current values back.
//
// Everything kept passes the same checks twice: when read, and when
// written after the record has travelled through the page as JSON. Keeping
// is all or nothing for the whole part; a single child that fails on import
// is left out. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx_common/uris.h"
#include "docx_model/records.h"
#include "orvel_base/result.h"

namespace orvel_docx::docx_settings {

inline constexpr std::size_t kMaxItems = 300;         // markers included
inline constexpr std::size_t kMaxItemBytes = 262144;  // of item xml, in total

inline constexpr std::string_view kMainUri = docx_common::kWordNs;
inline constexpr std::string_view kMathUri =
    "http://schemas.openxmlformats.org/officeDocument/2006/math";
inline constexpr std::string_view kW14Uri = "http://schemas.microsoft.com/office/word/2010/wordml";
inline constexpr std::string_view kW15Uri = "http://schemas.microsoft.com/office/word/2012/wordml";
inline constexpr std::string_view kCompatibilityUri =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

// The root's namespace declarations, (prefix, URI) in order.
struct Namespaces {
  std::vector<std::pair<std::string, std::string>> declared;

  // True for a name without a prefix, and for one whose prefix (before the
  // first colon) is declared with the main, math, w14 or w15 URI; false for
  // the prefix "xmlns" and an undeclared one.
  bool allowed(std::string_view qname) const;
  // The URI of a declared prefix (the first declaration), or none.
  std::optional<std::string_view> uri(std::string_view prefix) const;
};

// Not empty, begins with an ASCII letter, and holds only ASCII letters,
// digits, "-", "." and "_".
bool ident_ok(std::string_view text);

// The position of "w:" + a name in the schema's order of the settings
// children (0 for writeProtection ... 97 for listSeparator); none for any
// other name.
std::optional<std::size_t> rank(std::string_view qname);

// Places `xml` in `list` before the first entry of a greater rank; without
// one, just after the last entry that has a rank; without any, at the end.
void insert(std::vector<std::pair<std::optional<std::size_t>, std::string>>& list, std::size_t rank,
            std::string xml);

// One child of the root checked: every element in allowed namespaces with
// well-formed, undeclaring attributes, no comment, CDATA or other markup,
// one top-level element of the kept kinds. Gives its name and the xml to
// keep (the input, except that note properties keep only their pos,
// numFmt, numStart and numRestart); nothing when it fails.
std::optional<std::pair<std::string, std::string>> inspect(std::string_view xml,
                                                           const Namespaces& namespaces);

// The kept record of a settings part (already through usual_prefixes), or
// nothing when the part is not kept at all.
std::optional<docx_model::KeptSettings> read(std::string_view text);

// A settings part built from the kept record: the form-lock element text
// (or none) and the odd-and-even-headers flag put back at their markers or
// at their place in the schema's order. Fails with the reason, for the
// writer's note, when anything kept breaks a rule: kept settings are never
// dropped silently.
orvel_base::Result<std::string> assemble(const docx_model::KeptSettings& kept,
                                         const std::optional<std::string>& form_lock,
                                         bool odd_and_even);

}  // namespace orvel_docx::docx_settings
