// The web engine's own spell checking, used where the page cannot draw its
// own underlines.
#pragma once

#include <string>

#include "orvel_base/result.h"
#include "orvel_shell/app.h"
#include "spelling/commands.h"

namespace ruvivudod {

// Switches the engine's spell checking of the calling window's web view (its
// web context) on or off for the language tag. Main thread only. Fails with a
// sentence when the window has no web view.
orvel_base::Result<spelling::SpellState> set_spell_checking(orvel_shell::App& app,
                                                            const std::string& window,
                                                            const std::string& lang, bool enabled);

}  // namespace ruvivudod
