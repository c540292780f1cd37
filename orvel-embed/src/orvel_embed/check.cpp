/*
 * Sorts an embedded object's bytes by content type and leading signature, then looks for macros,
 * Package objects and data that cannot be checked. `check` sends compound files to
 * `check_compound` and ZIP packages to `check_zip`, which goes through the entry names first and
 * then hands inner objects to `check_compound`, not back to `check`; that is what stops the
 * nesting at one level. The first finding ends the search, so the order of the tests decides which
 * finding is reported. `compound_refusal` stands apart and picks a sentence for a file that is
 * itself a compound file.
 */
#include "orvel_embed/check.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "orvel_base/result.h"
#include "orvel_base/text.h"
#include "zip_end.hpp"
#include "zip_read.hpp"

namespace orvel_embed {

namespace {

using cfb::Cfb;

// The class of an OLE Package object, {0003000C-0000-0000-C000-000000000046}.
constexpr ClassId kPackageClass = {0x0C, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::string_view kZipSignature = "PK\x03\x04";
constexpr std::uint64_t kCompObjLimit = 65536;

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// BIFF records of a "Workbook" or "Book" stream ([MS-XLS]): BoundSheet8 of a
// macro sheet or VBA module, or FilePass (an encrypted workbook). A record
// that runs past the stream's end ends the scan without a finding.
std::optional<EmbedFinding> scan_biff(std::string_view s) {
  std::size_t at = 0;
  // `at` never passes the stream's end, so this unsigned subtraction cannot wrap. With 10 bytes, a
  // record at 0 of length 6 just fits (6 > 10 - 0 - 4 is false), `at` becomes 10, and 0 >= 4 ends
  // the loop.
  while (s.size() - at >= 4) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned type = b(at) | b(at + 1) << 8;
    const std::size_t n = b(at + 2) | b(at + 3) << 8;
    if (n > s.size() - at - 4) return std::nullopt;
    if (type == 0x0085 && n >= 6) {
      // The sheet type is byte 5 of the record's data, after a four-byte stream position and the
      // visibility byte; `n >= 6` keeps it inside the record. 1 is a macro sheet, 6 a VBA module.
      const unsigned sheet = b(at + 4 + 5);
      if (sheet == 1 || sheet == 6) return EmbedFinding::ActiveContent;
    }
    // Record data after FilePass is encrypted, so the scan stops here. A macro sheet listed
    // earlier has already been reported as active content.
    if (type == 0x002F) return EmbedFinding::Unreadable;
    at += 4 + n;
  }
  return std::nullopt;
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// An entry's name ends in ".bin" inside a folder named "embeddings".
bool inner_object(std::string_view lower) {
  if (!ends_with(lower, ".bin")) return false;
  const std::size_t slash = lower.rfind('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view folder = lower.substr(0, slash);
  return folder == "embeddings" || ends_with(folder, "/embeddings");
}

std::optional<EmbedFinding> check_zip(std::string_view bytes, const Limits& limits) {
  orvel_container::zip_end::MemorySource source(bytes);
  if (!orvel_container::zip_end::checked(source)) return EmbedFinding::Unreadable;

  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip reads straight from `bytes`, which must
  // outlive `archive`.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_error_fini(&error);
  if (!src) return EmbedFinding::Unreadable;
  zip_error_init(&error);
  std::unique_ptr<zip_t, ZipCloser> archive(
      zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  zip_error_fini(&error);
  if (!archive) {
    // An opened archive owns its source and releases it in `zip_discard`; only after a failed open
    // is the source still ours to free.
    zip_source_free(src);
    return EmbedFinding::Unreadable;
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > limits.max_entries) {
    return EmbedFinding::Unreadable;
  }

  std::vector<zip_uint64_t> inner;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    // The archive was opened with its local headers checked against the
    // directory; opening an entry locates its data without inflating it.
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), index, 0));
    const char* raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
    if (!file || !raw) return EmbedFinding::Unreadable;
    const std::string name = orvel_base::ascii_lower(raw);
    // The name is in lower case by now, so these literals must be too. "macrosheet" matches
    // anywhere in the path, in a folder or a file name.
    if (ends_with(name, "vbaproject.bin") || ends_with(name, "vbadata.xml") ||
        name.find("/activex/") != std::string::npos ||
        name.find("macrosheet") != std::string::npos) {
      return EmbedFinding::ActiveContent;
    }
    // Only noted here and inflated after the loop, so active content named by a late entry is
    // reported before any inner object is read.
    if (inner_object(name)) inner.push_back(index);
  }

