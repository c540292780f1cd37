// Adding works to a library from BibTeX. Every item becomes a new work with
// a new id, written as new entries on the library clock to this device's own
// log in one append; the identity keys written with each work let the
// library recognise the same work later. Nothing is compared with the works
// already there, so importing a file twice adds its works twice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_cite/csl.h"
#include "orvel_cite/document.h"
#include "orvel_cite/entry.h"
#include "orvel_cite/error.h"
#include "orvel_cite/library.h"

namespace orvel_cite::import {

// BibTeX files are read whole, up to this size.
inline constexpr std::size_t kBibtexCap = std::size_t{64} << 20;

struct Bibtex {
  std::size_t added = 0;              // items read, each now a new work
  std::vector<std::string> problems;  // "line 3: an @string with no body", in order
};

// The text of a .bib file the person chose: a regular file of at most 64 MiB
// of UTF-8 text, or a sentence naming the file that says why not.
Result<std::string> read_bibtex_file(const std::filesystem::path& path);

// Imports a BibTeX text. `saver` is the name the saves of this account
// record (none while the person keeps their name out of documents); it is
// recorded as this device's author first when no author is on record.
// `now` is the wall clock in milliseconds.
Result<Bibtex> bibtex(const Library& library, std::string_view text, std::uint64_t now,
                      const std::optional<std::string>& saver);

struct FromDocument {
  std::vector<std::string> added;     // recreated from the document, in its order
  std::vector<std::string> restored;  // deleted in the library, now undeleted
  std::vector<std::pair<std::string, std::string>> refused;  // (id, reason)
};

// The reason a carried work whose id holds ":" or white space, or is empty,
// is not added.
inline constexpr std::string_view kNotALibraryId =
    "its id cannot be a library id, so the document's citations could not point at it";

// Adds the works a document carries under the ids it cites them by: a work
// the library lacks is recreated from its carried record, a deleted one is
// undeleted, a live one left alone. The state is read once, so an id given
// twice is recreated twice. One append for all, none when nothing changes.
Result<FromDocument> from_document(const Library& library, std::vector<DocumentWork> works,
                                   std::uint64_t now, const std::optional<std::string>& saver);

// Appends the entries of one item to `entries` under a new work id, ticking
// `clock` once per entry: each member in name order, "date-added", and
// "keys" when the item has identity keys. Returns the work id.
Result<std::string> push_record(std::vector<entry::Entry>& entries, hlc::Hlc& clock,
                                const Object& item, std::uint64_t now);

// The library clock as of now: this device's clock having observed every
// stamp of every log.
Result<hlc::Hlc> observed_clock(const Library& library, std::uint64_t now);

// Records `name` as this device's author unless a name is already in force
// for it; nothing for no name or a blank one.
Status ensure_author_as(const Library& library, std::uint64_t now,
                        const std::optional<std::string>& name);

}  // namespace orvel_cite::import
