// The package around the parts: relationships, content types, document
// properties, and the ZIP archive built in memory in its fixed entry order.
#include "docx_export/package.h"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "docx_export/write.h"
#include "docx_model/validators.h"
#include "orvel_base/result.h"
#include "orvel_base/text.h"
#include "orvel_docprops/docprops.h"
#include "package.hpp"

namespace orvel_docx::docx_export {

using docx_model::xml_escape;

// Collects what surrounds the document parts and returns it as text or archive bytes. Rels gathers
// relationships while parts are being written and hands back the id that the part's XML must use,
// so additions have to come before the call to xml. The other functions keep no state between
// calls and work from their arguments alone. The size check and the archive step take the same
// entry list, but zip_entries applies no limit itself, so over_limits has to be asked separately.
// Both report failure as a result carrying a message.
const std::string_view kMainNs =
    R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
    R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture")"
    R"( xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math")"
    R"( xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml")"
    // Kept drawings declare their own; readers that look names up in the
    // root's declarations only (pandoc) find them here too.
    R"( xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office")"
    R"( xmlns:w10="urn:schemas-microsoft-com:office:word")"
    R"( xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")"
    R"( xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup")"
    R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")"
    R"( mc:Ignorable="w14")";

// Ids count upwards and step over those add_as has reserved: with next at 5 and rId5 and rId6
// reserved, the answer is rId7. Each call adds an entry, even for a target already present;
// callers wanting reuse ask internal_to first.
std::string Rels::add(std::string type, std::string target, bool external) {
  std::string id = "rId" + std::to_string(next++);
  while (reserved.contains(id)) id = "rId" + std::to_string(next++);
  // The first id given to a target stays the one internal_to finds. External targets are left out,
  // so a link can't be mistaken for a part. This must run before the next line moves target away.
  if (!external) internal.try_emplace(target, id);
  entries.push_back({id, std::move(type), std::move(target), external});
  return id;
}

// Tries to keep the id a relationship already had and otherwise falls back to add, so the caller
// must write the returned id and not the one it passed. "rId12" is kept when free, while "rId3",
// "rId07" and "logo" get new numbers.
std::string Rels::add_as(std::string id, std::string type, std::string target) {
  // Word's own form, "rId" and a number; the writer's parts take 1 to 4 and
  // names of letters.
  const std::string_view digits = std::string_view(id).substr(std::min<std::size_t>(3, id.size()));
  // The clamp above keeps substr from throwing on ids shorter than three characters; they give
  // empty digits and fail here.
  const bool word_form =
      id.starts_with("rId") && !digits.empty() && digits.size() <= 9 && digits[0] != '0' &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  const bool own = word_form && digits.size() == 1 && digits[0] <= '4';
  // Ids made by add are recorded only in entries, not in reserved, so both have to be searched.
  const bool used =
      reserved.contains(id) ||
      std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
  if (!word_form || own || used) return add(std::move(type), std::move(target), false);
  // Reserving the id makes add skip it when its counter gets there later.
  reserved.insert(id);
  internal.try_emplace(target, id);
  entries.push_back({id, std::move(type), std::move(target), false});
  return id;
}

std::optional<std::string> Rels::internal_to(const std::string& target) const {
  const auto it = internal.find(target);
  return it == internal.end() ? std::nullopt : std::optional(it->second);
}

void append_rel(std::string& out, std::string_view id, std::string_view type,
                std::string_view target, bool external) {
  out += R"(<Relationship Id=")";
  out += xml_escape(id);
  out += R"(" Type=")";
  out += xml_escape(type);
  out += R"(" Target=")";
  out += xml_escape(target);
  out += external ? R"(" TargetMode="External"/>)" : R"("/>)";
}

// Without relationships the result is an empty string, not an empty Relationships element. Entries
// are written in the order they were added.
std::string Rels::xml() const {
  if (entries.empty()) return {};
  std::string out(kXmlDecl);
  out += kRelsOpen;
  for (const auto& e : entries) append_rel(out, e.id, e.type, e.target, e.external);
  out += "</Relationships>";
  return out;
}

std::string app_xml(std::string_view generator) {
  const std::string_view name = orvel_base::trim_white_space(generator);
  return orvel_docprops::new_app_xml(name.empty() ? std::string_view("VazovOduzed Ruze") : name);
}

std::string core_xml(const docx_model::Document& d, std::string_view now) {
  orvel_docprops::CoreProps props;
  props.modified = std::string(now);
  if (!d.title.empty()) props.title = d.title;
  // Trimming only decides whether an author is present; the value goes in with its blanks. The
  // created time is different: its trimmed form is stored.
  if (!orvel_base::trim_white_space(d.author).empty()) props.creator = d.author;
  const std::string_view created = orvel_base::trim_white_space(d.created);
  props.created = created.empty() ? std::string(now) : std::string(created);
  if (!orvel_base::trim_white_space(d.last_saved_by).empty())
    props.last_modified_by = d.last_saved_by;
  return orvel_docprops::new_core_xml(props);
}

