/*
 * Finds dictionaries on disk, loads them into Hunspell on demand, and keeps the person's own words
 * and installed packs in the store. A request for a checker goes through a slot for its code: the
 * first caller finds the files, reads the own words and loads, and later callers share the result.
 * Installing a pack downloads it, hands it to install_pack and then drops the slot, so the next
 * request loads the new files. Codes become file names, so valid_code must pass before a path is
 * made from one. Words are normalised to NFC both when stored and when judged, so that equal words
 * compare equal.
 */
#include "spelling/shared.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <hunspell/hunspell.hxx>
#include <set>

#include "orvel_base/atomic.h"
#include "orvel_base/files.h"
#include "orvel_base/result.h"
#include "orvel_base/text.h"
#include "orvel_base/xdg.h"
#include "spelling/fetch.h"
#include "spelling/pack.h"

namespace ruvivudod::spelling {
namespace fs = std::filesystem;
using orvel_base::fail;
using orvel_base::Result;
using orvel_base::Status;

namespace {

// The two uses differ: 60 Cyrillic letters are 60 characters but 120 bytes, so such a word can be
// kept, yet check() answers true for it unjudged.
constexpr std::size_t kLongestWord = 100;           // bytes judged, characters kept
constexpr std::uint64_t kOwnListCap = 1024 * 1024;  // bytes of one own word list

// A GLib string freed when it goes.
struct GText {
  // Owned by this struct; a copy of the struct would free it twice, so text is passed on as a
  // std::string.
  gchar* p = nullptr;
  ~GText() { g_free(p); }
};

// Input that GLib cannot normalise, such as invalid UTF-8, comes back unchanged.
std::string nfc(const std::string& utf8) {
  GText t{g_utf8_normalize(utf8.data(), static_cast<gssize>(utf8.size()), G_NORMALIZE_NFC)};
  return t.p ? std::string(t.p) : utf8;
}

bool is_utf8(const std::string& e) {
  const std::string l = orvel_base::ascii_lower(e);
  return l == "utf-8" || l == "utf8";
}

// The target encoding comes before the source, as in g_convert. None means that the text is
// malformed, has a character the target cannot hold, or names an encoding that is not supported.
std::optional<std::string> convert(const std::string& text, const std::string& to,
                                   const std::string& from) {
  gsize written = 0;
  GError* err = nullptr;
  GText out{g_convert(text.data(), static_cast<gssize>(text.size()), to.c_str(), from.c_str(),
                      nullptr, &written, &err)};
  if (err) {
    g_error_free(err);
    return std::nullopt;
  }
  return std::string(out.p, written);
}

// The code goes into the path as it is, so callers check it with valid_code first.
fs::path words_file(const fs::path& store, const std::string& code) {
  return store / "words" / (code + ".txt");
}

// A file that cannot be opened or read gives an empty list, the same as a person with no words
// yet.
std::vector<std::string> read_lines(const fs::path& file) {
  std::vector<std::string> out;
  auto opened = orvel_base::open_regular(file);
  if (!opened) return out;
  auto bytes = orvel_base::read_up_to(opened->fd.get(), kOwnListCap);
  if (!bytes) return out;
  std::string text = std::move(bytes.value());
  if (text.size() > kOwnListCap) {
    // Over the cap: the words before the cut are used, the rest not read.
    text.resize(kOwnListCap);
    // The cut may fall inside a word, so everything after the last line break goes:
    // "colour\nfavou" leaves "colour". With no line break at all nothing is left.
    auto nl = text.rfind('\n');
    text.resize(nl == std::string::npos ? 0 : nl);
  }
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // refuse_word returns a Status that is true when the word may be kept, so this keeps the
    // acceptable lines. A list edited by hand thus obeys the same rules as keep_word.
    if (!line.empty() && g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr) &&
        refuse_word(line))
      out.push_back(nfc(line));
    start = end + 1;
  }
  return out;
}

