#include "docx_package/package.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "archive.hpp"
#include "docx_package/limits.h"
#include "orvel_base/utf8.h"
#include "zip_end.hpp"
#include "zip_read.hpp"

namespace orvel_docx::docx_import {

namespace {

// The start of an OLE2 compound file: an older Word document (.doc), or a
// Word package encrypted with a password, which is kept inside one.
constexpr std::string_view kCompoundSignature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

// "cannot open {path}: {why}": the file cannot be opened for reading.
std::string cannot_open(std::string_view path, std::string_view why) {
  return "cannot open " + orvel_base::utf8::lossy(path) + ": " + std::string(why);
}

// Why bytes that are no ZIP archive were refused, from their first bytes and
// the archive's own fault (without the end-record check's "not a readable
// zip package: ", which the refusal says in its own words).
std::string not_docx(std::string_view head, std::string_view zip_text) {
  if (zip_text.starts_with(orvel_container::zip_end::kRefusalPrefix))
    zip_text.remove_prefix(orvel_container::zip_end::kRefusalPrefix.size());
  if (head.substr(0, kCompoundSignature.size()) == kCompoundSignature)
    return "not a .docx: this is an older Word file or one protected with a password, and "
           "RuvivUdod cannot open those (" +
           std::string(zip_text) + ")";
  return "not a .docx: " + std::string(zip_text);
}

// The first 8 bytes of the file at `path`, or fewer when it is shorter or
// cannot be read again.
std::string head_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[8] = {};
  in.read(head, sizeof head);
  return std::string(head, static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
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
  // A FIFO or a device would block the open or never end; only a regular
  // file (after links) is a package.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return orvel_base::fail(cannot_open(path, std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) return orvel_base::fail(cannot_open(path, "it is not a regular file"));
  auto opened = orvel_container::open_archive_file(path);
  if (!opened) {
    if (opened.error().cannot_open) return orvel_base::fail(cannot_open(path, opened.error().text));
    return orvel_base::fail(not_docx(head_of(path), opened.error().text));
  }
  Package package;
  package.archive_ = std::move(opened->archive);
  package.names_ = std::move(opened->names);
  return checked(std::move(package), file_name_of(path));
}

orvel_base::Result<Package> Package::open_bytes(std::string bytes, std::string_view name) {
  Package package;
  package.bytes_ = std::make_unique<const std::string>(std::move(bytes));
  auto opened = orvel_container::open_archive_bytes(*package.bytes_);
  if (!opened) return orvel_base::fail(not_docx(*package.bytes_, opened.error().text));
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
