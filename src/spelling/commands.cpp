#include "spelling/commands.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "orvel_base/files.h"
#include "orvel_base/text.h"

namespace ruvivudod::spelling {
namespace fs = std::filesystem;
using orvel_base::fail;
using orvel_base::Result;
using orvel_base::Status;
using orvel_shell::OJson;

namespace {

constexpr std::uint64_t kLicenceCap = 1024 * 1024;

// Languages people commonly ask for, offered as available when missing: the
// dictionaries dialog names the system package that adds each.
const char* const kOffered[] = {"cs_CZ", "da_DK", "de_DE", "el_GR", "en_AU", "en_CA",
                                "en_GB", "en_US", "es_ES", "fi_FI", "fr_FR", "hu_HU",
                                "it_IT", "nb_NO", "nl_NL", "pl_PL", "pt_BR", "pt_PT",
                                "ro_RO", "ru_RU", "sk_SK", "sv_SE", "tr_TR", "uk_UA"};

std::string language_of(const std::string& code) {
  auto cut = code.find_first_of("_-");
  return code.substr(0, cut);
}

std::string downloads_off(const std::string& code) {
  return "Downloading dictionaries is not set up in this build; install the system's " +
         debian_package(code) + " package.";
}

fs::path canonical_or(const fs::path& p) {
  std::error_code ec;
  auto c = fs::canonical(p, ec);
  return ec ? p : c;
}

std::optional<std::string> read_text(const fs::path& p) {
  auto opened = orvel_base::open_regular(p);
  if (!opened) return std::nullopt;
  auto bytes = orvel_base::read_up_to(opened->fd.get(), kLicenceCap);
  if (!bytes) return std::nullopt;
  std::string t = std::move(bytes.value());
  if (t.size() > kLicenceCap) t.resize(kLicenceCap);
  if (!g_utf8_validate(t.data(), static_cast<gssize>(t.size()), nullptr)) {
    gchar* fixed = g_utf8_make_valid(t.data(), static_cast<gssize>(t.size()));
    t = fixed;
    g_free(fixed);
  }
  return t;
}

Language listed(std::string code, bool installed, std::string source, std::string package) {
  Language l;
  l.code = std::move(code);
  l.installed = installed;
  l.source = std::move(source);
  l.package = std::move(package);
  return l;
}

// The region of the person's own locale when it is one of `language`'s
// ("en_US" for "en" under LANG=en_US.UTF-8), else none.
std::optional<std::string> locale_code(const std::string& language) {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string loc = v;
    loc = loc.substr(0, loc.find_first_of(".@"));
    if (language_of(loc) == language && valid_code(loc)) return loc;
    break;
  }
  return std::nullopt;
}

// The system package for a dictionary code. Debian names some languages'
// packages by region and has none for the language alone (no hunspell-de):
// a bare language, or a region with no package of its own, is taken in the
// region of the person's locale, else in the first region offered for it
// ("de" and "de_LI" are "de_DE").
std::string package_for(const std::string& code) {
  const std::string language = language_of(code);
  if (code != language) {
    std::string named = debian_package(code);
    if (named != debian_package(language)) return named;
  }
  if (auto own = locale_code(language)) return debian_package(*own);
  for (const char* offered : kOffered)
    if (language_of(offered) == language) return debian_package(offered);
  return debian_package(code);
}

// "The dictionary index …" as it reads after a colon.
std::string lower_first(std::string s) {
  if (!s.empty()) s[0] = orvel_base::ascii_lower(s[0]);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s + ".";
}

}  // namespace

OJson Language::to_json() const {
  OJson j;
  j["code"] = code;
  j["installed"] = installed;
  j["source"] = source;
  j["variants"] = variants;
  j["package"] = package;
  j["downloadable"] = downloadable;
  j["licence"] = licence;
  return j;
}

OJson Catalogue::to_json() const {
  OJson j;
  j["languages"] = OJson::array();
  for (const auto& l : languages) j["languages"].push_back(l.to_json());
  j["online"] = online;
  j["message"] = message;
  return j;
}