// Drops the empty pieces of a DICPATH such as "/a::/b" and relative folders, whose meaning would
// change with the working directory. A repeated folder keeps its first place, since order decides
// which dictionary wins.
void add_folder(std::vector<fs::path>& out, const fs::path& p) {
  if (p.empty() || !p.is_absolute()) return;
  if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
}

// The dictionaries in one folder: each `code.aff` with its `code.dic`.
void scan(const fs::path& folder, bool system, std::map<std::string, Dictionary>& found) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".aff") continue;
    std::string code = p.stem().string();
    // The first dictionary found for a code stays, so the order in which folders are scanned is
    // the order of preference. A "hyph_fr.aff" is passed over here because its code starts with
    // four letters.
    if (!valid_code(code) || found.count(code)) continue;
    fs::path dic = p;
    dic.replace_extension(".dic");
    std::error_code e1, e2;
    if (!fs::is_regular_file(p, e1) || !fs::is_regular_file(dic, e2)) continue;
    found.emplace(code, Dictionary{code, p, dic, system});
  }
}

}  // namespace

// Letters, digits, "_" and "-" are all that can pass, so a code cannot hold a "/" or a "." and
// lead a path elsewhere. "sr_Latn_RS" passes as 2 letters, then parts of 4 and 2; "en_" fails on
// its empty part, and "english" on its 7 letters.
bool valid_code(const std::string& code) {
  if (code.size() < 2 || code.size() > 32) return false;
  std::size_t i = 0;
  while (i < code.size() && g_ascii_isalpha(code[i])) ++i;
  if (i < 2 || i > 3) return false;
  while (i < code.size()) {
    if (code[i] != '_' && code[i] != '-') return false;
    // Steps over the separator; j marks where the part begins, and the part must have 1 to 8
    // characters.
    std::size_t j = ++i;
    while (i < code.size() && g_ascii_isalnum(code[i])) ++i;
    if (i == j || i - j > 8) return false;
  }
  return true;
}

orvel_base::Status refuse_word(const std::string& word) {
  if (word.empty()) return orvel_base::fail("There is no word to add.");
  // Given a length, GLib also rejects a NUL inside the word, so the loop below, which stops at a
  // NUL, sees the whole of it.
  if (!g_utf8_validate(word.data(), static_cast<gssize>(word.size()), nullptr))
    return orvel_base::fail("That word is not valid text.");
  glong count = g_utf8_strlen(word.data(), static_cast<gssize>(word.size()));
  if (count > static_cast<glong>(kLongestWord))
    return orvel_base::fail(
        "A word of more than 100 characters cannot be added to the dictionary.");
  // Own words are stored one to a line, so a line break inside a word would split it when the list
  // is read again.
  for (const char* p = word.c_str(); *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (g_unichar_isspace(c) || g_unichar_iscntrl(c) || c == 0x2028 || c == 0x2029)
      return orvel_base::fail(
          "A word with spaces or line breaks in it cannot be added to the dictionary.");
  }
  return orvel_base::ok();
}

std::string debian_package(const std::string& code) {
  // Debian gives most languages one package for every country; these are
  // the ones that name the country as well.
  static const std::set<std::string> by_country = {
      "en_GB", "en_US", "en_AU", "en_CA", "en_ZA", "de_DE", "de_AT", "de_CH",
      "pt_PT", "pt_BR", "es_AR", "es_MX", "gl_ES", "ar_SA", "bn_BD", "ko_KR"};
  // Both spellings of a code give one answer: "de-AT" becomes "de_AT", which is in the set and
  // gives "hunspell-de-at", while "fr-FR" is not and falls back to "hunspell-fr".
  std::string c = code;
  std::replace(c.begin(), c.end(), '-', '_');
  auto cut = c.find('_');
  std::string lang = c.substr(0, cut);
  std::string pick = by_country.count(c) ? c : lang;
  std::string out = "hunspell-";
  for (char ch : pick) out += ch == '_' ? '-' : orvel_base::ascii_lower(ch);
  return out;
}

