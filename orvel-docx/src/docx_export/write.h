// The Word writer: an interchange document becomes a Word package, which is
// checked in memory before a single byte reaches the disk, so a refused or
// failed save leaves the target file exactly as it was.
//
// The model is untrusted (a forged native document sets any key): every
// value is checked against what Word accepts before it is written, and
// anything kept from an opened Word file is checked again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "docx_model/records.h"
#include "orvel_base/result.h"

namespace orvel_docx::docx_export {

// What a Word file can hold and still be opened again by the reader.
inline constexpr std::uint64_t kMostPackage = std::uint64_t{2} << 30;  // 2 GiB, parts together
inline constexpr std::uint64_t kMostPart = std::uint64_t{512} << 20;   // 512 MiB
inline constexpr std::size_t kMostParts = 20'000;

struct Package {
  std::string bytes;               // the whole archive, checked
  std::vector<std::string> notes;  // what was left out, one sentence each
};

// Builds and checks the package for `document` in memory, `now` being the
// save time ("%Y-%m-%dT%H:%M:%SZ", UTC) written as the modification time.
// `file_name` names the file in the limit refusal. Fails with one text:
// the ZIP writer's, a limit's, or the check's refusal wrapped as "the Word
// file was not written, and the original is untouched: {}".
orvel_base::Result<Package> build(const docx_model::Document& document, std::string_view now,
                                  std::string_view file_name = "The document");

// Builds the package and replaces `path` with it atomically (keeping the
// file's permission bits). On failure nothing was renamed, no temporary
// file remains, and the error text is the writer's or the file system's.
// Success gives the notes of what was left out.
orvel_base::Result<std::vector<std::string>> write(const docx_model::Document& document,
                                                   const std::filesystem::path& path,
                                                   std::string_view now);

// Proves that a Word reader can open the archive: sound ZIP end records,
// "[Content_Types].xml", "_rels/.rels" and "word/document.xml" present,
// every ".xml" and ".rels" entry well-formed, the label metadata accepted,
// no relationship id twice in one relationships part, and every r:id and
// r:embed of the document part among its relationships. Success, or one
// text naming the first fault.
orvel_base::Status check_package(std::string_view archive);

}  // namespace orvel_docx::docx_export
