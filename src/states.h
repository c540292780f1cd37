// The shared states start-up registers, in order. Each owner's own module
// defines the real type; the ones whose subsystems have not landed yet are
// typed placeholders here so that their registration and order stand.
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
