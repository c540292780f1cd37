// The save identity: which program wrote a file, and for whom. Stamped into
// saved packages, exports and Word files; the citation library's imports
// record the same saver.
#pragma once

#include <optional>
#include <string>

#include "orvel_base/result.h"

namespace orvel_signin::identity {

struct SaveIdentity {
  std::string producer;               // "VazovOduzed Ruze 0.8.1"
  std::optional<std::string> author;  // only while the name switch is on
};

// The identity for a save by the named application ("Ruze"): the author is
// saver_name with the suite switch and the signed-in account's name (none
// when nobody is signed in), so the login user's full name or login name
// stands in.
SaveIdentity for_save(const std::string& app_name);

// The suite switch that puts the person's name in saved documents.
bool name_in_documents_get();
orvel_base::Status name_in_documents_set(bool on);

// The name a save would record now, or nothing.
std::optional<std::string> name_in_documents_preview();

// The saver the citation library's imports record: saver_name with the
// suite switch and no account name.
std::optional<std::string> import_saver();

}  // namespace orvel_signin::identity
