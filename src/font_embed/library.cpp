/*
 * Serves font requests from two separately locked stores: the installed-font database, loaded
 * once, and a map of resolved faces by id. Resolving matches a face, reads its file and holds the
 * face under an id; subsetting and releasing later find it by that id. The map keeps only the
 * face's description, so the font file is read again for each subset.
 */
#include "font_embed/library.h"

#include <thread>

#include "commands/allowed.h"
#include "orvel_base/bounded.h"
#include "orvel_base/files.h"

namespace ruvivudod::font_embed {
using orvel_base::fail;
using orvel_base::Result;
using orvel_base::Status;
using orvel_fonts::SystemFace;

namespace {

constexpr const char* kGone = "That resolved font is no longer available";

// The face's file, read under the media limit.
Result<std::string> face_bytes(const SystemFace& face) {
  auto opened = orvel_base::open_regular(face.path);
  if (!opened)
    return fail("The font file of " + face.family + " could not be read (" + opened.error() + ").");
  // Refuses an oversized file before reading it; the check is repeated on the bytes read, since
  // the file can grow in between.
  if (opened->size > face_limit())
    return fail("The font file of " + face.family + " is larger than a document may carry.");
  auto bytes = orvel_base::read_up_to(opened->fd.get(), face_limit());
  if (!bytes)
    return fail("The font file of " + face.family + " could not be read (" + bytes.error() + ").");
  if (bytes->size() > face_limit())
    return fail("The font file of " + face.family + " is larger than a document may carry.");
  return std::move(bytes.value());
}

}  // namespace

std::uint64_t face_limit() { return orvel_base::Limits::opening().media_limit; }

orvel_shell::OJson ResolvedFont::to_json() const {
  orvel_shell::OJson j;
  j["id"] = id;
  j["family"] = family;
  j["faceIndex"] = face_index;
  j["format"] = format;
  j["sourceDataUrl"] = source_data_url;
  return j;
}

void FontLibrary::load_in_background() {
  {
    std::lock_guard lock(database_mutex_);
    // A finished or running load makes this call a no-op, so at most one loading thread is started
    // at a time.
    if (database_ || loading_) return;
    loading_ = true;
  }
  // The detached thread uses this object, so the library must outlive the load. The slow read runs
  // outside the lock; the result and the cleared flag are then set under one lock, so a woken
  // waiter sees both.
  std::thread([this] {
    auto db = orvel_fonts::FontDatabase::load();
    std::lock_guard lock(database_mutex_);
    database_.emplace(std::move(db));
    loading_ = false;
    loaded_.notify_all();
  }).detach();
}

void FontLibrary::load_now() { (void)database(); }

void FontLibrary::use(orvel_fonts::FontDatabase db) {
  std::lock_guard lock(database_mutex_);
  // Replaces the database in place, so pointers handed out earlier by database() must no longer be
  // used. Call it with no load running, as a load that finishes later would overwrite it.
  database_.emplace(std::move(db));
}

Result<const orvel_fonts::FontDatabase*> FontLibrary::database() {
  std::unique_lock lock(database_mutex_);
  loaded_.wait(lock, [this] { return !loading_; });
  // With no background load, the first caller reads the fonts while holding the lock, and others
  // wait on the mutex. A failed load is stored too, so later calls repeat its error and do not try
  // again.
  if (!database_) database_.emplace(orvel_fonts::FontDatabase::load());
  if (!*database_) return fail(database_->error());
  // The pointer is used after the lock is gone; it stays valid because loading never replaces a
  // database already present.
  return &database_->value();
}

Result<std::string> FontLibrary::hold(const SystemFace& face) {
  auto id = new_id();
  if (!id) return fail(id.error());
  std::lock_guard lock(faces_mutex_);
  faces_.emplace(id.value(), face);
  return id.value();
}

std::optional<SystemFace> FontLibrary::held(const std::string& id) const {
  std::lock_guard lock(faces_mutex_);
  auto it = faces_.find(id);
  if (it == faces_.end()) return std::nullopt;
  // A copy, so a release on another thread cannot take the face away from a caller still using it.
  return it->second;
}

bool FontLibrary::release(const std::string& id) {
  std::lock_guard lock(faces_mutex_);
  return faces_.erase(id) > 0;
}

Result<std::vector<std::string>> list_system_fonts(FontLibrary& library) {
  auto db = library.database();
  if (!db) return fail(db.error());
  return db.value()->families();
}

Result<ResolvedFont> resolve_system_font(FontLibrary& library,
                                         const std::vector<std::string>& families,
                                         std::uint32_t weight, bool italic) {
  auto db = library.database();
  if (!db) return fail(db.error());
  // Capped before the cast, since a large unsigned weight could turn negative as an int:
  // 4,000,000,000 becomes 1000.
  auto face =
      db.value()->match(families, static_cast<int>(std::min<std::uint32_t>(weight, 1000)), italic);
  if (!face) return fail(face.error());
  auto bytes = face_bytes(face.value());
  if (!bytes) return fail(bytes.error());
  // Held only once the file has been read, so a failed resolve leaves no id behind that nobody
  // could release.
  auto id = library.hold(face.value());
  if (!id) return fail(id.error());
  ResolvedFont r;
  r.id = id.value();
  r.family = face->family;
  r.face_index = face->index;
  r.format = face->format;
  r.source_data_url = orvel_fonts::font_data_url(bytes.value());
  return r;
}

Status release_system_font(FontLibrary& library, const std::string& id) {
  if (!library.release(id)) return fail(kGone);
  return orvel_base::ok();
}

Result<orvel_fonts::SubsetFont> subset_system_font(FontLibrary& library, const std::string& id,
                                                   const std::vector<std::uint32_t>& codepoints) {
  auto face = library.held(id);
  if (!face) return fail(kGone);
  auto bytes = face_bytes(*face);
  if (!bytes) return fail(bytes.error());
  auto cut = orvel_fonts::subset(bytes.value(), face->index, codepoints, face_limit());
  if (!cut) return fail(face->family + ": " + cut.error());
  return cut;
}

}  // namespace ruvivudod::font_embed
