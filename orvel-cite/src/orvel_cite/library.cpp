/*
 * Locates, creates and opens library folders, and gives this account a device id for each library.
 * open_default picks a path and goes on to create or open; create finishes by calling open, so
 * every Library made here has had its marker checked and its device id read or minted. The marker
 * lives inside the library folder, the device id outside it in the account's store, so copying a
 * library does not copy the id. state and set_author read the logs afresh on each call, since the
 * Library object holds only its path, marker and device id.
 */
#include "orvel_cite/library.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "orvel_base/atomic.h"
#include "orvel_base/text.h"
#include "orvel_base/unique_fd.h"
#include "orvel_base/utf8.h"
#include "orvel_cite/file.h"
#include "orvel_cite/id.h"
#include "orvel_cite/log.h"
#include "orvel_cite/text.h"

namespace orvel_cite {
namespace fs = std::filesystem;
using orvel_base::UniqueFd;

namespace {

constexpr std::string_view kFormat = "dorarador-library";
// library.json and device-id files are a few dozen bytes; anything past this
// is not one.
constexpr std::size_t kSmallFileCap = std::size_t{1} << 20;

// An environment variable that counts only when it holds valid UTF-8.
std::optional<std::string> unicode_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !orvel_base::utf8::valid(v)) return std::nullopt;
  return std::string(v);
}

// Takes the value as it is, bytes that are not UTF-8 included, because a POSIX path may contain
// them.
std::optional<std::string> any_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// Flushes the folder itself, which is what makes a newly linked or renamed name last through a
// crash. Best effort: failures are ignored, as the files are already in place.
void sync_folder(const fs::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) (void)::fsync(fd.get());
}

