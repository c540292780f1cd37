// The document named on the command line. Start-up hands the argument list
// over once (set_launch_arguments); the two launch commands walk it each time
// they are asked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/allowed.h"
#include "orvel_base/result.h"

namespace ruvivudod {

// Called by start-up with the process's arguments, the program's name first.
void set_launch_arguments(std::vector<std::string> argv);

// True for a file kind the program opens from the command line: the extension
// docx, orvd or zitr (exactly four bytes, any ASCII case).
bool is_launchable(const std::string& path);

// The first argument after the program's, not beginning with "-", that names
// an existing entry (a folder counts) and is launchable; nothing when there
// is none.
std::optional<std::string> launch_path();

// launch_path, permitted; nothing when there is none. Fails only when no id
// can be made.
orvel_base::Result<std::optional<Chosen>> launch_document(Allowed& allowed);

// Fails with the sentence for the first such argument that names an existing
// regular file of another kind; else, when no argument is launched, for the
// first that names nothing ("{} was not opened: there is no such file");
// else succeeds.
orvel_base::Status launch_refusal();

}  // namespace ruvivudod
