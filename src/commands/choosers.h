// The three file choosers: native dialogs (GtkFileChooserNative) run
// asynchronously on the main loop. The command answers from the dialog's
// response handler; the folder of the chosen file is remembered for the next
// chooser of this process.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/allowed.h"
#include "orvel_shell/app.h"

namespace ruvivudod {

struct SaveFilter {
  std::string name;
  std::vector<std::string> extensions;
};

enum class ChooserMode { OpenOne, OpenMany, Save };

struct ChooserRequest {
  ChooserMode mode = ChooserMode::OpenOne;
  std::string name;                     // the filter's label
  std::vector<std::string> extensions;  // without the dot
  std::string default_name;             // Save: the suggested name
  std::vector<SaveFilter> filters;      // Save: shown in place of name/extensions
};

// Opens the chooser on the calling (main) thread and returns at once; the
// responder is answered when the person closes it: a Chosen, null or a list.
void open_chooser(orvel_shell::App& app, std::shared_ptr<Allowed> allowed, ChooserRequest request,
                  orvel_shell::Responder reply);

// The path a save chooser answered, completed with the first offered
// extension when its own is none of them (compared ignoring ASCII case), then
// permitted.
orvel_base::Result<Chosen> accept_save(Allowed& allowed, const std::string& path,
                                       const std::vector<std::string>& extensions);

// The path accept_save would permit (exposed for its tests).
std::string completed_save_path(const std::string& path,
                                const std::vector<std::string>& extensions);

// The folder the next chooser starts in: the remembered folder, the person's
// documents folder, the home folder, the first that exists; "" for none.
std::string starting_folder();

// Remembers the folder holding `chosen_path` for the rest of the process.
void remember_folder(const std::string& chosen_path);

}  // namespace ruvivudod
