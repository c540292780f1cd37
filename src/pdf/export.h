// A PDF export as the command runs it: print the HTML (one text, or runs of
// pages on their own paper, joined), stamp the file's properties and put the
// finished file at the target in one atomic replacement.
#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "orvel_base/result.h"

namespace ruvivudod::pdf {

// The file's properties as the page sends them; each trimmed, empty when not
// given.
struct DocMeta {
  std::string title;
  std::string author;
  std::string created;  // UTC, "%Y-%m-%dT%H:%M:%SZ"
};

// Reads `meta`: an object whose keys title, author, created are texts when
// present (others ignored), or an array of up to three texts in that order.
// A fault is the JSON reader's phrase ("invalid type: ..., expected struct
// PdfDocMeta").
orvel_base::Result<DocMeta> doc_meta_from_json(const nlohmann::json& value);

// What the stamp records besides the document's own properties.
struct Stamp {
  std::string producer;                 // the save identity's producer
  std::optional<std::string> saved_by;  // the save identity's author
  std::string now;                      // UTC, "%Y-%m-%dT%H:%M:%SZ"
};

struct ExportRequest {
  std::filesystem::path target;
  std::string html;               // printed when there are fewer than two runs
  std::vector<std::string> runs;  // one standalone HTML document per run of pages
  DocMeta meta;
  // For tests: the time each browser run may take; else scaled to the HTML.
  std::optional<std::chrono::seconds> limit;
};

// Properties are stamped only on a PDF up to this size; a larger one is
// written as printed.
inline constexpr std::uintmax_t kStampLimit = 200ull * 1024 * 1024;

// Makes the PDF and replaces the target with it; nothing beside the target is
// written or followed, and the target is untouched on failure. Failures: the
// browser's problem (browser.h), the printing failures (print.h), the joining
// failures (join.h), "cannot write {target}: {cause}". Stamping never fails
// the export: it writes one line beginning "export_pdf: " to standard error
// and the PDF goes out as printed.
orvel_base::Status export_pdf(const ExportRequest& request, const Stamp& stamp);

}  // namespace ruvivudod::pdf
