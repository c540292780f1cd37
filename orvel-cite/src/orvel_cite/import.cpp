/*
 * Turns BibTeX records, or the works a document carries, into log entries and appends them to this
 * device's log. Both ways in follow the same path: record the author if needed, read all logs to
 * bring a clock up to date, build the entries in memory while ticking that clock, then hand them
 * to append_all together. The author step has to come before the clock is read, because it may
 * itself write an entry to the log.
 */
#include "orvel_cite/import.h"

#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_cite/bibtex.h"
#include "orvel_cite/document.h"
#include "orvel_cite/file.h"
#include "orvel_cite/id.h"
#include "orvel_cite/identity.h"
#include "orvel_cite/log.h"
#include "orvel_cite/text.h"

namespace orvel_cite::import {
namespace fs = std::filesystem;
using entry::Entity;
using entry::Entry;

Result<std::string> read_bibtex_file(const fs::path& path) {
  const std::string name = path.filename().string();
  file::Contents contents = file::read_capped(path, kBibtexCap, true);
  using Refusal = file::Contents::Refusal;
  switch (contents.refusal) {
    case Refusal::None:
      break;
    case Refusal::Link:
    case Refusal::NotRegular:
      return failure(Error::message("cannot read " + name + ": it is not a regular file"));
    case Refusal::TooLarge:
      return failure(Error::message("cannot read " + name +
                                    ": it is larger than the 64 MiB a BibTeX file may have"));
    case Refusal::Os:
      // contents.err is used for this refusal only; the other cases are told apart by the refusal
      // itself.
      return failure(Error::os("cannot read " + name, contents.err));
  }
  if (!orvel_base::utf8::valid(contents.bytes))
    return failure(
        Error::message("cannot read " + name +
                       ": the file is not UTF-8 text. Save it as UTF-8 and import it again."));
  // A member is not moved implicitly on return, so without std::move up to 64 MiB of text would be
  // copied.
  return std::move(contents.bytes);
}

namespace {
Status append_all(const Library& library, const std::vector<Entry>& entries);
}

Result<hlc::Hlc> observed_clock(const Library& library, std::uint64_t now) {
  // Starts at zero, so with empty logs the result is still zero and the caller's first tick
  // supplies the time. Callers must tick before stamping an entry, as push_record does.
  hlc::Hlc clock{library.device(), 0, 0};
  auto read = log::read_all(library.log_folder());
  if (!read) return failure(read.error());
  for (const Entry& e : read->entries) clock.observe(e.hlc, now);
  return clock;
}

Status ensure_author_as(const Library& library, std::uint64_t now,
                        const std::optional<std::string>& name) {
  if (!name || orvel_base::trim_white_space(*name).empty()) return done();
  auto state = library.state();
  if (!state) return failure(state.error());
  const std::uint64_t probe = std::min(now, hlc::kCeiling);
  // A stamp of this device for the present moment, capped because no stamp may lie past the
  // ceiling. At time zero the counter is 1, so the probe is never the all-zero stamp.
  const hlc::Hlc at{library.device(), probe, static_cast<std::uint16_t>(now == 0 ? 1 : 0)};
  if (state->author_of(at)) return done();
  return library.set_author(*name, now);
}

// The id is minted before anything else, so a failure leaves both the entries and the clock
// untouched. An item with three members and at least one identity key yields five entries, all
// under the same id and each stamped after its own tick.
Result<std::string> push_record(std::vector<Entry>& entries, hlc::Hlc& clock, const Object& item,
                                std::uint64_t now) {
  auto id = id::mint(now);
  if (!id) return failure(Error::message(id.error()));
  for (const auto& [member, value] : item) {
    clock.tick(now);
    entries.push_back(Entry::make(clock, Entity::Kind::Work, *id, member, value));
  }
  clock.tick(now);
  entries.push_back(
      Entry::make(clock, Entity::Kind::Work, *id, "date-added", Json(hlc::utc_seconds_text(now))));
  const std::vector<Key> keys = identity::keys_for(item);
  if (!keys.empty()) {
    clock.tick(now);
    entries.push_back(
        Entry::make(clock, Entity::Kind::Work, *id, "keys", Key::serialize_list(keys)));
  }
  return *id;
}

Result<Bibtex> bibtex(const Library& library, std::string_view text, std::uint64_t now,
                      const std::optional<std::string>& saver) {
  bibtex::Imported imported = bibtex::from_bibtex(text);
  // Setting the author stamps and writes an entry of its own. Reading the clock only afterwards
  // lets it observe that entry, so the works are stamped after it.
  if (Status author = ensure_author_as(library, now, saver); !author)
    return failure(author.error());
  auto clock = observed_clock(library, now);
  if (!clock) return failure(clock.error());
  std::vector<Entry> entries;
  for (const Object& item : imported.records) {
    // A failure here returns before the append, so no work of the batch reaches the log; an author
    // recorded above stays.
    if (auto id = push_record(entries, *clock, item, now); !id) return failure(id.error());
  }
  if (Status appended = append_all(library, entries); !appended) return failure(appended.error());
  Bibtex result;
  result.added = imported.records.size();
  // Problems do not stop the import: the records that could be read are already written, and the
  // problems are reported beside them.
  for (const bibtex::Problem& p : imported.problems) result.problems.push_back(p.shown());
  return result;
}

namespace {

bool library_id(std::string_view id) {
  if (id.empty() || id.find(':') != std::string_view::npos) return false;
  std::size_t pos = 0;
  // Goes by code points rather than bytes, so white space outside ASCII is found as well.
  while (pos < id.size())
    if (orvel_base::white_space(text::next(id, pos))) return false;
  return true;
}

Status append_all(const Library& library, const std::vector<Entry>& entries) {
  // Returns before the writer is opened, so an import that yields no entries does not touch the
  // log.
  if (entries.empty()) return done();
  auto writer = log::Writer::open(library.log_folder(), library.device());
  if (!writer) return failure(writer.error());
  return writer->append(entries);
}

}  // namespace

Result<FromDocument> from_document(const Library& library, std::vector<DocumentWork> works,
                                   std::uint64_t now, const std::optional<std::string>& saver) {
  if (Status author = ensure_author_as(library, now, saver); !author)
    return failure(author.error());
  auto state = library.state();
  if (!state) return failure(state.error());
  auto clock = observed_clock(library, now);
  if (!clock) return failure(clock.error());
  const std::string added_at = hlc::utc_seconds_text(now);
  FromDocument result;
  std::vector<Entry> entries;
  for (DocumentWork& work : works) {
    if (!library_id(work.id)) {
      // A refused work is only reported; the works after it are still handled.
      result.refused.emplace_back(work.id, std::string(kNotALibraryId));
      continue;
    }
    if (std::optional<fold::Thing> held = state->work(work.id)) {
      // A live work is skipped without being listed, so it appears in none of the three results.
      if (!held->deleted) continue;
      clock->tick(now);
      // Only the deleted flag is written; the carried record is not used, so the work comes back
      // with what the library held. The clock has observed the logs, so below the ceiling this
      // stamp follows the deletion's.
      entries.push_back(Entry::make(*clock, Entity::Kind::Work, work.id, "deleted", Json(false)));
      result.restored.push_back(work.id);
      continue;
    }
    // Copied first because into_entries consumes the work, and the id is needed twice more below.
    std::string id = work.id;
    for (Entry& e : std::move(work).into_entries(*clock, now)) entries.push_back(std::move(e));
    clock->tick(now);
    entries.push_back(Entry::make(*clock, Entity::Kind::Work, id, "date-added", Json(added_at)));
    result.added.push_back(std::move(id));
  }
  // The result is returned only once this succeeds, so works listed as added or restored have been
  // handed to the log.
  if (Status appended = append_all(library, entries); !appended) return failure(appended.error());
  return result;
}

}  // namespace orvel_cite::import