// ---- Checker ------------------------------------------------------------------------------

Result<std::unique_ptr<Checker>> Checker::load(const Dictionary& d,
                                               const std::vector<std::string>& own) {
  // Hunspell reads its files itself and says nothing when it cannot: check
  // first so a missing or unreadable file is a sentence, not an empty checker.
  for (const auto& p : {d.aff, d.dic}) {
    auto opened = orvel_base::open_regular(p);
    if (!opened)
      return fail("The " + d.code + " dictionary could not be read (" + opened.error() + ").");
  }
  std::unique_ptr<Checker> c(new Checker());
  c->hunspell_ = std::make_unique<Hunspell>(d.aff.c_str(), d.dic.c_str());
  c->encoding_ = c->hunspell_->get_dict_encoding();
  if (c->encoding_.empty()) c->encoding_ = "ISO8859-1";  // Hunspell's default without SET
  // Comes after encoding_ is settled, because add() converts each word to that encoding.
  for (const auto& w : own) c->add(w);
  return c;
}

// Defined here because the header only declares Hunspell, and deleting it needs the complete type.
Checker::~Checker() = default;

std::optional<std::string> Checker::to_dictionary(const std::string& utf8) const {
  // Composing first lets more words convert: "e" with a combining acute accent becomes the single
  // U+00E9, which ISO8859-1 can hold.
  std::string n = nfc(utf8);
  if (is_utf8(encoding_)) return n;
  return convert(n, encoding_, "UTF-8");
}

std::vector<bool> Checker::check(const std::vector<std::string>& words) {
  std::vector<bool> out;
  out.reserve(words.size());
  // Held for the whole batch, so a long list makes other users of this checker wait.
  std::lock_guard lock(mutex_);
  for (const auto& w : words) {
    // Still pushes an answer, because callers match answers to words by position.
    if (w.size() > kLongestWord) {
      out.push_back(true);
      continue;
    }
    auto d = to_dictionary(w);
    out.push_back(!d || d->empty() || hunspell_->spell(*d));
  }
  return out;
}

std::vector<std::string> Checker::suggest(const std::string& word) {
  std::vector<std::string> out;
  if (word.size() > kLongestWord) return out;
  auto d = to_dictionary(word);
  if (!d || d->empty()) return out;
  std::vector<std::string> got;
  {
    // Only the Hunspell call needs the lock; encoding_ does not change once load() has returned.
    std::lock_guard lock(mutex_);
    got = hunspell_->suggest(*d);
  }
  for (const auto& s : got) {
    auto u = is_utf8(encoding_) ? std::optional<std::string>(s) : convert(s, "UTF-8", encoding_);
    // A suggestion that does not convert to valid UTF-8 is dropped alone.
    if (u && g_utf8_validate(u->data(), static_cast<gssize>(u->size()), nullptr)) out.push_back(*u);
  }
  return out;
}

// Changes only the loaded instance, and a word the encoding cannot hold is ignored.
// Shared::keep_word is what writes to disk, and it does not touch a loaded checker.
void Checker::add(const std::string& word) {
  auto d = to_dictionary(word);
  if (!d || d->empty()) return;
  std::lock_guard lock(mutex_);
  hunspell_->add(*d);
}

// ---- Shared -------------------------------------------------------------------------------

struct Shared::Slot {
  std::mutex mutex;  // held while the checker loads
  // Null until a load succeeds.
  std::shared_ptr<Checker> checker;
};

