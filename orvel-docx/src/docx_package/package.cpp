#include "docx_package/package.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "archive.hpp"
#include "docx_package/limits.h"
#include "orvel_base/utf8.h"
#include "orvel_embed/check.h"
#include "zip_end.hpp"
#include "zip_read.hpp"

namespace orvel_docx::docx_import {

namespace {

// The archive's own fault as the package check's not-a-zip sentence; the
// end-record check's prefix would say "not a readable zip" twice.
std::string not_zip_sentence(std::string_view text) {
  if (text.starts_with(orvel_container::zip_end::kRefusalPrefix))
    text.remove_prefix(orvel_container::zip_end::kRefusalPrefix.size());
  return orvel_base::Refusal::not_zip(std::string(text)).sentence();
}

// Why bytes that are no ZIP archive were refused: an encrypted package or an
// older Word document for what it is, anything else as not a ZIP package.
std::string refusal_of(std::string_view bytes, std::string_view zip_text) {
  if (auto sentence = orvel_embed::compound_refusal(bytes); !sentence) return sentence.error();
  return not_zip_sentence(zip_text);
}

// The bytes of a regular file that begins as a compound file, read whole up
// to the media limit; empty for any other file.
std::string compound_file(const std::string& path, std::uint64_t size) {
  std::ifstream in(path, std::ios::binary);
  char head[8] = {};
  if (size > import_limits().media_limit || !in.read(head, sizeof head) ||
      std::string_view(head, sizeof head) != orvel_embed::cfb::kSignature) {
    return {};
  }
  in.seekg(0);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string file_name_of(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos && slash + 1 < path.size()) path.remove_prefix(slash + 1);
  return orvel_base::utf8::lossy(path);
}

std::string not_opened(std::string_view name, std::string_view sentence) {
  return std::string(name) + " was not opened: " + std::string(sentence);
}

orvel_base::Result<Package> Package::open_file(const std::string& path) {
  const std::string name = file_name_of(path);
  // A FIFO or a device would block the open or never end; only a regular
  // file (after links) is a package.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return orvel_base::fail(
        not_opened(name, "The file cannot be read (" + std::string(std::strerror(errno)) + ")."));
  if (!S_ISREG(st.st_mode)) return orvel_base::fail(not_opened(name, "It is not a regular file."));
  auto opened = orvel_container::open_archive_file(path);
  if (!opened) {
    if (opened.error().cannot_open)
      return orvel_base::fail(
          not_opened(name, "The file cannot be read (" + opened.error().text + ")."));
    const std::string bytes = compound_file(path, static_cast<std::uint64_t>(st.st_size));
    return orvel_base::fail(not_opened(name, refusal_of(bytes, opened.error().text)));
  }
  Package package;
  package.archive_ = std::move(opened->archive);
  package.names_ = std::move(opened->names);
  return checked(std::move(package), name);
}

orvel_base::Result<Package> Package::open_bytes(std::string bytes, std::string_view name) {
  Package package;
  package.bytes_ = std::make_unique<const std::string>(std::move(bytes));
  auto opened = orvel_container::open_archive_bytes(*package.bytes_);
  if (!opened) {
    return orvel_base::fail(not_opened(name, refusal_of(*package.bytes_, opened.error().text)));
  }
  package.archive_ = std::move(opened->archive);
  package.names_ = std::move(opened->names);
  return checked(std::move(package), name);
}

orvel_base::Result<Package> Package::checked(Package package, std::string_view name) {
  if (auto refusal = orvel_container::check_package(package.archive(), import_limits()))
    return orvel_base::fail(not_opened(name, refusal->sentence()));
  return package;
}

bool Package::has(std::string_view name) const {
  const std::string key(name);
  return zip_name_locate(archive(), key.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

std::optional<std::uint64_t> Package::declared_size(std::string_view name) const {
  const std::string key(name);
  const zip_int64_t index = zip_name_locate(archive(), key.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &st) != 0 ||
      !(st.valid & ZIP_STAT_SIZE))
    return std::nullopt;
  return st.size;
}

}  // namespace orvel_docx::docx_import
