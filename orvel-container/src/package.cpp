/*
 * Reads a package archive into a Document and writes one back. On opening, entries are sorted by
 * name into the manifest, text parts and assets, which are held as base64 data URLs; saving
 * decodes those URLs to bytes again. Both directions hold each entry and the running total to size
 * limits, opening first by declared and then by real sizes. Saving runs its checks on names, sizes
 * and base64 before the target is replaced, and then writes mimetype, manifest, parts and assets
 * in that order.
 */
#include "package.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "archive.hpp"
#include "entry_names.hpp"
#include "orvel_base/atomic.h"
#include "orvel_base/base64.h"
#include "orvel_base/json.h"
#include "orvel_base/result.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "zip_fd_writer.hpp"
#include "zip_handle.hpp"
#include "zip_read.hpp"

namespace orvel_container {

using orvel_base::fail;
using orvel_base::ok;
using orvel_base::Result;
using orvel_base::Status;

namespace {

constexpr std::string_view kMimetype = "mimetype";
constexpr std::string_view kManifest = "manifest.json";
constexpr std::string_view kNothingWritten =
    " Nothing was written; the file that was there is unchanged.";
constexpr std::uint16_t kDosDate1980 = 0x0021;  // 1980-01-01
// Octal: the regular-file bit and rw-r--r--. The upper 16 bits of a zip entry's external
// attributes hold this mode, hence the shift where it is used.
constexpr std::uint32_t kUnixRegular0644 = 0100644;

// The text after the last "." of the last "/"-separated segment; none when
// the segment's only "." is its first character.
std::string_view extension_of(std::string_view name) {
  // Only the last segment counts: "a.b/c" has no extension, "x/y.tar.gz" has "gz".
  const std::size_t slash = name.rfind('/');
  const std::string_view segment = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = segment.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return segment.substr(dot + 1);
}

bool is_text_entry(std::string_view name) {
  // The folder decides before the extension: "assets/logo.svg" is an asset, "logo.SVG" a text
  // part. Prefixes are matched with case, extensions without.
  if (name.starts_with("assets/")) return false;
  // The Word parts a document keeps are assets whatever their names (a kept
  // image1.svg is bytes, not a part); only their index is text.
  if (name.starts_with("docx-parts/")) return name == "docx-parts/index.json";
  static constexpr std::array<std::string_view, 7> kText = {"html", "htm", "css", "js",
                                                            "json", "txt", "svg"};
  const std::string ext = orvel_base::ascii_lower(extension_of(name));
  for (std::string_view t : kText)
    if (ext == t) return true;
  return false;
}

// The test subtracts, so it cannot wrap itself. Declared sizes come from the file, and a sum that
// wrapped round to a small number would pass the total limit.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

std::string not_a_document(std::string_view cause) {
  return "not a document: " + std::string(cause);
}

// The first text (a string or a key) of the manifest longer than a manifest
// text may be, described as the failure. Walks without recursion.
orvel_base::Status overlong_text(const nlohmann::json& manifest) {
  auto over = [](std::size_t size) {
    return "it holds a text of " + orvel_base::size_text(size) + ", more than the " +
           orvel_base::size_text(kManifestTextBytes) + " a manifest text may be";
  };
  // Pointers into manifest, which must stay unchanged meanwhile. The value pushed last is looked
  // at first, so with two overlong texts the one reported need not be the earlier one.
  std::vector<const nlohmann::json*> pending{&manifest};
  while (!pending.empty()) {
    const nlohmann::json* value = pending.back();
    pending.pop_back();
    if (value->is_string()) {
      const auto& text = value->get_ref<const std::string&>();
      if (text.size() > kManifestTextBytes) return orvel_base::fail(over(text.size()));
    } else if (value->is_object()) {
      for (const auto& [key, item] : value->items()) {
        if (key.size() > kManifestTextBytes) return orvel_base::fail(over(key.size()));
        pending.push_back(&item);
      }
    } else if (value->is_array()) {
      for (const auto& item : *value) pending.push_back(&item);
    }
  }
  return orvel_base::ok();
}

// A title is one line of text of at most kTitleBytes.
void keep_title_to_a_line(nlohmann::json& manifest) {
  if (!manifest.is_object()) return;
  auto title = manifest.find("title");
  if (title == manifest.end() || !title->is_string()) return;
  auto& text = title->get_ref<std::string&>();
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  // Only the length of what cut keeps is used, and the string is shortened in place.
  text.resize(orvel_base::utf8::cut(text, kTitleBytes).size());
}

// Takes the manifest entry's text as the document's manifest, or reports it
// damaged, leaving the manifest as it was.
void take_manifest(std::string_view text, Document& doc) {
  auto damaged = [&](std::string cause) {
    doc.manifest_error = "manifest.json is damaged: " + cause;
  };
  if (text.size() > kManifestBytes)
    return damaged("it is " + orvel_base::size_text(text.size()) + ", more than the " +
                   orvel_base::size_text(kManifestBytes) + " a manifest may be");
  // Measured on the text, so a manifest nested too deeply is turned away before a tree is built
  // from it.
  if (orvel_base::json_nesting(text) > kManifestDepth)
    return damaged(orvel_base::nested_too_deep("it", kManifestDepth));
  nlohmann::json parsed;
  try {
    // parse_error derives from exception, so it must be caught first. The second handler takes
    // what is well formed but cannot be stored, such as the number 1e999.
    parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // Said in words of its own: the reader's text names its exception class.
    return damaged("it is not readable JSON (it breaks off or goes wrong at byte " +
                   std::to_string(e.byte) + ")");
  } catch (const nlohmann::json::exception&) {
    return damaged("it is not readable JSON");
  }
  // A list or a lone value holds no settings: taken, it would leave every
  // setting at its default without a word.
  if (!parsed.is_object()) return damaged("it is not a JSON object");
  if (auto cause = overlong_text(parsed); !cause) return damaged(cause.error());
  keep_title_to_a_line(parsed);
  doc.manifest = std::move(parsed);
  doc.manifest_error.reset();
}

}  // namespace

// The type goes into an asset's data URL and also decides compressed_already, so a type added here
// may need adding there.
std::string_view mime_for(std::string_view name) {
  const std::string_view raw = extension_of(name);
  if (!orvel_base::utf8::valid(raw)) return "application/octet-stream";
  const std::string ext = orvel_base::ascii_lower(raw);
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "webp") return "image/webp";
  if (ext == "ttf") return "font/ttf";
  if (ext == "otf") return "font/otf";
  if (ext == "woff") return "font/woff";
  if (ext == "woff2") return "font/woff2";
  if (ext == "mp3") return "audio/mpeg";
  if (ext == "mp4") return "video/mp4";
  return "application/octet-stream";
}