OJson Prepared::to_json() const {
  OJson j;
  j["code"] = code ? OJson(*code) : OJson(nullptr);
  j["wanted"] = wanted;
  j["package"] = package;
  j["downloads"] = downloads;
  return j;
}

OJson SpellState::to_json() const {
  OJson j;
  j["enabled"] = enabled;
  j["languages"] = languages;
  j["missing"] = missing ? OJson(*missing) : OJson(nullptr);
  return j;
}

std::string hunspell_code(const std::string& tag) {
  std::string out;
  bool first = true;
  std::size_t start = 0;
  while (start <= tag.size()) {
    auto end = tag.find_first_of("_-", start);
    if (end == std::string::npos) end = tag.size();
    std::string part = tag.substr(start, end - start);
    if (!first) out += '_';
    for (char c : part) {
      // The language in lower case, a two-letter region in upper case,
      // a script ("Latn") as written.
      if (first)
        out += orvel_base::ascii_lower(c);
      else if (part.size() == 2)
        out += static_cast<char>(g_ascii_toupper(c));
      else
        out += c;
    }
    first = false;
    start = end + 1;
  }
  return out;
}

Result<Catalogue> spell_languages(Shared& shared, bool refresh) {
  // The folders are read again on every call; `refresh` fetches the
  // dictionary index again too.
  Catalogue cat;
  std::map<fs::path, std::size_t> by_files;
  for (const auto& d : shared.dictionaries()) {
    auto files = canonical_or(d.aff);
    auto seen = by_files.find(files);
    if (seen != by_files.end()) {
      // Another name for the same files ("fr_BE" for "fr"): listed with it.
      cat.languages[seen->second].variants.push_back(d.code);
      continue;
    }
    by_files.emplace(files, cat.languages.size());
    cat.languages.push_back(
        listed(d.code, true, d.system ? "system" : "store", debian_package(d.code)));
  }
  // The shortest name of a set of variants leads it ("fr" before "fr_BE").
  for (auto& l : cat.languages) {
    std::string lead = l.code;
    for (const auto& v : l.variants)
      if (v.size() < lead.size() || (v.size() == lead.size() && v < lead)) lead = v;
    if (lead != l.code) {
      std::replace(l.variants.begin(), l.variants.end(), lead, l.code);
      l.code = lead;
    }
    std::sort(l.variants.begin(), l.variants.end());
  }
  std::sort(cat.languages.begin(), cat.languages.end(),
            [](const Language& a, const Language& b) { return a.code < b.code; });
  // A code is served by a dictionary of that name (or another name for its
  // files), or by the bare language's dictionary.
  auto served = [&](const std::string& code) {
    for (const auto& l : cat.languages) {
      if (l.code == code || l.code == language_of(code) ||
          std::find(l.variants.begin(), l.variants.end(), code) != l.variants.end())
        return true;
    }
    return false;
  };
  // With a dictionary index, what it offers (GPL packs only with the switch),
  // then the common languages it lacks, by their system packages.
  if (!shared.config().index.empty()) {
    auto index = shared.manifest(refresh);
    if (index) {
      cat.online = true;
      for (const auto& e : index->entries) {
        if ((e.gpl && !shared.config().gpl) || served(e.code)) continue;
        Language l = listed(e.code, false, "available", debian_package(e.code));
        l.downloadable = true;
        l.licence = e.licence;
        cat.languages.push_back(std::move(l));
      }
    } else {
      cat.message = "The list of dictionaries to download could not be fetched: " +
                    lower_first(index.error());
    }
  }
  for (const char* code : kOffered) {
    if (served(code) || std::any_of(cat.languages.begin(), cat.languages.end(),
                                    [&](const Language& l) { return l.code == code; }))
      continue;
    cat.languages.push_back(listed(code, false, "available", debian_package(code)));
  }
  if (shared.config().index.empty())
    cat.message =
        "Downloading dictionaries is not set up in this build: a language is added by "
        "installing the system's hunspell package for it.";
  return cat;
}

