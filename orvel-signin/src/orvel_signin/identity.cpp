/*
 * Builds the producer and author of a save from the app name, the version macro, the stored switch
 * and the kept session; saver_name makes the final choice, and nothing is cached between calls.
 */
#include "orvel_signin/identity.h"

#include "orvel_signin/prefs.h"
#include "orvel_signin/store.h"

#ifndef ORVEL_APP_VERSION
#define ORVEL_APP_VERSION "0.0.0"
#endif

namespace orvel_signin::identity {
namespace {

// The name wins over the username, and a kept session with both empty counts as no account name.
std::optional<std::string> account_name() {
  auto session = store::load();
  if (!session) return std::nullopt;
  if (!session->name.empty()) return session->name;
  if (!session->username.empty()) return session->username;
  return std::nullopt;
}

}  // namespace

SaveIdentity for_save(const std::string& app_name) {
  return SaveIdentity{"VazovOduzed " + app_name + " " + ORVEL_APP_VERSION,
                      name_in_documents_preview()};
}

bool name_in_documents_get() { return name_in_documents(); }

orvel_base::Status name_in_documents_set(bool on) { return set_name_in_documents(on); }

std::optional<std::string> name_in_documents_preview() {
  return saver_name(name_in_documents(), account_name());
}

std::optional<std::string> import_saver() { return saver_name(name_in_documents(), std::nullopt); }

}  // namespace orvel_signin::identity
