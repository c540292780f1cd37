// The shared states start-up registers, in order. The file-id table, the
// file-watch state and the recovery locks are their modules' own types; the
// conversion state, the font library, the spelling state and the pending
// sign-in are defined here with only what start-up needs of them, since this
// build does none of their work; they are registered so that the order stands.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "commands/allowed.h"     // Allowed, the file-id table
#include "commands/file_watch.h"  // FileWatch, registered by the setup step
#include "convert/state.h"        // convert::ConvertState, the conversion job
#include "recovery/held.hpp"      // recovery::Held, the recovery locks

namespace ruvivudod {

namespace font_embed {
// The system font database (not loaded until asked) and the resolved faces.
struct FontLibrary {
  std::mutex database_mutex;
  std::mutex faces_mutex;
};
}  // namespace font_embed

namespace spelling {
struct Shared {
  static Shared create() { return {}; }
};
}  // namespace spelling

// The loopback listener of a sign-in in progress, or none.
struct PendingSignIn {
  std::mutex mutex;
};

}  // namespace ruvivudod