// Kept behind a pointer so that Shared can be moved, which mutexes cannot. Nothing else here is
// locked while slots_mutex or words_mutex is held; both are taken inside longer locks, by
// install() and checker(), so keep them innermost to avoid a deadlock.
struct Shared::Inner {
  mutable std::mutex manifest_mutex;  // held while the index is fetched
  std::optional<Index> manifest;
  std::mutex install_mutex;
  std::mutex slots_mutex;
  // Shared pointers, so a slot erased by forget() lives on for a thread still loading into it.
  std::map<std::string, std::shared_ptr<Slot>> slots;
  std::mutex words_mutex;  // the own word lists, read and written whole
};

Shared::Shared(Config config) : config_(std::move(config)), inner_(std::make_unique<Inner>()) {}
// The value moved from is left without an Inner, so its locking methods must not be called.
Shared::Shared(Shared&&) noexcept = default;
Shared::~Shared() = default;

Shared Shared::create() {
  Config c;
  if (const char* dp = std::getenv("DICPATH")) {
    std::string s = dp;
    std::size_t start = 0;
    // The last piece sets start to one past the size, which ends the loop; an empty DICPATH gives
    // one empty piece, which add_folder drops.
    while (start <= s.size()) {
      auto end = s.find(':', start);
      if (end == std::string::npos) end = s.size();
      add_folder(c.system_folders, s.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const char* f : {"/usr/share/hunspell", "/usr/share/myspell", "/usr/share/myspell/dicts"})
    add_folder(c.system_folders, f);
  if (auto state = orvel_base::xdg_state_home()) c.store = *state / "vazovoduzed" / "spelling";
#ifdef ORVEL_DICTIONARY_INDEX
  c.index = ORVEL_DICTIONARY_INDEX;
#endif
  const char* gpl = std::getenv("ORVEL_SPELL_GPL");
  // Only the exact value "1" counts; "true" or "yes" leaves it off.
  c.gpl = gpl && std::string(gpl) == "1";
  return Shared(std::move(c));
}

// Reads the folders anew on each call, so a pack just installed or removed shows without a
// restart. A missing folder is simply skipped, and the map gives the result in order of code.
std::vector<Dictionary> Shared::dictionaries() const {
  std::map<std::string, Dictionary> found;
  if (config_.store) {
    std::error_code ec;
    for (fs::directory_iterator it(*config_.store / "dictionaries", ec), end; !ec && it != end;
         it.increment(ec)) {
      // A folder whose name begins with a dot is a pack being installed.
      if (it->is_directory(ec) && !it->path().filename().string().starts_with("."))
        scan(it->path(), false, found);
    }
  }
  for (const auto& f : config_.system_folders) scan(f, true, found);
  std::vector<Dictionary> out;
  for (auto& [code, d] : found) out.push_back(std::move(d));
  return out;
}

std::optional<Dictionary> Shared::find(const std::string& code) const {
  if (!valid_code(code)) return std::nullopt;
  for (auto& d : dictionaries())
    if (d.code == code) return d;
  return std::nullopt;
}

Result<std::shared_ptr<Checker>> Shared::checker(const std::string& code) {
  std::shared_ptr<Slot> slot;
  {
    // Held just long enough to find or make the slot, so that a slow load of one code does not
    // hold up the others.
    std::lock_guard lock(inner_->slots_mutex);
    auto& s = inner_->slots[code];
    if (!s) s = std::make_shared<Slot>();
    slot = s;
  }
  std::lock_guard lock(slot->mutex);
  // Callers that waited on the slot find the checker here. A failed load leaves it null, so the
  // next call tries again.
  if (slot->checker) return slot->checker;
  auto d = find(code);
  if (!d) return fail("There is no dictionary named " + code + ".");
  auto loaded = Checker::load(*d, own_words(code));
  if (!loaded) return fail(loaded.error());
  slot->checker = std::move(loaded.value());
  return slot->checker;
}

// Checkers already handed out stay alive and keep the old dictionary until their holders let go of
// them.
void Shared::forget(const std::string& code) {
  std::lock_guard lock(inner_->slots_mutex);
  inner_->slots.erase(code);
}

Result<Index> Shared::manifest(bool refresh) {
  if (config_.index.empty()) return fail("Downloading dictionaries is not set up in this build.");
  std::lock_guard lock(inner_->manifest_mutex);
  if (inner_->manifest && !refresh) return *inner_->manifest;
  if (!secure_url(config_.index))
    return fail("The dictionary index is not at a secure (https) address, so it was not used.");
  FetchOptions options;
  options.what = "the dictionary index";
  options.cap = kMostIndexBytes;
  options.trust = config_.trust;
  auto text = fetch_https(config_.index, options);
  if (!text) return fail(text.error());
  auto index = parse_index(*text);
  if (!index) return fail(index.error());
  // Set only once the new text has parsed, so a failed refresh leaves the earlier index in place.
  inner_->manifest = *index;
  return index;
}

std::optional<Index> Shared::held_manifest() const {
  // manifest() holds this same mutex while it downloads, so this call can wait for a fetch in
  // progress.
  std::lock_guard lock(inner_->manifest_mutex);
  return inner_->manifest;
}

// The code of the entry names a folder and is not checked again here, so pass entries that came
// from parse_index.
Status Shared::install(const IndexEntry& entry,
                       const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  if (!config_.store)
    return fail("There is no folder to keep dictionaries in, because HOME is not set.");
  // Spares a download that is bound to be refused. The size is only what the index claims, and 0
  // when it gives none, so install_pack measures the real bytes again.
  if (entry.size > kMostPackBytes)
    return fail("The " + entry.code +
                " dictionary pack is larger than 20 MiB, so it was not downloaded.");
  std::lock_guard lock(inner_->install_mutex);
  FetchOptions options;
  options.what = "the " + entry.code + " dictionary";
  options.cap = kMostPackBytes;
  options.timeout_seconds = 600;
  options.trust = config_.trust;
  options.progress = progress;
  auto bytes = fetch_https(entry.url, options);
  if (!bytes) return fail(bytes.error());
  auto installed = install_pack(*bytes, entry.sha256, entry.code, *config_.store / "dictionaries");
  // A failed install returns before forget(), so the checker in use stays loaded.
  if (!installed) return installed;
  // A checker loaded from an earlier copy of the pack is loaded again.
  forget(entry.code);
  return orvel_base::ok();
}

std::vector<std::string> Shared::own_words(const std::string& code) const {
  if (!config_.store || !valid_code(code)) return {};
  std::lock_guard lock(inner_->words_mutex);
  return read_lines(words_file(*config_.store, code));
}

// Rewrites the whole list from the lines that read_lines accepts, with the new word last. A word
// already there succeeds without a write.
Status Shared::keep_word(const std::string& code, const std::string& raw) {
  if (auto why = refuse_word(raw); !why) return fail(why.error());
  if (!config_.store)
    return fail("There is no folder to keep your own words in, because HOME is not set.");
  if (!valid_code(code)) return fail("There is no dictionary named " + code + ".");
  const std::string word = nfc(raw);
  const fs::path file = words_file(*config_.store, code);
  // Held from the read to the write; otherwise two words added at once could each start from the
  // same list and one would be lost.
  std::lock_guard lock(inner_->words_mutex);
  auto words = read_lines(file);
  if (std::find(words.begin(), words.end(), word) != words.end()) return orvel_base::ok();
  std::string text;
  for (const auto& w : words) text += w + "\n";
  text += word + "\n";
  // The line breaks count too. Exactly 1 MiB is allowed, matching the test in read_lines, so a
  // list written here is not cut when read back.
  if (text.size() > kOwnListCap)
    return fail("Your own word list for " + code +
                " is full (1 MiB), so no more words can be added.");
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return fail("Your own words could not be kept: " + ec.message() + ".");
  auto written = orvel_base::write_atomic(file, text);
  if (!written) return fail("Your own words could not be kept: " + written.error());
  return orvel_base::ok();
}

}  // namespace ruvivudod::spelling
