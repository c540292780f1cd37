// The check every written package passes before it may replace a file: the
// archive is opened again from memory and each XML part read as events.
#include <zip.h>

#include <memory>
#include <unordered_set>

#include "docx_export/write.h"
#include "docx_metadata/labels.h"
#include "orvel_base/result.h"
#include "orvel_xml/reader.h"
#include "zip_end.hpp"

namespace orvel_docx::docx_export {
namespace {

// Discards instead of closing, since closing is what makes libzip write changes back and this
// archive is only read.
struct ZipOwner {
  void operator()(zip_t* z) const { zip_discard(z); }
};
// Entry handles are declared after the archive that they come from, so they are destroyed first,
// as they must be.
struct FileOwner {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Reads the part as XML events; fails with the first fault. Checks, besides well-formedness, that
// no relationships part repeats an id; `ids` collects the ids of the document part's relationships,
// `refs` the r:id and r:embed values of the document part.
orvel_base::Status scan(std::string_view name, std::string_view bytes,
                        std::unordered_set<std::string>* ids, std::vector<std::string>* refs) {
  orvel_xml::Options options;
  options.namespaces = false;  // prefixes are the part's own business here
  options.check_encoding = false;
  orvel_xml::Reader reader(bytes, options);
  std::size_t depth = 0;
  const bool rels = name.ends_with(".rels");
  std::unordered_set<std::string> seen;
  for (;;) {
    const auto& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::error:
        return orvel_base::fail(std::string(name) +
                                " is not well-formed XML: " + reader.error().text());
      case orvel_xml::Kind::eof:
        // The reader can reach the end of the bytes with elements still open, so a cut-off part is
        // caught by the depth count here.
        if (depth > 0)
          return orvel_base::fail(std::string(name) + " ends with an element still open");
        return orvel_base::ok();
      case orvel_xml::Kind::start:
      case orvel_xml::Kind::empty:
        // An empty element raises no depth because no end event will lower it again.
        if (e.kind == orvel_xml::Kind::start) ++depth;
        if (rels && e.name == "Relationship") {
          if (const auto* id = e.attribute("Id")) {
            std::string value(id->value);
            // The set takes a copy, which leaves the value whole for the message and for the move
            // into ids below.
            if (!seen.insert(value).second)
              return orvel_base::fail(std::string(name) + " holds the relationship id " + value +
                                      " twice");
            if (ids) ids->insert(std::move(value));
          }
        }
        if (refs) {
          // With namespaces off, names are compared as written, prefix included. The same id may
          // be gathered many times, for instance when two pictures share one part.
          for (const auto& a : e.attributes)
            if (a.name == "r:id" || a.name == "r:embed") refs->emplace_back(a.value);
        }
        break;
      case orvel_xml::Kind::end:
        // Guards the unsigned count from wrapping round to a huge number.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
}

}  // namespace

// Goes from the outside in: the zip's end record, the archive as libzip sees it, the required
// parts, the content of each XML part, and last the links between document and relationships. The
// first failure ends the check.
orvel_base::Status check_package(std::string_view archive) {
  orvel_container::zip_end::MemorySource source(archive);
  auto end = orvel_container::zip_end::checked(source);
  if (!end) return orvel_base::fail("not a zip: i/o error: " + end.error().text);

  zip_error_t error;
  zip_error_init(&error);
  // The 0 means that libzip neither copies nor frees the bytes, so the caller's archive must stay
  // in place until this function returns.
  zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (!src) return orvel_base::fail(std::string("not a zip: ") + zip_error_strerror(&error));
  // On success the archive takes over the source and frees it with itself; on failure the source
  // is still ours, hence the explicit free below. ZIP_CHECKCONS adds libzip's stricter consistency
  // checks.
  std::unique_ptr<zip_t, ZipOwner> zip(
      zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!zip) {
    zip_source_free(src);
    // The message is copied out before zip_error_fini, which releases the text it points to.
    std::string text = std::string("not a zip: ") + zip_error_strerror(&error);
    zip_error_fini(&error);
    return orvel_base::fail(text);
  }
  zip_error_fini(&error);

  for (const char* required : {"[Content_Types].xml", "_rels/.rels", "word/document.xml"}) {
    std::unique_ptr<zip_file_t, FileOwner> f(zip_fopen(zip.get(), required, 0));
    if (!f) return orvel_base::fail(std::string(required) + " is missing");
  }

  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  // Ids and references are gathered over the whole loop and compared afterwards, because the
  // document part may come before its relationships in the archive.
  std::unordered_set<std::string> document_ids;
  std::vector<std::string> document_refs;
  bool document_rels = false;
  std::string bytes;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), index, 0, &st) != 0)
      return orvel_base::fail(zip_strerror(zip.get()));
    // Opened before the name is looked at, so an entry that libzip cannot open fails the package
    // even when it is not XML.
    std::unique_ptr<zip_file_t, FileOwner> f(zip_fopen_index(zip.get(), index, 0));
    if (!f) return orvel_base::fail(zip_strerror(zip.get()));
    const std::string name = st.name ? st.name : "";
    if (name.empty() || !(name.ends_with(".xml") || name.ends_with(".rels"))) continue;
    bytes.assign(static_cast<std::size_t>(st.size), '\0');
    // The part must give exactly its declared size. The extra one-byte read has to return 0: 1
    // would mean more data than declared, and a negative result an error met at the end, such as a
    // checksum that does not match.
    const zip_int64_t got = zip_fread(f.get(), bytes.data(), bytes.size());
    char extra;
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size || zip_fread(f.get(), &extra, 1) != 0)
      return orvel_base::fail(name + " cannot be read: " + zip_file_strerror(f.get()));
    // The label part has its own check, which takes the place of the general scan.
    if (name == "docMetadata/LabelInfo.xml") {
      if (auto label = docx_metadata::label_info_check(bytes); !label)
        return orvel_base::fail(name + ": " + label.error());
      continue;
    }
    const bool document = name == "word/document.xml";
    const bool relationships = name == "word/_rels/document.xml.rels";
    document_rels = document_rels || relationships;
    if (auto scanned = scan(name, bytes, relationships ? &document_ids : nullptr,
                            document ? &document_refs : nullptr);
        !scanned)
      return scanned;
  }
  // When the relationships part is absent the id set is empty, so any reference fails, while a
  // document without references passes.
  for (const auto& ref : document_refs)
    if (!document_ids.contains(ref))
      return orvel_base::fail("word/document.xml refers to the relationship " + ref +
                              ", which word/_rels/document.xml.rels lacks");
  return orvel_base::ok();
}

}  // namespace orvel_docx::docx_export
