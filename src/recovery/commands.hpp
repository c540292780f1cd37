// The recovery commands. A copy keeps what the person typed since the
// document was last saved: beside the saved document ("<path>.recover"), or
// in the application's data folder for a document never saved, with its
// pictures in a folder of their own and one lock per copy. A copy is offered
// only when the ledger (recovery/ledger.hpp) vouches that this program wrote
// it. A second window on a document, and a document whose folder takes no
// copy, keep theirs in the state folder instead of beside the document.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "orvel_base/result.h"
#include "recovery/held.hpp"
#include "recovery/record.hpp"

namespace ruvivudod::recovery {

// What the commands need of the rest of the program.
struct Env {
  Held& held;
  // The file-id table's lookup: the path an id names, or none for an id this
  // window was not given.
  std::function<std::optional<std::filesystem::path>(const std::string& id)> resolve;
  // The application's local data folder, or the shell's error text.
  std::function<orvel_base::Result<std::filesystem::path>()> data_folder;
};

struct WriteArgs {
  std::string id;  // empty for a document never saved
  Json manifest;
  std::string html;
  std::map<std::string, std::string> furniture;
  std::optional<std::map<std::string, std::string>> assets;  // picture name to data URL
};

// Stores the copy; replies with the copy's path as text.
orvel_base::Result<std::string> write_recovery(Env& env, const WriteArgs& args);
// The copy of the document `id` names, or for an empty id the newest copy an
// ended process left; null when there is none to offer.
orvel_base::Result<Json> read_recovery(Env& env, const std::string& id);
// Removes the copy and its pictures when this process may; replies null.
orvel_base::Result<Json> clear_recovery(Env& env, const std::string& id);

// The copy this process wrote for the document `id` names (for an empty id,
// its own copy of a document never saved), as `read_recovery` replies with
// it, whatever the times; null when there is none that reads.
orvel_base::Result<Json> read_own(Env& env, const std::string& id);

// Marks the document `id` names open in this window (an empty id: none) and
// replies {"elsewhere": true} when a window of another running process has
// it open too, else {"elsewhere": false}. Each window keeps its own recovery
// copy of it either way.
orvel_base::Result<Json> claim_document(Env& env, const std::string& id);

// The data folder, created.
orvel_base::Result<std::filesystem::path> recovery_dir(Env& env);

inline constexpr const char* kNotChosen =
    "Ruze did not open or choose that file in this window, so it will not read or write it. Open "
    "the file again, or "
    "use Save as.";
inline constexpr const char* kChangedSince = "The file has changed since this copy was made.";

}  // namespace ruvivudod::recovery
