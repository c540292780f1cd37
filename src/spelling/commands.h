// The spelling commands the page sends. Each takes the spelling state and
// answers a value or a sentence; none throws. Those the command table runs on
// the blocking pool may block on files and on loading a dictionary.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orvel_base/result.h"
#include "orvel_shell/app.h"
#include "spelling/shared.h"

namespace ruvivudod::spelling {

// A dictionary as the dictionaries dialog lists it.
struct Language {
  std::string code;
  bool installed = false;
  std::string source;                 // "system", "store" or "available"
  std::vector<std::string> variants;  // other codes served by the same files
  std::string package;                // the Debian package that carries it
  bool downloadable = false;          // the dictionary index offers it
  std::string licence;                // the index's licence, or empty
  orvel_shell::OJson to_json() const;
};

struct Catalogue {
  std::vector<Language> languages;  // installed ones first, each part by code
  bool online = false;              // whether packs can be downloaded
  std::string message;              // a sentence for the dialog, or empty
  orvel_shell::OJson to_json() const;
};

// The dictionary that serves a language tag: `code` none when there is none.
struct Prepared {
  std::optional<std::string> code;
  std::string wanted;      // the tag as asked
  std::string package;     // the system package that carries the tag's dictionary
  bool downloads = false;  // this build downloads dictionaries (it has an index)
  orvel_shell::OJson to_json() const;
};

// The most words one check may carry.
constexpr std::size_t kMostWords = 10000;

orvel_base::Result<Catalogue> spell_languages(Shared& shared, bool refresh);
orvel_base::Result<Prepared> spell_resolve(Shared& shared, const std::string& lang);
orvel_base::Result<std::vector<bool>> spell_check_words(Shared& shared, const std::string& code,
                                                        const std::vector<std::string>& words);
orvel_base::Result<std::vector<std::string>> spell_suggest(Shared& shared, const std::string& code,
                                                           const std::string& word);
orvel_base::Status spell_add(Shared& shared, const std::string& code, const std::string& word);
orvel_base::Status spell_remove(Shared& shared, const std::string& code);
// Called as a download goes: bytes received, and the pack's length (0 when
// it is not known).
using DownloadProgress = std::function<void(std::uint64_t received, std::uint64_t total)>;
orvel_base::Status spell_download(Shared& shared, const std::string& code,
                                  const DownloadProgress& progress = {});
orvel_base::Result<std::optional<std::string>> spell_licence(Shared& shared,
                                                             const std::string& code);

// The engine's own spelling state of a web view, after a switch.
struct SpellState {
  bool enabled = false;
  std::vector<std::string> languages;  // the dictionaries the engine took
  std::optional<std::string> missing;  // "There is no … dictionary" or none
  orvel_shell::OJson to_json() const;
};

// A language tag in the form Hunspell names dictionaries: "en-gb" gives
// "en_GB", "fr" stays "fr".
std::string hunspell_code(const std::string& tag);

}  // namespace ruvivudod::spelling
