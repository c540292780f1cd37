// The shared states start-up registers, in order. The file-id table, the
// file-watch state and the recovery locks are their modules' own types; the
// font library and the spelling state are their own modules' too; the
// conversion state is defined with only what start-up needs of it.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "account/sign_in.h"      // PendingSignIn, the sign-in in progress
#include "commands/allowed.h"     // Allowed, the file-id table
#include "commands/file_watch.h"  // FileWatch, registered by the setup step
#include "convert/state.h"        // convert::ConvertState, the conversion job
#include "font_embed/library.h"   // font_embed::FontLibrary, the system fonts
#include "recovery/held.hpp"      // recovery::Held, the recovery locks
#include "recovery/restart.hpp"   // recovery::Working, the document a restart reopens
#include "spelling/shared.h"      // spelling::Shared, the spelling state
