// The account kept on this machine: the service's access token and the
// name it last gave, in one file only its owner may read (0600) inside a
// folder only its owner may enter (0700), under the suite's state folder.
// The token never leaves this module except towards the account service.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "orvel_base/result.h"

namespace orvel_signin::store {

struct Session {
  std::string token;  // the service's access token; never logged nor shown
  std::string name;   // as the service last gave them; may be empty
  std::string username;
};

// `<suite state folder>/account/session.json`; nothing without a state folder.
std::optional<std::filesystem::path> session_path();

// The session kept, or nothing when none is kept (or it cannot be read).
std::optional<Session> load();

// Keeps the session, replacing the one before atomically. The folder is
// made 0700 (and put back to 0700), the file written 0600.
orvel_base::Status save(const Session& session);

// Forgets the session. Nothing kept is success.
orvel_base::Status forget();

// The two steps a reply from the service takes once it is back, each only
// while the session kept is still the one whose token the request carried
// (a sign-out or a new sign-in meanwhile is never undone): keeping the name
// and user name the service gave, and forgetting a token it refused.
orvel_base::Status keep_names_if_current(const std::string& token, const std::string& name,
                                         const std::string& username);
orvel_base::Status forget_if_current(const std::string& token);

}  // namespace orvel_signin::store