// Such data hardly shrinks further, so save stores it as it is. TTF, OTF and SVG are not among
// these and get deflated.
bool compressed_already(std::string_view name) {
  const std::string_view mime = mime_for(name);
  return mime == "image/png" || mime == "image/jpeg" || mime == "image/gif" ||
         mime == "image/webp" || mime == "font/woff" || mime == "font/woff2" ||
         mime == "audio/mpeg" || mime == "video/mp4";
}

// Two passes over the entries: the first looks only at declared sizes and encryption, the second
// reads. A damaged manifest does not fail the open; its cause is left in manifest_error. Folder
// entries and mimetype are skipped by the second pass but still counted in the first.
Result<Document> open_with(const std::string& path, bool large) {
  const orvel_base::Limits& limits =
      large ? orvel_base::Limits::standard() : orvel_base::Limits::opening();
  auto too_large = [&](const orvel_base::Refusal& refusal) {
    return large ? refusal.sentence() + " That is over the limit for a file opened anyway."
                 : "too large: " + refusal.sentence();
  };

  auto opened = open_archive_file(path);
  if (!opened) {
    if (opened.error().cannot_open)
      return fail("cannot open " + orvel_base::utf8::lossy(path) + ": " + opened.error().text);
    return fail(not_a_document(opened.error().text));
  }
  ZipArchive& archive = opened->archive;
  const std::vector<std::string>& names = opened->names;
  // The same index addresses names, stats and the archive, so the three must keep one order.
  const auto count = static_cast<zip_int64_t>(names.size());

  // Declared sizes first, before anything is decompressed.
  std::vector<zip_stat_t> stats(static_cast<std::size_t>(count));
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t& st = stats[static_cast<std::size_t>(i)];
    // When the lookup fails the entry keeps the initial size 0 and no encryption, and the second
    // pass still holds it to its cap.
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0)
      continue;
    // libzip would only say "No password provided" when the entry is read.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      return fail("cannot open " + orvel_base::utf8::lossy(path) +
                  ": it is locked with a password");
    const std::string& name = names[static_cast<std::size_t>(i)];
    const std::uint64_t limit = limits.limit_for(name);
    if (st.size > limit)
      return fail(too_large(orvel_base::Refusal::part_too_large(name, limit, st.size)));
    total = saturating_add(total, st.size);
    if (total > limits.total_limit)
      return fail(too_large(orvel_base::Refusal::total_too_large(total, limits.total_limit)));
  }

  Document doc;
  doc.path = path;
  // Declared sizes need not match what decompresses, so the bytes really read are counted again.
  // With 100 allowed in all and 70 used, a part with a limit of 60 gets a cap of 30.
  std::uint64_t budget = limits.total_limit;
  std::string bytes;  // one read buffer for every entry
  for (zip_int64_t i = 0; i < count; ++i) {
    const std::string& name = names[static_cast<std::size_t>(i)];
    if (name.ends_with('/') || name == kMimetype) continue;
    const std::uint64_t cap = std::min(limits.limit_for(name), budget);
    bool open_failed = false;
    const std::string error =
        read_capped_into(bytes, archive.get(), static_cast<zip_uint64_t>(i), cap,
                         stats[static_cast<std::size_t>(i)].size, &open_failed);
    if (!error.empty()) return fail(open_failed ? error : name + " could not be read: " + error);
    if (bytes.size() > cap)
      return fail(orvel_base::Refusal::part_too_large(name, cap, std::nullopt).sentence());
    // The size is at most the cap and the cap at most the budget, so this cannot go below zero.
    budget -= bytes.size();
    if (is_text_entry(name)) {
      // A valid text takes the buffer over; the next entry gets a new one.
      std::string text =
          orvel_base::utf8::valid(bytes) ? std::move(bytes) : orvel_base::utf8::lossy(bytes);
      // After a move the string's content is unspecified, so it is emptied. Assets only read the
      // buffer, which then serves the next entry.
      bytes.clear();
      // A part that was mostly control characters gives its memory back.
      if (orvel_base::utf8::drop_controls(text) > 0 && text.capacity() > 2 * text.size() + 4096)
        text.shrink_to_fit();
      if (name == kManifest) {
        take_manifest(text, doc);
      } else {
        doc.parts[name] = std::move(text);
      }
    } else {
      const std::string_view mime = mime_for(name);
      std::string url;
      // Exact length: "data:" is 5, ";base64," is 8, and each started group of 3 bytes takes 4
      // characters. Ten bytes of PNG need 5 + 9 + 8 + 16 = 38.
      url.reserve(5 + mime.size() + 8 + (bytes.size() + 2) / 3 * 4);
      url.append("data:").append(mime).append(";base64,");
      orvel_base::base64::encode_into(url, bytes);
      doc.assets[name] = std::move(url);
    }
  }
  return doc;
}

