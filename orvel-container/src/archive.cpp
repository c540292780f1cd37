/*
 * Opens a ZIP archive from a file or from memory in two passes that must agree. The first pass
 * reads the end record and the directory straight from the bytes and checks the entry names; only
 * then is libzip given the same descriptor or buffer. The names from the first pass are finally
 * compared with the ones libzip lists, so callers get an archive whose index order is that of the
 * names beside it.
 */
#include "archive.hpp"

#include "entry_names.hpp"
#include "orvel_base/files.h"
#include "zip_end.hpp"

namespace orvel_container {

using orvel_base::fail_with;
using orvel_base::Failure;
using orvel_base::Result;
using orvel_base::UniqueFd;

namespace {

// The false marks an archive that was opened but turned down, as against a path that could not be
// opened.
Failure<ArchiveError> refused(std::string text) {
  return fail_with(ArchiveError{false, std::move(text)});
}

// The raw names, once the end and every name have passed.
Result<std::vector<std::string>, ArchiveError> checked_names(zip_end::Source& source) {
  auto directory = zip_end::checked(source);
  if (!directory) return refused(directory.error().text);
  auto names = directory_names(source, *directory);
  if (!names) return refused(names.error().text);
  if (auto reason = entry_names_refusal(*names)) return refused(std::string(*reason));
  return std::move(names).value();
}

// The reader must list the names that were checked, in the same order.
Result<CheckedArchive, ArchiveError> matched(ZipArchive archive, std::vector<std::string> names) {
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  // A negative count is libzip's error value and must be ruled out before the cast, which would
  // make it a huge number.
  bool same = count >= 0 && static_cast<std::uint64_t>(count) == names.size();
  for (zip_int64_t i = 0; same && i < count; ++i) {
    const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // A null name counts as a mismatch. The raw flag keeps libzip from converting the name's
    // encoding, so bytes are compared with bytes.
    same = name && names[static_cast<std::size_t>(i)] == name;
  }
  if (!same) return refused(std::string(zip_end::kRefusalPrefix) + "its directory is damaged");
  return CheckedArchive{std::move(archive), std::move(names)};
}

}  // namespace

Result<CheckedArchive, ArchiveError> open_archive_file(const std::string& path) {
  auto opened = orvel_base::open_regular(path);
  if (!opened) return fail_with(ArchiveError{true, opened.error()});
  UniqueFd fd = std::move(opened->fd);
  zip_end::FdSource source(fd.get());
  auto names = checked_names(source);
  if (!names) return fail_with(names.error());
  int code = 0;
  ZipArchive archive(zip_fdopen(fd.get(), ZIP_RDONLY, &code));
  if (!archive) return refused(zip_error_text_code(code));
  // Released only after success: on the failure path above, the descriptor is still ours and is
  // closed on return.
  fd.release();  // the archive owns it now
  return matched(std::move(archive), std::move(names).value());
}

Result<CheckedArchive, ArchiveError> open_archive_bytes(std::string_view bytes) {
  zip_end::MemorySource source(bytes);
  auto names = checked_names(source);
  if (!names) return fail_with(names.error());
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* data = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* raw = data ? zip_open_from_source(data, ZIP_RDONLY, &error) : nullptr;
  if (!raw) {
    std::string text = zip_error_words(&error);
    // An open that fails leaves the source with the caller, while one that succeeds hands it to
    // the archive, so it is freed only here.
    if (data) zip_source_free(data);
    zip_error_fini(&error);
    return refused(text);
  }
  zip_error_fini(&error);
  return matched(ZipArchive(raw), std::move(names).value());
}

}  // namespace orvel_container
