/*
 * Checks a bookmark name with explicit ASCII ranges, so no locale matters and every byte of a
 * multi-byte UTF-8 character is refused.
 */
#include "docx_common/marks.h"

#include <algorithm>

namespace orvel_docx::docx_export {

bool mark_name_ok(std::string_view name) {
  if (name.empty() || name.size() > 40 || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace orvel_docx::docx_export
