#include "recovery/commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

#include "orvel_base/atomic.h"
#include "orvel_base/files.h"
#include "orvel_base/json.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "recovery/files.hpp"
#include "recovery/ledger.hpp"

namespace ruvivudod::recovery {

namespace fs = std::filesystem;
using orvel_base::fail;
using orvel_base::Result;
using orvel_base::write_private;
using orvel_base::utf8::lossy;

namespace {

constexpr std::size_t kMaxPictures = 20000;
constexpr std::uint64_t kMaxPictureBytes = 0x55555555;  // one picture file, exclusive
constexpr std::uint64_t kMaxPictureTotal = 0xAAAAAAA8;
// A copy larger than this is not read: the package could not hold it either.
constexpr std::uint64_t kMaxCopyBytes = 2ull << 30;

fs::path lock_dir(const fs::path& dir) { return dir / "recovery-locks"; }

// The document path an id names, checked as text.
Result<std::string> document_path(Env& env, const std::string& id) {
  auto path = env.resolve(id);
  if (!path) return fail(kNotChosen);
  const std::string& bytes = path->native();
  if (!orvel_base::utf8::valid(bytes))
    return fail(
        lossy(bytes) +
        " has characters in its name that RuvivUdod cannot use. Rename the file and try again.");
  return bytes;
}

std::optional<DocumentStamp> stamp_of(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return DocumentStamp{
      static_cast<std::uint64_t>(st.st_size),
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

std::int64_t mtime_ns(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

enum class ReadOutcome { Text, Unreadable, NotOffered, Error };

// Whether a file may have been written by this person's program: a regular
// file (never a link) that they own and no one else may write. Anything else
// in a copy's place was put there by someone else, and is never offered.
bool ours(std::uint32_t type_and_mode, std::uint32_t owner) {
  return S_ISREG(type_and_mode) && owner == ::geteuid() &&
         (type_and_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Reads a copy (or a picture file) as UTF-8 text, never blocking on what lies
// there. A file that is not ours is not offered and left alone; an I/O error
// is an error; a copy too large or not UTF-8 is unreadable.
ReadOutcome read_copy(const fs::path& copy, std::string& text, std::string& error) {
  struct stat st {};
  if (::lstat(copy.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return ReadOutcome::Error;
  }
  if (!ours(st.st_mode, st.st_uid)) return ReadOutcome::NotOffered;
  auto opened = orvel_base::open_regular(copy, false);
  if (!opened) {
    error = opened.error();
    return ReadOutcome::Error;
  }
  // Checked again on what was opened: the file may have been swapped since.
  if (!ours(S_IFREG | opened->mode, opened->owner)) return ReadOutcome::NotOffered;
  if (opened->size > kMaxCopyBytes) return ReadOutcome::Unreadable;
  auto bytes = orvel_base::read_up_to(opened->fd.get(), kMaxCopyBytes);
  if (!bytes) {
    error = bytes.error();
    return ReadOutcome::Error;
  }
  if (bytes->size() > kMaxCopyBytes || !orvel_base::utf8::valid(*bytes))
    return ReadOutcome::Unreadable;
  text = std::move(bytes).value();
  return ReadOutcome::Text;
}

// Fills assetData from the picture folder; false when the copy is unusable.
bool with_assets(Env& env, const fs::path& copy, Record& record) {
  record.asset_data.clear();
  if (record.assets.empty()) return true;
  auto dir = recovery_dir(env);
  if (!dir) return false;
  if (record.assets.size() > kMaxPictures) return false;
  for (const std::string& name : record.assets)
    if (!asset_name_ok(name)) return false;
  const fs::path folder = asset_dir(*dir, copy);
  std::uint64_t total = 0;
  for (const std::string& name : record.assets) {
    const fs::path file = picture_file(folder, name);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) >= kMaxPictureBytes)
      continue;
    total += static_cast<std::uint64_t>(st.st_size);
    if (total > kMaxPictureTotal) break;
    std::string text, error;
    if (read_copy(file, text, error) != ReadOutcome::Text) continue;
    if (text.size() >= 5 && text.starts_with("data:")) record.asset_data[name] = std::move(text);
  }
  return true;
}

// What loading a copy gave: the record, or why there is none.
struct Loaded {
  std::optional<Record> record;
  ReadOutcome outcome = ReadOutcome::Text;  // Unreadable also for a record that does not parse
  std::string error;                        // for Error
};

// Reads, parses and fills a copy; one the ledger does not vouch for is not
// offered.
Loaded load(Env& env, const Ledger& ledger, const fs::path& copy) {
  Loaded loaded;
  std::string text;
  loaded.outcome = read_copy(copy, text, loaded.error);
  if (loaded.outcome != ReadOutcome::Text) return loaded;
  if (!ledger.vouches(copy, text)) {
    loaded.outcome = ReadOutcome::NotOffered;
    return loaded;
  }
  auto record = parse(text);
  if (!record || !with_assets(env, copy, *record)) {
    loaded.outcome = ReadOutcome::Unreadable;
    return loaded;
  }
  loaded.record = std::move(record);
  return loaded;
}

// A copy kept in the state folder for the document whose usual copy is
// `beside`, claimed: the first name whose lock is free and under which no
// copy lies (one there with a free lock is an ended window's, left for
// recovery).
Result<fs::path> take_kept(Env& env, const fs::path& dir, const Ledger& ledger,
                           const fs::path& beside) {
  std::error_code ec;
  fs::create_directories(ledger.copies(), ec);
  if (ec) return fail("cannot make " + lossy(ledger.copies().native()) + ": " + ec.message());
  ::chmod(ledger.folder().c_str(), 0700);
  const std::string stem = path_hash(beside) + "-";
  for (int k = 1; k < 1000; ++k) {
    const fs::path copy = ledger.copies() / (stem + std::to_string(k) + ".recover");
    auto claimed = env.held.claim(lock_dir(dir), copy);
    if (!claimed) return fail(claimed.error());
    if (*claimed == Claim::HeldElsewhere) continue;
    if (fs::exists(fs::symlink_status(copy, ec)) && !env.held.placed(beside)) {
      env.held.release(copy);
      continue;
    }
    env.held.place(beside, copy);
    return copy;
  }
  return fail("no free name for a recovery copy in " + lossy(ledger.copies().native()));
}

// Stores the pictures sent with a write in the copy's picture folder.
orvel_base::Status store_pictures(const fs::path& folder, const WriteArgs& args) {
  if (!args.assets || args.assets->empty()) return orvel_base::ok();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail("cannot make " + lossy(folder.native()) + ": " + ec.message());
  ::chmod(folder.c_str(), 0700);
  for (const auto& [name, url] : *args.assets) {
    if (!asset_name_ok(name)) return fail("not a picture name for a recovery copy: " + name);
    const fs::path file = picture_file(folder, name);
    if (fs::exists(fs::symlink_status(file, ec))) continue;  // stored once, never rewritten
    if (auto stored = write_private(file, url); !stored) return fail(stored.error());
  }
  return orvel_base::ok();
}

// The copy's referenced pictures that its folder lacks, space-separated.
std::string absent_from(const fs::path& folder, const std::set<std::string>& referenced) {
  std::string absent;
  for (const std::string& name : referenced) {
    if (!missing(folder, name)) continue;
    absent += (absent.empty() ? "" : " ") + name;
  }
  return absent;
}

}  // namespace

Result<fs::path> recovery_dir(Env& env) {
  auto folder = env.data_folder();
  if (!folder) return fail("no place to keep a recovery copy: " + folder.error());
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return fail("cannot make " + lossy(folder->native()) + ": " + ec.message());
  return *folder;
}

Result<std::string> write_recovery(Env& env, const WriteArgs& args) {
  std::string doc_path;
  if (!args.id.empty()) {
    auto path = document_path(env, args.id);
    if (!path) return fail(path.error());
    doc_path = *path;
  }
  // A copy is only worth keeping when it reads back.
  if (orvel_base::json_nesting(args.manifest.dump()) > orvel_base::kManifestDepth)
    return fail(
        orvel_base::nested_too_deep("the recovery copy's manifest", orvel_base::kManifestDepth));
  auto dir = recovery_dir(env);
  if (!dir) return fail(dir.error());
  const Ledger ledger(*dir);
  fs::path copy;
  const fs::path beside = doc_path + ".recover";
  if (doc_path.empty()) {
    auto own = env.held.own_unsaved(*dir, lock_dir(*dir));
    if (!own) return fail(own.error());
    copy = *own;
  } else if (auto kept = env.held.placed(beside)) {
    copy = *kept;
  } else {
    // Another window's copy is never written over: this window keeps its own.
    auto claimed = env.held.claim(lock_dir(*dir), beside);
    if (claimed && *claimed == Claim::HeldElsewhere) {
      auto taken = take_kept(env, *dir, ledger, beside);
      if (!taken) return fail(taken.error());
      copy = *taken;
    } else {
      copy = beside;  // an error claiming does not stop the write
    }
  }

  Record record;
  record.id = args.id;
  record.manifest = args.manifest;
  record.html = args.html;
  record.furniture = args.furniture;
  record.at = orvel_base::utc_now();
  if (!doc_path.empty()) record.document = stamp_of(doc_path);

  std::set<std::string> referenced;
  names_in(record.html, referenced);
  for (const auto& [key, value] : record.furniture) names_in(value, referenced);
  if (record.manifest.is_object()) {
    auto working = record.manifest.find("workingState");
    if (working != record.manifest.end() && working->is_object()) {
      auto carried = working->find("carriedAssetNames");
      if (carried != working->end() && carried->is_object()) {
        for (const auto& [key, value] : carried->items()) {
          const std::string name = value.is_string() ? value.get<std::string>() : "";
          if (!value.is_string() || !asset_name_ok(name))
            return fail("not a picture name for a recovery copy: " + name);
          referenced.insert(name);
        }
      }
    }
  }

  fs::path folder = asset_dir(*dir, copy);
  if (auto stored = store_pictures(folder, args); !stored) return fail(stored.error());
  if (const std::string absent = absent_from(folder, referenced); !absent.empty())
    return fail("missing pictures: " + absent);

  record.assets.assign(referenced.begin(), referenced.end());
  const std::string bytes = to_disk(record);
  if (auto noted = ledger.record(copy, doc_path, bytes); !noted) return fail(noted.error());
  auto stored = write_private(copy, bytes);
  if (!stored && copy == beside) {
    // The document's folder takes no copy (read-only, full): kept in the
    // state folder from now on, its pictures moved along.
    ledger.forget(beside);
    auto taken = take_kept(env, *dir, ledger, beside);
    if (!taken) return fail(stored.error());
    copy = *taken;
    const fs::path moved = asset_dir(*dir, copy);
    std::error_code ec;
    if (fs::exists(folder, ec)) {
      fs::remove_all(moved, ec);
      fs::rename(folder, moved, ec);
    }
    folder = moved;
    if (auto noted = ledger.record(copy, doc_path, bytes); !noted) return fail(noted.error());
    stored = write_private(copy, bytes);
  }
  if (!stored) return fail(stored.error());
  return lossy(copy.native());
}

Result<Json> read_recovery(Env& env, const std::string& id) {
  auto dir = recovery_dir(env);
  if (!dir) return fail(dir.error());
  const fs::path locks = lock_dir(*dir);

  const Ledger ledger(*dir);

  if (!id.empty()) {
    auto doc_path = document_path(env, id);
    if (!doc_path) return fail(doc_path.error());
    // The copy beside the document, and those kept in the state folder for
    // it (by a second window, or for a folder that took none), newest first.
    std::vector<fs::path> copies = ledger.kept_for(*doc_path);
    copies.push_back(*doc_path + ".recover");
    std::stable_sort(copies.begin(), copies.end(), [](const fs::path& a, const fs::path& b) {
      return mtime_ns(a) > mtime_ns(b);
    });
    for (const fs::path& copy : copies) {
      struct stat st {};
      if (::lstat(copy.c_str(), &st) != 0) continue;
      const bool held_before = env.held.holds(copy);
      auto claimed = env.held.claim(locks, copy);
      if (!claimed) return fail(claimed.error());
      if (*claimed == Claim::HeldElsewhere) continue;
      Loaded loaded = load(env, ledger, copy);
      switch (loaded.outcome) {
        case ReadOutcome::Error:
          return fail(loaded.error);  // kept: it may read next time
        case ReadOutcome::NotOffered:
          if (!held_before) env.held.release(copy);
          continue;
        case ReadOutcome::Unreadable:
          set_aside(copy);
          ledger.forget(copy);
          continue;
        case ReadOutcome::Text:
          break;
      }
      const Record* record = &*loaded.record;
      // Never judged by times alone: the copy is offered, saying so when the
      // document changed after it was made.
      const auto now = stamp_of(*doc_path);
      bool changed;
      if (record->document) {
        changed = now && !(*now == *record->document);
      } else {
        changed = now && now->modified_ns >= mtime_ns(copy);
      }
      // Offered as this window's own: its next writes go to it.
      if (copy.parent_path() == ledger.copies()) env.held.place(*doc_path + ".recover", copy);
      return to_reply(*record, changed ? std::optional<std::string>(kChangedSince) : std::nullopt);
    }
    return Json(nullptr);
  }

  // Unsaved work of processes that ended: the copies whose locks are free.
  std::error_code ec;
  fs::directory_iterator listing(*dir, ec);
  if (ec) return Json(nullptr);
  const auto own = env.held.own_unsaved_if_held();
  struct Candidate {
    fs::path copy;
    std::int64_t modified;
  };
  std::vector<Candidate> candidates;
  for (const auto& entry : listing) {
    const std::string name = entry.path().filename().native();
    if (!is_unsaved_name(name) || (own && entry.path() == *own)) continue;
    if (!entry.is_regular_file(ec)) continue;
    auto claimed = env.held.claim(locks, entry.path());
    if (!claimed || *claimed != Claim::Claimed) continue;
    candidates.push_back({entry.path(), mtime_ns(entry.path())});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.modified > b.modified; });
  std::optional<Json> reply;
  for (const Candidate& c : candidates) {
    if (reply) {
      env.held.release(c.copy);  // left on disk for a later start
      continue;
    }
    Loaded loaded = load(env, ledger, c.copy);
    if (loaded.record) {
      reply = to_reply(*loaded.record, std::nullopt);
      continue;
    }
    if (loaded.outcome == ReadOutcome::Unreadable) {
      set_aside(c.copy);
      ledger.forget(c.copy);
    }
    env.held.release(c.copy);
  }
  return reply ? *reply : Json(nullptr);
}

Result<Json> read_own(Env& env, const std::string& id) {
  fs::path copy;
  if (id.empty()) {
    auto own = env.held.own_unsaved_if_held();
    if (!own) return Json(nullptr);
    copy = *own;
  } else {
    auto doc_path = document_path(env, id);
    if (!doc_path) return fail(doc_path.error());
    const fs::path beside = *doc_path + ".recover";
    copy = env.held.placed(beside).value_or(beside);
  }
  struct stat st {};
  if (::lstat(copy.c_str(), &st) != 0) return Json(nullptr);
  auto dir = recovery_dir(env);
  if (!dir) return fail(dir.error());
  Loaded loaded = load(env, Ledger(*dir), copy);
  if (loaded.outcome == ReadOutcome::Error) return fail(loaded.error);
  return loaded.record ? to_reply(*loaded.record, std::nullopt) : Json(nullptr);
}

Result<Json> claim_document(Env& env, const std::string& id) {
  std::string doc_path;
  if (!id.empty()) {
    auto path = document_path(env, id);
    if (!path) return fail(path.error());
    doc_path = *path;
  }
  auto dir = recovery_dir(env);
  if (!dir) return fail(dir.error());
  auto elsewhere = env.held.open_here(lock_dir(*dir), doc_path);
  if (!elsewhere) return fail(elsewhere.error());
  return Json{{"elsewhere", *elsewhere}};
}

Result<Json> clear_recovery(Env& env, const std::string& id) {
  if (!id.empty()) {
    auto doc_path = document_path(env, id);
    if (!doc_path) return fail(doc_path.error());
    auto dir = recovery_dir(env);
    if (!dir) return fail(dir.error());
    const fs::path beside = *doc_path + ".recover";
    const fs::path copy = env.held.placed(beside).value_or(beside);
    auto claimed = env.held.claim(lock_dir(*dir), copy);
    if (!claimed) return fail(claimed.error());
    if (*claimed == Claim::HeldElsewhere) return Json(nullptr);
    ::unlink(copy.c_str());
    remove_assets(asset_dir(*dir, copy));
    Ledger(*dir).forget(copy);
    env.held.release(copy);
    env.held.unplace(beside);
    return Json(nullptr);
  }
  // Only copies whose locks this process holds: its own, and any it was
  // handed. A copy under this process's id that it does not hold is not its.
  const std::vector<fs::path> held = env.held.unsaved_held();
  if (held.empty()) return Json(nullptr);
  auto dir = recovery_dir(env);
  if (!dir) return fail(dir.error());
  for (const fs::path& copy : held) {
    ::unlink(copy.c_str());
    remove_assets(asset_dir(*dir, copy));
    Ledger(*dir).forget(copy);
    env.held.release(copy);
  }
  return Json(nullptr);
}

}  // namespace ruvivudod::recovery