// Uses lstat, so a symbolic link counts as present even when its target is missing.
bool exists_at(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// Letting through only ASCII letters and digits keeps "/" and "." out, which device_id needs
// because it uses the id as a file name. The 26-character ids of id::mint fit the length limits.
bool is_library_id(std::string_view id) {
  if (id.size() < 10 || id.size() > 40) return false;
  for (char c : id) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

// Laid out by hand to fix the member order and indentation; the two strings go through compact so
// that they are quoted as JSON.
std::string Marker::pretty() const {
  return "{\n  \"format\": " + compact(Json(format)) + ",\n  \"id\": " + compact(Json(id)) +
         ",\n  \"schema\": " + std::to_string(schema) + "\n}";
}

std::uint64_t now_millis() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // A system clock set before 1970 gives a negative count, which would become a huge time if cast
  // to unsigned.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

Result<fs::path> Library::default_path() {
  // This folder is used directly, with no "dorarador" level below it. A value that is not UTF-8
  // counts as unset, and the search moves on to XDG_DATA_HOME and then HOME.
  if (auto data = unicode_env("DORARADOR_DATA")) return fs::path(*data) / "Default.ovct";
  if (auto xdg = any_env("XDG_DATA_HOME")) return fs::path(*xdg) / "dorarador" / "Default.ovct";
  if (auto home = any_env("HOME"))
    return fs::path(*home) / ".local" / "share" / "dorarador" / "Default.ovct";
  return failure(Error::message(
      "no HOME, XDG_DATA_HOME or LOCALAPPDATA, so there is nowhere to keep a library"));
}

Result<fs::path> account_store() {
  if (auto store = unicode_env("DORARADOR_STORE")) return fs::path(*store);
  if (auto xdg = any_env("XDG_STATE_HOME")) return fs::path(*xdg) / "dorarador";
  if (auto home = any_env("HOME")) return fs::path(*home) / ".local" / "state" / "dorarador";
  return failure(
      Error::message("no HOME, XDG_STATE_HOME or LOCALAPPDATA, so this account has nowhere to keep "
                     "its device id"));
}

Result<std::string> device_id(std::string_view library_id) {
  // Tested before any path is built, since the id becomes a file name below.
  if (!is_library_id(library_id))
    return failure(Error::message(text::quoted(library_id) + " is not a library id"));
  auto store = account_store();
  if (!store) return failure(store.error());
  const fs::path devices = *store / "devices";
  const fs::path file = devices / std::string(library_id);

  // Goes round again only when link() finds that another process has stored an id; the next read
  // then picks that one up.
  for (;;) {
    file::Contents contents = file::read_capped(file, kSmallFileCap, true);
    // Only a missing file leads on to minting. Anything else ends here, because replacing an id
    // that exists but cannot be read would cut this device off from its log.
    if (contents.ok() || contents.refusal != file::Contents::Refusal::Os ||
        contents.err != ENOENT) {
      if (contents.ok() && orvel_base::utf8::valid(contents.bytes)) {
        const std::string_view id = orvel_base::trim_white_space(contents.bytes);
        if (hlc::is_device_id(id)) return std::string(id);
      }
      if (contents.refusal == file::Contents::Refusal::Os)
        return failure(Error::os(file.string(), contents.err));
      return failure(Error::message(file.string() + " does not hold a device id. Removing it mints "
                                                    "a new one and orphans this device's log."));
    }

    std::error_code ec;
    fs::create_directories(devices, ec);
    if (ec) return failure(Error::io(devices.string() + ": " + ec.message()));
    auto minted = hlc::mint_device_id();
    if (!minted) return failure(Error::message(minted.error()));

    // The whole id goes into a private temporary file first; link() then
    // puts it in place only if no other process got there first.
    std::string temp = (devices / ("." + std::string(library_id) + ".XXXXXX")).string();
    // mkstemp fills in the X's inside temp, so from here on temp is the real name. It creates the
    // file with mode 0600, which fchmod below widens to what the umask allows.
    UniqueFd fd(::mkstemp(temp.data()));
    if (!fd.valid()) return failure(Error::os(devices.string(), errno));
    // The error number comes in as an argument, so it is read before unlink can change errno.
    auto abandon = [&](int err) {
      ::unlink(temp.c_str());
      return failure(Error::os(file.string(), err));
    };
    if (::fchmod(fd.get(), 0666 & ~orvel_base::current_umask()) != 0) return abandon(errno);
    if (int err = orvel_base::write_all(fd.get(), *minted); err != 0) return abandon(err);
    // The bytes must be on disk before the final name exists; otherwise a crash could leave a
    // device-id file without its id.
    if (::fsync(fd.get()) != 0) return abandon(errno);
    if (int err = fd.close_checked(); err != 0) return abandon(err);
    // link fails with EEXIST where rename would replace the file, so the first process to get here
    // wins and both end up using its id.
    const int linked = ::link(temp.c_str(), file.c_str());
    // Saved at once because the unlink below may overwrite errno.
    const int link_err = errno;
    ::unlink(temp.c_str());
    if (linked == 0) {
      sync_folder(devices);
      return *minted;
    }
    if (link_err != EEXIST) return failure(Error::os(file.string(), link_err));
    // Another process stored its id meanwhile: read that one.
  }
}

Result<Library> Library::open(const fs::path& folder) {
  const std::string shown = folder.string();
  struct stat st;
  // stat follows symbolic links, so a link to a library folder opens too.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return failure(Error::message(shown + " is not a folder, and a library is one"));
  const fs::path marker_path = folder / "library.json";
  file::Contents contents = file::read_capped(marker_path, kSmallFileCap, true);
  if (!contents.ok())
    return failure(
        Error::message(shown + " has no library.json, so it is a folder and not a library"));
  auto marker = Marker::parse(contents.bytes);
  if (!marker)
    return failure(Error::message(marker_path.string() +
                                  " is not readable as a library marker: " + marker.error()));
  if (marker->format != kFormat)
    return failure(Error::message(marker_path.string() + " says it is " +
                                  text::shown(marker->format) + ", which is not a library"));
  if (!is_library_id(marker->id))
    return failure(Error::message(marker_path.string() + " has an id that is not a library id (" +
                                  text::quoted(marker->id) + "), so it is not opened"));
  // The first open by an account writes a device-id file to the account's store; the library
  // folder itself is not changed.
  auto device = device_id(marker->id);
  if (!device) return failure(device.error());
  Library library;
  library.path_ = folder;
  library.marker_ = std::move(*marker);
  library.device_ = std::move(*device);
  return library;
}

Result<Library> Library::create(const fs::path& folder) {
  const std::string shown = folder.string();
  auto already = [&] {
    return failure(Error::message(
        shown + " is already there. Creating a library never writes over anything."));
  };
  // An early answer that saves the work of staging. The rename below tests again, since the path
  // may be taken in the meantime.
  if (exists_at(folder)) return already();

  fs::path parent = folder.parent_path();
  // A bare name such as "Mine.ovct" has an empty parent path, which stands for the current folder.
  if (parent.empty()) parent = ".";
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return failure(Error::io(parent.string() + ": " + ec.message()));

  // Everything is built in a private sibling and renamed into place at the
  // end, so the path holds a whole library or nothing.
  std::string temp = (parent / ("." + folder.filename().string() + ".XXXXXX")).string();
  if (!::mkdtemp(temp.data())) return failure(Error::os(parent.string(), errno));
  const fs::path staging = temp;
  // Removes the whole staging folder and ignores trouble in doing so, so that the caller sees the
  // error that stopped the creation.
  auto abandon = [&](Error e) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return failure(std::move(e));
  };
  // mkdtemp makes the folder with mode 0700. This gives it the mode an ordinary mkdir would: 0755
  // under a umask of 022.
  const mode_t folder_mode = 0777 & ~orvel_base::current_umask();
  if (::chmod(staging.c_str(), folder_mode) != 0)
    return abandon(Error::os(staging.string(), errno));
  for (const char* sub : {"log", "cache"}) {
    if (::mkdir((staging / sub).c_str(), 0777) != 0)
      return abandon(Error::os((folder / sub).string(), errno));
  }
  auto id = id::mint(now_millis());
  if (!id) return abandon(Error::message(id.error()));
  const Marker marker{std::string(kFormat), *id, 1};
  if (auto written = orvel_base::write_atomic(staging / "library.json", marker.pretty()); !written)
    return abandon(Error::io(written.error()));
  // Flushed before the rename, so that the final name does not appear ahead of the entries inside
  // the folder.
  sync_folder(staging);

  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) != 0) {
    const int err = errno;
    if (err == EEXIST || err == ENOTEMPTY) return abandon(already().error);
    // EINVAL is how a file system turns down the flag and ENOSYS how a kernel without the call
    // answers. Only these two fall through to the plain rename; other errors end the creation.
    if (err != EINVAL && err != ENOSYS) return abandon(Error::os(shown, err));
    // A file system without no-replace renames: check, then rename.
    if (exists_at(folder)) return abandon(already().error);
    if (::rename(staging.c_str(), folder.c_str()) != 0) return abandon(Error::os(shown, errno));
  }
  sync_folder(parent);
  // Reads the new marker back and obtains the device id. The staging folder has been renamed by
  // now, so a failure here leaves the new library in place.
  return open(folder);
}