// Names, nesting, sizes and base64 are checked in turn, and the file is replaced only after all of
// them. The limits are those open_with applies when large is true. Success returns path as it was
// given.
Result<std::string> save(const std::string& path, std::string_view mime,
                         const nlohmann::json& manifest,
                         const std::map<std::string, std::string>& parts,
                         const std::map<std::string, std::string>& assets) {
  // Invalid UTF-8 in a string becomes U+FFFD instead of throwing.
  const std::string pretty = manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);

  // Names that could not be opened again are never written.
  for (const auto* entries : {&parts, &assets}) {
    for (const auto& [name, value] : *entries) {
      // mimetype and manifest.json are written by save itself, so a part of that name would make a
      // second entry.
      if (entry_name_refusal(name) || name.empty() || name == kMimetype || name == kManifest)
        return fail(orvel_base::utf8::lossy(name) + " is not a name a package part can have." +
                    std::string(kNothingWritten));
      // Both maps go into one archive, and each rules out duplicates only within itself.
      if (entries == &assets && parts.count(name))
        return fail(orvel_base::utf8::lossy(name) + " is given both as a part and as an asset." +
                    std::string(kNothingWritten));
    }
  }

  // Sizes, in the order the entries will be written, before anything is
  // touched.
  const orvel_base::Limits& limits = orvel_base::Limits::standard();
  std::uint64_t total = 0;
  // Adds to total with each call, so it must run exactly once per entry. A part over its own limit
  // is reported before the total is looked at.
  auto over = [&](std::string_view name, std::uint64_t size) -> std::optional<std::string> {
    const std::uint64_t limit = limits.limit_for(name);
    std::optional<orvel_base::Refusal> refusal;
    if (size > limit) {
      refusal = orvel_base::Refusal::part_too_large(std::string(name), limit, size);
    } else {
      total = saturating_add(total, size);
      if (total > limits.total_limit)
        refusal = orvel_base::Refusal::total_too_large(total, limits.total_limit);
    }
    if (!refusal) return std::nullopt;
    return "too large to save: " + refusal->sentence() + std::string(kNothingWritten);
  };
  if (orvel_base::json_nesting(pretty) > kManifestDepth)
    return fail(orvel_base::nested_too_deep("the manifest", kManifestDepth) +
                ", so the document could not be opened again." + std::string(kNothingWritten));
  if (auto refused = over(kMimetype, mime.size())) return fail(*refused);
  if (auto refused = over(kManifest, pretty.size())) return fail(*refused);
  for (const auto& [name, text] : parts)
    if (auto refused = over(name, text.size())) return fail(*refused);
  for (const auto& [name, url] : assets) {
    // Sized from the encoded length, without decoding, so an oversized asset is refused before
    // memory is spent on it. A missing marker counts as 0 here and is refused in the decoding
    // loop.
    const std::size_t marker = url.find(";base64,");
    const std::uint64_t size =
        marker == std::string::npos
            ? 0
            : orvel_base::base64::decoded_estimate(std::string_view(url).substr(marker + 8));
    if (auto refused = over(name, size)) return fail(*refused);
  }

  // Assets are decoded before the old file is touched.
  std::vector<std::string> decoded;
  decoded.reserve(assets.size());
  for (const auto& [name, url] : assets) {
    const std::size_t marker = url.find(";base64,");
    if (marker == std::string::npos) return fail(name + " is not a base64 data URL");
    auto bytes = orvel_base::base64::decode(std::string_view(url).substr(marker + 8));
    if (!bytes) return fail(name + " does not decode: " + bytes.error());
    decoded.push_back(std::move(bytes).value());
  }

  const std::filesystem::path target(path);
  // A bare file name has no parent, and create_directories would be given an empty path.
  if (target.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return fail("cannot write " + orvel_base::utf8::lossy(path) + ": " + ec.message());
  }

  // The archive writer's failures name the file and the cause alone: a full
  // disk reads "cannot write {path}: No space left on device".
  auto cannot_write = [&](zip_error_t* error) -> Status {
    // The text is copied into the failure, so this must run before zip_error_fini releases the
    // error.
    const bool system = zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error);
    return fail("cannot write " + orvel_base::utf8::lossy(path) + ": " +
                (system ? std::strerror(zip_error_code_system(error)) : zip_error_strerror(error)));
  };
  Status written = orvel_base::replace_atomically_like(target, target, [&](int fd) -> Status {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = fd_write_source(fd, &error);
    if (!out) {
      Status failed = cannot_write(&error);
      zip_error_fini(&error);
      return failed;
    }
    // On success the archive owns out; on failure it does not, so only that path frees it.
    zip_t* raw = zip_open_from_source(out, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!raw) {
      Status failed = cannot_write(&error);
      zip_source_free(out);
      zip_error_fini(&error);
      return failed;
    }
    zip_error_fini(&error);
    ZipArchive archive(raw);

    auto add = [&](std::string_view name, std::string_view bytes, bool stored) -> Status {
      // The final 0 leaves the buffer with the caller: libzip keeps the pointer and reads it in
      // zip_close, so mime, pretty, parts and decoded must live unchanged until then.
      zip_source_t* data = zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0);
      if (!data) return cannot_write(zip_get_error(archive.get()));
      const std::string key(name);
      // c_str() ends at a NUL, which the name check has ruled out. Once added, the source belongs
      // to the archive; on failure it must be freed here.
      const zip_int64_t index = zip_file_add(archive.get(), key.c_str(), data, ZIP_FL_ENC_UTF_8);
      if (index < 0) {
        zip_source_free(data);
        return cannot_write(zip_get_error(archive.get()));
      }
      const auto i = static_cast<zip_uint64_t>(index);
      if (zip_set_file_compression(archive.get(), i, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                   stored ? 0 : 6) != 0 ||
          zip_file_set_dostime(archive.get(), i, 0, kDosDate1980, 0) != 0 ||
          zip_file_set_external_attributes(archive.get(), i, 0, ZIP_OPSYS_UNIX,
                                           kUnixRegular0644 << 16) != 0)
        return cannot_write(zip_get_error(archive.get()));
      return ok();
    };
    // First and uncompressed, so the type can be read near the start of the file without
    // unpacking.
    if (Status s = add(kMimetype, mime, true); !s) return s;
    if (Status s = add(kManifest, pretty, false); !s) return s;
    for (const auto& [name, text] : parts)
      if (Status s = add(name, text, false); !s) return s;
    // k follows the map order in which decoded was filled; both loops must walk assets alike.
    std::size_t k = 0;
    for (const auto& [name, url] : assets)
      if (Status s = add(name, decoded[k++], compressed_already(name)); !s) return s;
    // The entries are compressed and written only now, so a full disk can show up here.
    if (zip_close(archive.get()) != 0) return cannot_write(zip_get_error(archive.get()));
    // zip_close frees the archive on success, so the wrapper must not hold the pointer any longer.
    archive.release();  // closed
    return ok();
  });
  if (!written) return fail(written.error());
  return path;
}

}  // namespace orvel_container