namespace {

// Discarding drops a half-built archive without writing it, which is what the early returns in
// zip_entries need.
struct ZipOwner {
  void operator()(zip_t* z) const { zip_discard(z); }
};
// Gives up one reference; the source itself goes when the last reference does.
struct SourceOwner {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

// Years since 1980 sit above bit 9, the month above bit 5 and the day below, so this is 32 + 1 =
// 33.
constexpr std::uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

}  // namespace

// Builds the archive inside a growable memory source, then reads that source back into a string.
// The entries are borrowed, not copied, so they must stay unchanged until zip_close has run.
orvel_base::Result<std::string> zip_entries(const std::vector<Entry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceOwner> buffer(
      zip_source_buffer_create(nullptr, 0, 0, &error));
  // Copies the error text into a string while the archive that holds the error still exists;
  // destructors run only after the return value is built.
  auto failed = [&](zip_error_t* e) {
    std::string text = zip_error_strerror(e);
    return orvel_base::fail(text);
  };
  if (!buffer) return failed(&error);
  zip_source_keep(buffer.get());  // the archive's close must leave the bytes to us
  // On success the archive takes over one of the two references and buffer keeps the other. On
  // failure nothing is taken over, so both are still ours to release. Being declared after buffer,
  // the archive is also destroyed before it.
  std::unique_ptr<zip_t, ZipOwner> archive(
      zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
  if (!archive) {
    zip_source_free(buffer.get());  // the keep above
    return failed(&error);
  }
  for (const auto& entry : entries) {
    // The final 0 tells libzip not to free the bytes, which belong to the entry.
    zip_source_t* data =
        zip_source_buffer(archive.get(), entry.bytes.data(), entry.bytes.size(), 0);
    if (!data) return failed(zip_get_error(archive.get()));
    const zip_int64_t index =
        zip_file_add(archive.get(), entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // A source passes to the archive only when the add succeeds; after a failure it must be
      // freed here.
      zip_source_free(data);
      return failed(zip_get_error(archive.get()));
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // The entry's name decides: data already compressed is stored as it is, the rest is deflated
    // at level 6.
    const bool stored = orvel_container::compressed_already(entry.name);
    if (zip_set_file_compression(archive.get(), i, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 stored ? 0 : 6) != 0 ||
        zip_file_set_dostime(archive.get(), i, 0, kDosDate1980, 0) != 0)
      return failed(zip_get_error(archive.get()));
  }
  // Compression and writing happen here, so errors in the data can first show at this point. A
  // failed close leaves the archive open, and its owner then discards it.
  if (zip_close(archive.get()) != 0) return failed(zip_get_error(archive.get()));
  // A successful close has already freed the handle; without the release the owner would discard
  // it a second time.
  archive.release();  // closed

  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(buffer.get(), &st) != 0 || zip_source_open(buffer.get()) != 0)
    return failed(zip_source_error(buffer.get()));
  std::string bytes(static_cast<std::size_t>(st.size), '\0');
  const zip_int64_t got = zip_source_read(buffer.get(), bytes.data(), bytes.size());
  zip_source_close(buffer.get());
  // A short read counts as a failure too, so a truncated archive is never returned.
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
    return failed(zip_source_error(buffer.get()));
  return bytes;
}

std::string content_types(const Media& media, const std::vector<Override>& overrides) {
  static constexpr std::pair<std::string_view, std::string_view> kPictures[] = {
      {"png", "image/png"},          {"jpeg", "image/jpeg"}, {"jpg", "image/jpeg"},
      {"gif", "image/gif"},          {"webp", "image/webp"}, {"svg", "image/svg+xml"},
      {"emf", "image/x-emf"},        {"wmf", "image/x-wmf"}, {"tiff", "image/tiff"},
      {"wdp", "image/vnd.ms-photo"}, {"bmp", "image/bmp"}};
  std::string out(kXmlDecl);
  out +=
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)";
  // Looping over extensions on the outside and stopping at the first match declares each extension
  // once: three PNG files give one Default element, which matters because the format forbids
  // repeats.
  for (const auto& [ext, type] : kPictures) {
    const std::string suffix = "." + std::string(ext);
    for (const auto& [name, bytes] : media) {
      if (name.size() >= suffix.size() && name.ends_with(suffix)) {
        out += R"(<Default Extension=")" + std::string(ext) + R"(" ContentType=")" +
               std::string(type) + R"("/>)";
        break;
      }
    }
  }
  for (const auto& o : overrides)
    out += R"(<Override PartName=")" + xml_escape(o.name) + R"(" ContentType=")" +
           xml_escape(o.type) + R"("/>)";
  out += "</Types>";
  return out;
}

// Reports the first limit passed: the number of parts, then each part's size, then the sum. Sizes
// are those before compression, and a value exactly at a limit is accepted. The messages spell the
// limits out as text, so a changed constant needs its message changed too.
orvel_base::Status over_limits(const std::vector<Entry>& entries, std::string_view file_name) {
  auto refusal = [&](std::string holds, std::string limit) {
    return std::string(file_name) + " was not written: it would hold " + holds +
           ", more than Ruze can open again (the limit is " + limit + ").";
  };
  if (entries.size() > kMostParts)
    return orvel_base::fail(refusal(std::to_string(entries.size()) + " parts", "20,000 parts"));
  std::uint64_t total = 0;
  for (const auto& e : entries) {
    // The shift by 20 rounds down to whole MiB: 600,000,000 bytes are reported as 572 MiB.
    if (e.bytes.size() > kMostPart)
      return orvel_base::fail(
          refusal("a part of " + std::to_string(e.bytes.size() >> 20) + " MiB (" + e.name + ")",
                  "512 MiB a part"));
    total += e.bytes.size();
  }
  if (total > kMostPackage)
    return orvel_base::fail(refusal(std::to_string(total >> 20) + " MiB of parts", "2 GiB in all"));
  return orvel_base::ok();
}

}  // namespace orvel_docx::docx_export
