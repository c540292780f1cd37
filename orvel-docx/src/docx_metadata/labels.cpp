#include "docx_metadata/labels.h"

namespace orvel_docx::docx_metadata {

namespace {
constexpr std::string_view kUnchecked = "label metadata cannot be checked in this build";
}

orvel_base::Status label_info_check(std::string_view) {
  return orvel_base::fail(std::string(kUnchecked));
}

orvel_base::Result<docx_model::KeptRel> label_relationship(std::string_view) {
  return orvel_base::fail(std::string(kUnchecked));
}

}  // namespace orvel_docx::docx_metadata