Result<Library> Library::open_default() {
  auto path = default_path();
  if (!path) return failure(path.error());
  struct stat st;
  // A dangling symbolic link fails this stat as well, but create then finds the link with lstat
  // and refuses to replace it.
  if (::stat(path->c_str(), &st) != 0) return create(*path);
  return open(*path);
}

Result<fold::Fold> Library::state() const {
  auto read = log::read_all(log_folder());
  if (!read) return failure(read.error());
  // Folds the entries of every log from scratch, so a caller that needs several answers should
  // keep the result.
  return fold::fold(std::move(read->entries));
}

Status Library::set_author(const std::string& name, std::uint64_t now) const {
  auto read = log::read_all(log_folder());
  if (!read) return failure(read.error());
  hlc::Hlc clock{device_, 0, 0};
  for (const entry::Entry& e : read->entries) clock.observe(e.hlc, now);
  // Ticking after observing every entry puts the new stamp after all of them, below the ceiling.
  // The name is written even if it is already in force; ensure_author_as is the one that checks
  // first.
  clock.tick(now);
  auto writer = log::Writer::open(log_folder(), device_);
  if (!writer) return failure(writer.error());
  return writer->append(
      {entry::Entry::make(clock, entry::Entity::Kind::Log, device_, "author", Json(name))});
}

}  // namespace orvel_cite
