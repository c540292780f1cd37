// A citation library is a folder: the marker library.json (format and id), a
// log folder with one append-only log per device, and an unused cache folder.
// Which device this machine is for a library is kept outside the folder, in
// the account's device-id store, so a folder copied between machines by a
// file-sync service gets one log per machine. A Library holds no open file
// and no lock; every command opens it afresh.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "orvel_cite/error.h"
#include "orvel_cite/fold.h"

namespace orvel_cite {

// The content of library.json.
struct Marker {
  std::string format;  // "dorarador-library"
  std::string id;      // the library id
  std::uint32_t schema = 1;

  // Refusals are the record reader's texts with their position.
  static orvel_base::Result<Marker> parse(std::string_view text);
  // Pretty JSON, two-space indentation, keys in the order above, no line
  // feed after the closing brace.
  std::string pretty() const;
};

// 10 to 40 ASCII letters and digits.
bool is_library_id(std::string_view id);

class Library {
 public:
  // DORARADOR_DATA/Default.ovct, else XDG_DATA_HOME/dorarador/Default.ovct,
  // else HOME/.local/share/dorarador/Default.ovct.
  static Result<std::filesystem::path> default_path();
  // The default library, created first when nothing is at its path.
  static Result<Library> open_default();
  // Refuses anything but a folder with a readable marker of the right format
  // and a library id; mints this machine's device id on first open.
  static Result<Library> open(const std::filesystem::path& folder);
  // Builds the library in a temporary sibling folder (log, cache and a
  // flushed library.json) and renames it into place, so a failure leaves
  // nothing at `folder`. Refused when anything is already there.
  static Result<Library> create(const std::filesystem::path& folder);

  // Reads every log and folds it; malformed lines and skipped files play no
  // part.
  Result<fold::Fold> state() const;
  // Appends the author entry for this device with a stamp later than every
  // stamp in the library. `now` is the wall clock in milliseconds.
  Status set_author(const std::string& name, std::uint64_t now) const;

  const std::filesystem::path& path() const { return path_; }
  const Marker& marker() const { return marker_; }
  const std::string& device() const { return device_; }
  std::filesystem::path log_folder() const { return path_ / "log"; }

 private:
  std::filesystem::path path_;
  Marker marker_;
  std::string device_;
};

// DORARADOR_STORE itself, else XDG_STATE_HOME/dorarador, else
// HOME/.local/state/dorarador. Nothing is created here.
Result<std::filesystem::path> account_store();

// This machine's device id for a library, minted and stored on first use. A
// new id is written to a temporary file and linked into place, so a racing
// reader sees the whole id or none, and a racing writer's id wins.
Result<std::string> device_id(std::string_view library_id);

// The wall clock in milliseconds since 1970, 0 before it.
std::uint64_t now_millis();

}  // namespace orvel_cite
