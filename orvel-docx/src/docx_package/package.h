// A Word package opened for reading: the ZIP archive behind the end-record
// check, the entry-name check and the package check under the import
// limits, so that every part read later is bounded and named safely.
#pragma once

#include <zip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_base/result.h"
#include "zip_handle.hpp"

namespace orvel_docx::docx_import {

class Package {
 public:
  // Opens the regular file at `path`. A refusal is one of the reader's own
  // texts: "cannot open {path}: {why}" when the file cannot be opened for
  // reading; "not a .docx: {zip fault}" when it is no ZIP archive, or, when
  // it begins as a compound file, "not a .docx: this is an older Word file
  // or one protected with a password, and RuvivUdod cannot open those ({zip
  // fault})"; "{name} was not opened: {sentence}" with the file's name (its
  // last path component) when the package check refuses the package.
  static orvel_base::Result<Package> open_file(const std::string& path);
  // The same for bytes in memory, which the package keeps; `name` stands
  // for the file in the package check's refusal.
  static orvel_base::Result<Package> open_bytes(std::string bytes, std::string_view name);

  Package(Package&&) noexcept = default;
  Package& operator=(Package&&) noexcept = default;

  zip_t* archive() const { return archive_.get(); }
  // The part names in archive order, as the archive lists them.
  const std::vector<std::string>& names() const { return names_; }
  bool has(std::string_view name) const;
  // The unpacked size the archive's directory declares, or nothing when
  // the package has no such entry or it cannot be looked at.
  std::optional<std::uint64_t> declared_size(std::string_view name) const;

 private:
  Package() = default;
  static orvel_base::Result<Package> checked(Package package, std::string_view name);

  std::unique_ptr<const std::string> bytes_;  // what a package in memory reads from
  orvel_container::ZipArchive archive_;
  std::vector<std::string> names_;
};

// "{name} was not opened: {sentence}": the form of a refusal of the package
// or of its main part under the import limits.
std::string not_opened(std::string_view name, std::string_view sentence);

// The name a file goes by in messages: the last component of its path,
// with any byte that is not UTF-8 replaced.
std::string file_name_of(std::string_view path);

}  // namespace orvel_docx::docx_import
