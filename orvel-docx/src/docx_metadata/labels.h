// Sensitivity-label metadata kept byte for byte for the round trip, only when
// it passes three checks: the label part ("docMetadata/LabelInfo.xml") is a
// small, plain, self-contained XML document of the expected shape; the
// package relationships hold exactly one ordinary label relationship; and a
// kept relationship names the label part. Namespaces are resolved by URI,
// so prefixes do not matter. Each check stops at its first failure and
// returns its message: a lower-case sentence fragment without a final
// period, for callers to embed. Pure functions; nothing is changed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "docx_common/uris.h"
#include "docx_model/records.h"
#include "orvel_base/result.h"

namespace orvel_docx::docx_metadata {

inline constexpr std::string_view kLabelNamespace =
    "http://schemas.microsoft.com/office/2020/mipLabelMetadata";
inline constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kLabelRelationshipType = docx_common::kLabelRel;
inline constexpr std::string_view kLabelPart = "docMetadata/LabelInfo.xml";

inline constexpr std::size_t kMaxLabelPart = 262144;       // bytes, "256 KB"
inline constexpr std::size_t kMaxRelationships = 1048576;  // bytes
inline constexpr std::size_t kMaxLabelElements = 20000;    // start and empty elements
inline constexpr std::size_t kMaxLabelDepth = 64;          // open elements

// Success when the raw bytes of the label part (UTF-8, or UTF-16 after its
// byte-order mark) are accepted; otherwise the first failure's message.
orvel_base::Status label_info_check(std::string_view bytes);

// The one label relationship of the package relationships text, as a kept
// relationship from "package", or the first failure's message.
orvel_base::Result<docx_model::KeptRel> label_relationship(std::string_view rels);

// True when `from` is "package", `type` the label type, `target` the label
// part with at most one leading "/", and `id` 1 to 128 bytes of ASCII
// letters, digits, "-", "." and "_" beginning with a letter or "_".
bool label_relationship_ok(const docx_model::KeptRel& rel);

}  // namespace orvel_docx::docx_metadata
