// Sensitivity-label metadata (docMetadata/LabelInfo.xml and its package
// relationship) is kept for the round trip only when these checks pass.
// Their refusals are lower-case fragments beginning "label metadata" or
// naming the relationship, without a full stop, for the keeper's note.
#pragma once

#include <string_view>

#include "docx_model/records.h"
#include "orvel_base/result.h"

namespace orvel_docx::docx_metadata {

// Success when the label part's raw bytes are a small, plain, self-contained
// labelList document; otherwise the reason.
//
// Stand-in until the label checks are built: every part is refused with
// "label metadata cannot be checked in this build".
orvel_base::Status label_info_check(std::string_view bytes);

// The package's one sensitivity-label relationship in the text of
// _rels/.rels, as a KeptRel from "package"; otherwise the reason.
//
// Stand-in: refused as label_info_check is.
orvel_base::Result<docx_model::KeptRel> label_relationship(std::string_view rels);

}  // namespace orvel_docx::docx_metadata
