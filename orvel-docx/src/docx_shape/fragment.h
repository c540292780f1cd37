// What keeping a piece of a Word part as a fragment of its own needs: the
// prefixes it uses and declares, the relationships it references and the
// picture names and types a kept fragment may carry. Shared by the drawing
// and embedded-object keepers.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "docx_shape/tree.h"

namespace orvel_docx::docx_shape {

// The prefix of a qualified name, empty for none.
std::string_view prefix_of(std::string_view name);
// Whether a prefix needs a declaration (not empty, "xml" or "xmlns").
bool counts(std::string_view prefix);
// Every prefix the tree uses, in order of first use: of element and
// attribute names, and the tokens of mc:Ignorable and Requires.
std::vector<std::string> used_prefixes(const Node& root);
// The prefixes the root element itself declares.
std::set<std::string, std::less<>> root_declared(const Node& root);
// Declares on the root every used prefix it lacks, from the part's root or
// from a declaration inside the fragment; false for a prefix found in
// neither.
bool declare_prefixes(Node& root, const std::map<std::string, std::string, std::less<>>& part);
// The relationship ids the tree references, each once, in order of first use.
std::vector<std::string> referenced_ids(const Node& root, std::string_view prefix);
// A picture file name the package writer can take: at most 120 letters,
// digits, ".", "_" and "-", never beginning with ".".
bool picture_name_ok(std::string_view name);
// A picture content type a kept fragment may carry.
bool picture_type_ok(std::string_view type);
// The last step of a part name.
std::string file_name_of(std::string_view part);

}  // namespace orvel_docx::docx_shape
