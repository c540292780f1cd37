// The ledger of the recovery copies this program wrote. A copy is offered
// only when the ledger vouches for its bytes: a file that merely lies where a
// copy would (planted beside a document by an archive or a copy from a
// stick, with the person's own owner and modes) is never offered.
//
// It lives in the state folder, D / "recovery-state" (0700): the key, 32
// bytes from the system's random source in "key" (0600), and for each copy
// one record in "written" / H ".json" naming the copy, the document it keeps
// (empty for one never saved) and the keyed digests (HMAC-SHA256 over the
// copy's path, a NUL and its bytes) of its last two writes, so a write cut
// short between the ledger and the copy still leaves a copy that reads. The
// state folder's "copies" holds the copies kept there: those of a document
// whose own folder cannot take one (read-only, full) and those of a second
// window on a document another window has open.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_base/result.h"

namespace ruvivudod::recovery {

class Ledger {
 public:
  // `data_dir` is the recovery data folder D.
  explicit Ledger(std::filesystem::path data_dir);

  std::filesystem::path folder() const { return dir_ / "recovery-state"; }
  std::filesystem::path copies() const { return folder() / "copies"; }

  // Notes that `copy` (of `document`, empty for one never saved) is about to
  // hold `bytes`. Called before the copy is written.
  orvel_base::Status record(const std::filesystem::path& copy, const std::string& document,
                            std::string_view bytes) const;
  // Whether this program wrote `bytes` as `copy`.
  bool vouches(const std::filesystem::path& copy, std::string_view bytes) const;
  // Forgets a copy that was removed.
  void forget(const std::filesystem::path& copy) const;
  // The copies kept in the state folder for `document`.
  std::vector<std::filesystem::path> kept_for(const std::string& document) const;

 private:
  orvel_base::Result<std::string> key(bool make) const;
  std::filesystem::path entry(const std::filesystem::path& copy) const;
  std::filesystem::path dir_;
};

}  // namespace ruvivudod::recovery
