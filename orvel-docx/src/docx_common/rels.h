// Relationships, content types and part targets of a Word package. The texts
// are parts as read_part gives them; relationship and content-type elements
// are matched by their plain qualified names ("Relationship", "Default",
// "Override"), so a prefixed r:Relationship is not one. None of these fail:
// reading stops at the first XML error, and what came before it counts.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "docx_model/records.h"

namespace orvel_docx::docx_import {

// Id to Target, as written; a repeated Id keeps its later target.
using RelationshipMap = std::map<std::string, std::string, std::less<>>;
RelationshipMap relationships(std::string_view rels);

// Every relationship with both Id and Target, in document order, repeated
// ids included; `type` is empty when absent, `external` is a TargetMode of
// "External" in any ASCII case.
std::vector<docx_model::ShapeRel> relationship_list(std::string_view rels);

struct ContentTypes {
  std::map<std::string, std::string, std::less<>> defaults;   // extension, ASCII lower case
  std::map<std::string, std::string, std::less<>> overrides;  // part name without leading "/"

  // The override for the exact name, else the default for its extension
  // (after the last "."; the whole name without one), else empty.
  std::string of(std::string_view part_name) const;
};
ContentTypes content_types_of(std::string_view content_types);

// The part a target points to from `folder`: an absolute target starts from
// the root, a relative one from the folder's pieces as they are; empty
// pieces and "." are dropped, ".." drops the last piece when there is one.
// Not trimmed, not percent-decoded; external targets are the caller's.
std::string resolve_target(std::string_view folder, std::string_view target);

// The part a target of a part in word/ points to: trimmed; an absolute
// target is the rest after its one leading "/", unresolved; a relative one
// is resolved from "word" as resolve_target does.
std::string part_of(std::string_view target);

// The picture media type to use for a part, by its extension; "image/png"
// for any extension not in the table.
std::string_view mime_of(std::string_view part_name);

}  // namespace orvel_docx::docx_import
