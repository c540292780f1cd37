// The citation commands: the page's only way into the citation library and
// the renderer. Each opens the default library afresh and folds its logs where
// it needs the works, so every answer reflects the logs as they are now; no
// library, fold or cache outlives a command. Replies are compact JSON texts
// with their keys in the order the page reads them; failures are one text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orvel_base/result.h"
#include "orvel_cite/csl.h"

namespace ruvivudod::cite {

using orvel_base::Result;

// {path, id, works}: the default library and its number of live works.
Result<std::string> library_info();
// [Work]: the live works as list rows, by author, year and title.
Result<std::string> list();
// [{id, name}]: the offered styles in order.
std::string styles();
// DocumentCitations for the page's citation groups in `style`, with the works
// the document part carries where the library lacks them.
Result<std::string> render(const orvel_cite::Json& groups, const std::string& style,
                           const std::optional<std::string>& document);
// The citations part for `ids` as text with a line feed, or null ("null"),
// or `existing` as given when no work can be written.
Result<std::string> embed(const std::vector<std::string>& ids,
                          const std::optional<std::string>& existing, std::uint64_t now);
// {entries}: the plain bibliography of library works by their own ids.
Result<std::string> bibliography(const std::vector<std::string>& ids, const std::string& style);
// {added, problems}: a BibTeX file imported; `path` is none when the page's
// file id was not issued in this window.
Result<std::string> import_bibtex(const std::optional<std::filesystem::path>& path,
                                  std::uint64_t now, const std::optional<std::string>& saver);
// [CarriedWork]: the works a part carries and how the library holds each.
Result<std::string> document_works(const std::string& part);
// {added, restored, refused}: the chosen carried works added to the library.
Result<std::string> add_from_document(const std::string& part, const std::vector<std::string>& ids,
                                      std::uint64_t now, const std::optional<std::string>& saver);

}  // namespace ruvivudod::cite
