// Whether an embedded object may be kept with a Word document: macros, a
// macro sheet or ActiveX controls, an OLE Package object (which can carry
// any file, programs included), or an object that cannot be checked. Nothing
// here writes files or makes text for people: the caller decides and says.
// Plain functions over the caller's bytes; several threads may call at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel_base/result.h"
#include "orvel_embed/cfb.h"

namespace orvel_embed {

enum class EmbedFinding {
  ActiveContent,  // macros, a macro sheet or ActiveX controls
  Packager,       // an OLE Package object
  Unreadable,     // the object could not be checked
};

// The content type Word gives its OLE objects.
inline constexpr std::string_view kOleObjectType =
    "application/vnd.openxmlformats-officedocument.oleObject";

struct Limits {
  // Most entries a ZIP-based embedding may list (exactly this many are
  // checked).
  std::size_t max_entries = 2000;
};

// Largest compound file read out of a ZIP embedding's embeddings/ folder,
// and the most such files may inflate to together: hostile archives stay
// bounded in time.
inline constexpr std::uint64_t kInnerObjectLimit = 16u << 20;
inline constexpr std::uint64_t kInnerTotalLimit = 64u << 20;

// What the embedding holds, or nothing found. In order: a content type that
// says "macroEnabled" (any case) is active content whatever the bytes; a
// compound file is checked for the Package class, macro storages, workbook
// records of macro sheets and encryption, and OLE 1.0 packaged files; a ZIP
// package is checked by its entry names (VBA projects, ActiveX, macro
// sheets), located but not inflated, and then each compound file in an
// embeddings/ folder is checked as a compound file, one level deep. Bytes
// that are neither are unreadable for the OLE object type and pass for any
// other.
std::optional<EmbedFinding> check(std::string_view content_type, std::string_view bytes,
                                  const Limits& limits);

// The compound-file checks alone, for bytes already known to carry the
// signature.
std::optional<EmbedFinding> check_compound(std::string_view bytes);

// Why a file that is a compound file and not a ZIP package cannot be opened
// as a Word document, as one sentence: an encrypted package
// ("EncryptedPackage" stream) or an older Word document ("WordDocument"
// stream), as the failure. Succeeds for anything else, which the caller then
// refuses as it refuses any file that is not a ZIP package.
orvel_base::Status compound_refusal(std::string_view bytes);

inline constexpr std::string_view kEncryptedSentence =
    "The file is encrypted with a password, and Ruze cannot open encrypted Word documents.";
inline constexpr std::string_view kOlderWordSentence =
    "The file is an older Word document (.doc), which Ruze cannot open.";

}  // namespace orvel_embed
