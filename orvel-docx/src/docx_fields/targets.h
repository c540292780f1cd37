// What the cross-reference pass of the text reader may point at, gathered
// once the body is read: from the top-level blocks only (not list items,
// table cells or blocks nested in other blocks).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "docx_model/records.h"

namespace orvel_docx::docx_import {

struct Targets {
  std::set<std::string> bookmarks;         // every non-empty `mark` of a block's own runs
  std::set<std::string> untyped_captions;  // style "Caption", no caption kind, an id
  std::set<std::string> typed_captions;    // a caption kind and an id
  std::set<std::string> headings;          // style "Heading…", numbered, an id
};

Targets cross_reference_targets(const std::vector<docx_model::Block>& blocks);

}  // namespace orvel_docx::docx_import