Result<Prepared> spell_resolve(Shared& shared, const std::string& lang) {
  Prepared p;
  p.wanted = lang;
  p.downloads = !shared.config().index.empty();
  std::string want = hunspell_code(lang);
  if (!valid_code(want)) return p;
  p.package = package_for(want);
  auto all = shared.dictionaries();
  auto has = [&](const std::string& code) {
    return std::any_of(all.begin(), all.end(), [&](const Dictionary& d) { return d.code == code; });
  };
  if (has(want)) {
    p.code = want;
    return p;
  }
  const std::string language = language_of(want);
  // The bare language, then the region of the person's own locale, then the
  // first dictionary of the language by code.
  if (has(language)) {
    p.code = language;
    return p;
  }
  if (auto own = locale_code(language); own && has(*own)) {
    p.code = *own;
    return p;
  }
  for (const auto& d : all) {
    if (language_of(d.code) == language) {
      p.code = d.code;
      return p;
    }
  }
  return p;
}

Result<std::vector<bool>> spell_check_words(Shared& shared, const std::string& code,
                                            const std::vector<std::string>& words) {
  if (words.size() > kMostWords) return fail("At most 10,000 words can be checked at once.");
  auto checker = shared.checker(code);
  if (!checker) return fail(checker.error());
  return checker.value()->check(words);
}

Result<std::vector<std::string>> spell_suggest(Shared& shared, const std::string& code,
                                               const std::string& word) {
  auto checker = shared.checker(code);
  if (!checker) return fail(checker.error());
  return checker.value()->suggest(word);
}

Status spell_add(Shared& shared, const std::string& code, const std::string& word) {
  if (auto why = refuse_word(word); !why) return fail(why.error());
  if (!shared.find(code)) return fail("There is no dictionary named " + code + ".");
  auto kept = shared.keep_word(code, word);
  if (!kept) return kept;
  auto checker = shared.checker(code);
  if (checker) checker.value()->add(word);
  return orvel_base::ok();
}

Status spell_remove(Shared& shared, const std::string& code) {
  auto d = shared.find(code);
  if (!d) return fail("There is no dictionary named " + code + ".");
  if (d->system)
    return fail("The " + code + " dictionary came with the system; it is removed by removing the " +
                debian_package(code) + " package.");
  std::error_code ec;
  fs::remove_all(d->aff.parent_path(), ec);
  shared.forget(code);
  if (ec) return fail("The " + code + " dictionary could not be removed: " + ec.message() + ".");
  return orvel_base::ok();
}

Status spell_download(Shared& shared, const std::string& code, const DownloadProgress& progress) {
  if (!valid_code(code)) return fail("There is no dictionary named " + code + ".");
  if (shared.find(code)) return orvel_base::ok();
  if (shared.config().index.empty()) return fail(downloads_off(code));
  auto held = shared.held_manifest();
  const IndexEntry* entry = held ? held->find(code) : nullptr;
  if (!entry) {
    // Not in the index as last fetched (or none was): fetch it again.
    auto fetched = shared.manifest(true);
    if (!fetched) return fail(fetched.error());
    held = std::move(fetched).value();
    entry = held->find(code);
  }
  if (!entry)
    return fail("The dictionary index has no " + code + " dictionary; install the system's " +
                debian_package(code) + " package.");
  if (entry->gpl && !shared.config().gpl)
    return fail("The " + code +
                " dictionary is under the GPL, which this build installs only when "
                "ORVEL_SPELL_GPL=1 is set.");
  return shared.install(*entry, progress);
}

Result<std::optional<std::string>> spell_licence(Shared& shared, const std::string& code) {
  auto d = shared.find(code);
  if (!d) return fail("There is no dictionary named " + code + ".");
  std::vector<fs::path> tries;
  if (!d->system) {
    for (const char* n : {"LICENSE", "LICENCE", "COPYING", "README.txt", "README"})
      tries.push_back(d->aff.parent_path() / n);
  } else {
    tries.push_back(fs::path("/usr/share/doc") / debian_package(code) / "copyright");
    tries.push_back(fs::path("/usr/share/doc") / debian_package(language_of(code)) / "copyright");
  }
  for (const auto& p : tries)
    if (auto t = read_text(p)) return std::optional<std::string>(*t);
  return std::optional<std::string>();
}

}  // namespace ruvivudod::spelling