  // Objects embedded in the embedding, such as a workbook's OLE objects,
  // one level deep: a Package object inside is refused as one outside.
  std::uint64_t total = 0;
  std::string buffer;
  for (const zip_uint64_t index : inner) {
    // `total` stays within the limit because each object is held to `cap`, so the subtraction
    // cannot wrap. After four objects of 15 MiB, 4 MiB are left, and that is the cap for the
    // fifth.
    const std::uint64_t cap = std::min(kInnerObjectLimit, kInnerTotalLimit - total);
    const std::string err = orvel_container::read_capped_into(buffer, archive.get(), index, cap, 0);
    if (!err.empty() || buffer.size() > cap) return EmbedFinding::Unreadable;
    total += buffer.size();
    if (const auto finding = check_compound(buffer)) return finding;
  }
  return std::nullopt;
}

}  // namespace

std::optional<EmbedFinding> check_compound(std::string_view bytes) {
  const auto f = Cfb::read(bytes);
  if (!f) return EmbedFinding::Unreadable;
  // Tested before the storages, so a Package object that also holds macros is reported as
  // Packager.
  if (f->root_class() == kPackageClass) return EmbedFinding::Packager;
  for (const cfb::Entry& e : f->entries()) {
    const std::string name = orvel_base::ascii_lower(e.name);
    if (name == "macros" || name == "_vba_project_cur") return EmbedFinding::ActiveContent;
  }
  for (const std::string_view book : {"Workbook", "Book"}) {
    const cfb::Entry* e = f->find_stream(book);
    if (!e) continue;
    // A stream larger than the whole file cannot be real, so the file's own size serves as the
    // limit.
    const auto s = f->read_entry(*e, bytes.size());
    if (!s) return EmbedFinding::Unreadable;
    if (s->size() >= 4) {
      if (const auto finding = scan_biff(*s)) return finding;
    }
  }
  if (f->find_stream("\x01Ole10Native")) {
    // The literal is in two parts because a hex escape takes every hex digit that follows: the C
    // of CompObj would become part of it. The O of Ole10Native is no hex digit.
    const auto comp_obj = f->stream(
        "\x01"
        "CompObj",
        kCompObjLimit);
    if (!comp_obj) return EmbedFinding::Packager;
    const auto names = cfb::comp_obj_names(*comp_obj);
    if (!names) return EmbedFinding::Packager;
    // OLE 1.0 data counts as a package until its CompObj names and a non-zero root class say
    // otherwise.
    if (f->root_class() == ClassId{}) return EmbedFinding::Packager;
    for (const std::string& n : {names->user_type, names->program_id}) {
      if (orvel_base::ascii_lower(orvel_base::trim(n)).starts_with("package"))
        return EmbedFinding::Packager;
    }
  }
  return std::nullopt;
}

std::optional<EmbedFinding> check(std::string_view content_type, std::string_view bytes,
                                  const Limits& limits) {
  const std::string type = orvel_base::ascii_lower(content_type);
  if (type.find("macroenabled") != std::string::npos) return EmbedFinding::ActiveContent;
  if (bytes.size() >= 8 && bytes.substr(0, 8) == cfb::kSignature) return check_compound(bytes);
  if (bytes.size() >= 4 && bytes.substr(0, 4) == kZipSignature) return check_zip(bytes, limits);
  if (type == orvel_base::ascii_lower(kOleObjectType)) return EmbedFinding::Unreadable;
  return std::nullopt;
}

orvel_base::Status compound_refusal(std::string_view bytes) {
  if (bytes.size() < 8 || bytes.substr(0, 8) != cfb::kSignature) return orvel_base::ok();
  const auto f = Cfb::read(bytes);
  // A damaged compound file gets no sentence of its own and is left to the caller's general
  // refusal.
  if (!f) return orvel_base::ok();
  if (f->find_stream("EncryptedPackage")) return orvel_base::fail(std::string(kEncryptedSentence));
  if (f->find_stream("WordDocument")) return orvel_base::fail(std::string(kOlderWordSentence));
  return orvel_base::ok();
}

}  // namespace orvel_embed
