// The spelling state: where dictionaries are found, where the person's own
// words and installed packs are kept, and the loaded Hunspell checkers. One
// value for the process, shared by the spelling commands from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orvel_base/result.h"
#include "spelling/index.h"

class Hunspell;

namespace ruvivudod::spelling {

// Where the spelling state looks and keeps things.
struct Config {
  // Folders of the system's Hunspell dictionaries, searched in this order
  // (a code found in an earlier folder hides the same code in a later one).
  std::vector<std::filesystem::path> system_folders;
  // The spelling store, `<state>/vazovoduzed/spelling`, or none when neither
  // XDG_STATE_HOME nor HOME says where the suite's state lives: then no own
  // words are kept and no packs are installed.
  std::optional<std::filesystem::path> store;
  // ORVEL_SPELL_GPL=1: packs under the GPL may be installed.
  bool gpl = false;
  // The dictionary index's address, fixed when the program was built; empty
  // when this build downloads nothing.
  std::string index;
  // Tests only: a certificate trusted for downloads in place of the system's
  // authorities. Never set from the environment.
  std::optional<std::filesystem::path> trust;
};

// A dictionary on this machine: the `.aff` and `.dic` pair named by its code
// ("en_GB", "fr").
struct Dictionary {
  std::string code;
  std::filesystem::path aff;
  std::filesystem::path dic;
  bool system = true;  // false: a pack in the store, which may be removed
};

// One loaded Hunspell instance, used behind its own lock (Hunspell itself is
// not safe across threads). Words cross it in UTF-8; it converts them to the
// dictionary's SET encoding and back.
class Checker {
 public:
  // Loads the pair and adds the personal words. Fails with a sentence when
  // the files cannot be read.
  static orvel_base::Result<std::unique_ptr<Checker>> load(const Dictionary& d,
                                                           const std::vector<std::string>& own);
  ~Checker();

  // One answer per word, in order. A word over 100 bytes, or one the
  // dictionary's encoding cannot write, is answered true: it cannot be judged.
  std::vector<bool> check(const std::vector<std::string>& words);
  // Hunspell's suggestions in UTF-8; none for a word it cannot judge.
  std::vector<std::string> suggest(const std::string& word);
  // Adds a word for the rest of the process.
  void add(const std::string& word);
  const std::string& encoding() const { return encoding_; }

 private:
  Checker() = default;
  std::optional<std::string> to_dictionary(const std::string& utf8) const;
  std::mutex mutex_;
  std::unique_ptr<Hunspell> hunspell_;
  std::string encoding_;
};

class Shared {
 public:
  // From the environment: the system's Hunspell folders (DICPATH first), the
  // suite's state folder, ORVEL_SPELL_GPL. Never fails.
  static Shared create();
  explicit Shared(Config config);
  Shared(Shared&&) noexcept;
  ~Shared();

  const Config& config() const { return config_; }

  // Every dictionary on this machine, the store's packs before the system's,
  // by code (a code appears once).
  std::vector<Dictionary> dictionaries() const;
  // The dictionary of that exact code, or none.
  std::optional<Dictionary> find(const std::string& code) const;

  // The checker of a dictionary, loaded on first use. The first caller loads
  // it; callers of the same code meanwhile wait for that load, callers of
  // other codes do not.
  orvel_base::Result<std::shared_ptr<Checker>> checker(const std::string& code);
  // Forgets a loaded checker (its pack was removed).
  void forget(const std::string& code);

  // The dictionary index, fetched (blocking) when `refresh` is set or none is
  // held yet, and then held. Fails with a sentence when this build has no
  // index or it cannot be fetched or read.
  orvel_base::Result<Index> manifest(bool refresh);
  // The index as last fetched, without fetching.
  std::optional<Index> held_manifest() const;

  // Downloads the pack of `code` named by the index, checks it and installs
  // it in the store. One install runs at a time. `progress` is called from
  // this thread as bytes arrive.
  orvel_base::Status install(const IndexEntry& entry,
                             const std::function<void(std::uint64_t, std::uint64_t)>& progress);

  // The person's own words for a dictionary, as kept in the store.
  std::vector<std::string> own_words(const std::string& code) const;
  // Adds a word to that list (written atomically). Fails with a sentence for
  // a word that cannot be kept, or when there is no store.
  orvel_base::Status keep_word(const std::string& code, const std::string& word);

 private:
  struct Slot;
  struct Inner;
  Config config_;
  std::unique_ptr<Inner> inner_;
};

// The code as the store's file names use it is checked before any path is
// made from it: two or three letters, then parts of letters and digits after
// "_" or "-" ("en_GB", "sr_Latn_RS", "fr").
bool valid_code(const std::string& code);

// Fails with the refusal for a word the person asked to keep; succeeds when
// it may be kept.
orvel_base::Status refuse_word(const std::string& word);

// The Debian package that carries a code's dictionary ("en_GB" gives
// "hunspell-en-gb", "fr_FR" "hunspell-fr").
std::string debian_package(const std::string& code);

}  // namespace ruvivudod::spelling
