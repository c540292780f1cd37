// The save identity: which program wrote a file, and for whom. Stamped into
// saved packages, exports and Word files.
#pragma once

#include <optional>
#include <string>

namespace ruvivudod::identity {

struct SaveIdentity {
  std::string producer;               // "VazovOduzed Ruze 0.8.1"
  std::optional<std::string> author;  // only while the name switch is on
};

// The identity for a save by the named application ("Ruze"). The author is
// the login user's full name (the GECOS field of the passwd entry, up to its
// first comma), else USER, LOGNAME, USERNAME in that order. This build reads
// no account settings: the suite switch that puts the name in documents is
// always on.
SaveIdentity for_save(const std::string& app_name);

// The name a save would record now, or nothing.
std::optional<std::string> author_now();

}  // namespace ruvivudod::identity
