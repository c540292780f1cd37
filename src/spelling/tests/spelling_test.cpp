// The spelling state and commands against small dictionaries made here and,
// where installed, Debian's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "spelling/commands.h"

namespace fs = std::filesystem;
using namespace ruvivudod::spelling;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/spelling-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

// Makes the parent folders as needed. The stream is a temporary, so the file is flushed and closed
// when the statement ends, before a dictionary is loaded from it.
void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A Latin-1 dictionary: its words are written in ISO 8859-1 bytes, so a word
// reaches Hunspell right only when it was converted from UTF-8.
void latin1_dictionary(const fs::path& folder, const std::string& code) {
  // In ISO 8859-1 the byte e9 is é and ef is ï. Either one alone, as it stands here, would not be
  // valid UTF-8.
  write(folder / (code + ".aff"), "SET ISO8859-1\nTRY aeioucfnhlr\xe9\xef\n");
  write(folder / (code + ".dic"), "4\ncaf\xe9\nna\xefve\nhello\nworld\n");
}

// The same folder gives the same paths each time, so a second state built from config_in(t) acts
// as a restart of the first. The store is not created here; whatever writes to it has to make the
// folders.
Config config_in(const TempDir& t) {
  Config c;
  c.system_folders = {t.path / "system"};
  c.store = t.path / "state" / "vazovoduzed" / "spelling";
  return c;
}

bool debian_has(const char* code) {
  return fs::exists(fs::path("/usr/share/hunspell") / (std::string(code) + ".aff"));
}

}  // namespace

TEST(SpellingCheck, Latin1DictionaryTakesAndGivesUtf8) {
  TempDir t;
  latin1_dictionary(t.path / "system", "xx_LA");
  Shared s(config_in(t));
  // "café" precomposed and decomposed (e + combining acute) are one word.
  auto r = spell_check_words(s, "xx_LA",
                             {"café", "cafe\xcc\x81", "cafe", "naïve", "hello", "日本", "helo"});
  ASSERT_TRUE(r) << r.error();
  // "cafe" is wrong because the accent counts. "日本" passes because Latin-1 cannot write it: a word
  // the dictionary could not hold is not marked as a mistake.
  EXPECT_EQ(r.value(), (std::vector<bool>{true, true, false, true, true, true, false}));
  auto sug = spell_suggest(s, "xx_LA", "cafe");
  ASSERT_TRUE(sug) << sug.error();
  // The suggestion must come back as UTF-8, not as the dictionary's own single byte for é.
  EXPECT_NE(std::find(sug->begin(), sug->end(), "café"), sug->end());
  // A word the encoding cannot write has nothing to suggest.
  auto none = spell_suggest(s, "xx_LA", "日本");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(SpellingCheck, LimitsOnWordsAndCalls) {
  TempDir t;
  latin1_dictionary(t.path / "system", "xx_LA");
  Shared s(config_in(t));
  auto long_word = spell_check_words(s, "xx_LA", {std::string(101, 'q'), std::string(100, 'q')});
  ASSERT_TRUE(long_word);
  // The limit is 100 characters: the word of 101 is passed as correct without a check, while the
  // one of exactly 100 is looked up and found wrong.
  EXPECT_EQ(long_word.value(), (std::vector<bool>{true, false}));
  std::vector<std::string> many(kMostWords + 1, "hello");
  auto refused = spell_check_words(s, "xx_LA", many);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "At most 10,000 words can be checked at once.");
  // One word fewer makes exactly 10,000, which is still allowed; the call before was refused
  // whole, not cut short.
  many.pop_back();
  EXPECT_TRUE(spell_check_words(s, "xx_LA", many));
}

TEST(SpellingCheck, CodesThatAreNotDictionariesAreRefusedBeforeAnyPath) {
  TempDir t;
  latin1_dictionary(t.path / "system", "xx_LA");
  // A complete dictionary one level above the system folder. "../secret" would reach it if the
  // code were joined to the path unchecked, and then "secret" would be a known word.
  write(t.path / "secret.aff", "SET UTF-8\n");
  write(t.path / "secret.dic", "1\nsecret\n");
  Shared s(config_in(t));
  for (const std::string code : {"../secret", "xx_LA/../../secret", "", "x", "zz_ZZ", "/etc/x"}) {
    auto r = spell_check_words(s, code, {"secret"});
    ASSERT_FALSE(r) << code;
    // "zz_ZZ" has the form of a code and is merely not installed, yet it gets the same sentence as
    // the malformed ones.
    EXPECT_EQ(r.error(), "There is no dictionary named " + code + ".");
    // Adding has to refuse these codes too, since the file of own words is named after the code.
    EXPECT_FALSE(spell_add(s, code, "word"));
  }
}

TEST(SpellingOwnWords, AddedWordSurvivesARestartAndIsKeptOneALine) {
  TempDir t;
  latin1_dictionary(t.path / "system", "xx_LA");
  {
    // This state ends with the block, so what the next one knows can only have come from the file.
    Shared s(config_in(t));
    ASSERT_FALSE(spell_check_words(s, "xx_LA", {"Zorblax"})->at(0));
    ASSERT_TRUE(spell_add(s, "xx_LA", "Zorblax"));
    ASSERT_TRUE(spell_add(s, "xx_LA", "Zorblax"));  // a second time adds nothing
    ASSERT_TRUE(spell_add(s, "xx_LA", "fiancé"));
    EXPECT_TRUE(spell_check_words(s, "xx_LA", {"Zorblax"})->at(0));
  }
  Shared again(config_in(t));
  auto r = spell_check_words(again, "xx_LA", {"Zorblax", "fiancé", "Zorblux"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value(), (std::vector<bool>{true, true, false}));
  std::ifstream f(*config_in(t).store / "words" / "xx_LA.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), {});
  // The words stand in the order they were added, the repeated one once, and in UTF-8 although the
  // dictionary itself is Latin-1.
  EXPECT_EQ(text, "Zorblax\nfiancé\n");
}

TEST(SpellingOwnWords, WordsThatCannotBeKeptAreRefusedWithASentence) {
  TempDir t;
  latin1_dictionary(t.path / "system", "xx_LA");
  Shared s(config_in(t));
  const std::string spaces =
      "A word with spaces or line breaks in it cannot be added to the dictionary.";
  struct Case {
    std::string word, why;
  };
  // The bytes c2 a0 are a no-break space in UTF-8 and 07 is a control character; both get the same
  // answer as a plain space. The byte ff never occurs in UTF-8, so that word is refused as text
  // before its form matters.
  for (const auto& c : std::vector<Case>{
           {"two words", spaces},
           {"line\nbreak", spaces},
           {"tab\tbed", spaces},
           {"nb\xc2\xa0sp", spaces},
           {"bell\x07", spaces},
           {std::string(101, 'a'),
            "A word of more than 100 characters cannot be added to the dictionary."},
           {"", "There is no word to add."},
           {"bad\xff", "That word is not valid text."},
       }) {
    auto r = spell_add(s, "xx_LA", c.word);
    ASSERT_FALSE(r) << c.word;
    EXPECT_EQ(r.error(), c.why) << c.word;
  }
  // 100 characters of two bytes each are still one word.
  std::string long_ok;
  for (int i = 0; i < 100; ++i) long_ok += "é";
  // These are 200 bytes, so a limit that counted bytes would refuse the word.
  EXPECT_TRUE(spell_add(s, "xx_LA", long_ok));
  // After a successful add, no temporary file is left beside the list of words.
  EXPECT_FALSE(fs::exists(*config_in(t).store / "words" / "xx_LA.txt.tmp"));
}

TEST(SpellingOwnWords, WithoutAStoreNothingIsKept) {
  TempDir t;
  latin1_dictionary(t.path / "system", "xx_LA");
  Config c = config_in(t);
  c.store.reset();
  Shared s(c);
  auto r = spell_add(s, "xx_LA", "Zorblax");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "There is no folder to keep your own words in, because HOME is not set.");
  // Only keeping words needs the store; checking against a system dictionary goes on without it.
  EXPECT_TRUE(spell_check_words(s, "xx_LA", {"hello"}));
}

TEST(SpellingOwnWords, EightThreadsCheckAndAddAtOnce) {
  TempDir t;
  latin1_dictionary(t.path / "system", "xx_LA");
  latin1_dictionary(t.path / "system", "yy_LA");
  Shared s(config_in(t));
  // The threads only count what went wrong, and the test judges the sum once they have all been
  // joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      // Odd threads use one dictionary and even ones the other, so four threads share each and the
      // two are also used side by side.
      const std::string code = i % 2 ? "xx_LA" : "yy_LA";
      // The words run from "worda" to "wordh", one for each thread, so no two adds are the same
      // word.
      const std::string mine = "word" + std::string(1, static_cast<char>('a' + i));
      for (int n = 0; n < 50; ++n) {
        auto r = spell_check_words(s, code, {"café", "hello", "cafe"});
        if (!r || r.value() != std::vector<bool>{true, true, false}) ++failures;
        // Each thread adds its word in the eleventh round and must find it in every later one,
        // while the others go on checking and adding.
        if (n == 10 && !spell_add(s, code, mine)) ++failures;
        if (n > 10 && !spell_check_words(s, code, {mine})->at(0)) ++failures;
        if (!spell_suggest(s, code, "helo")) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  Shared again(config_in(t));
  // Read by a fresh state, so a word lost when two threads wrote the same file would show up as
  // fewer than four.
  EXPECT_EQ(again.own_words("xx_LA").size(), 4u);
  EXPECT_EQ(again.own_words("yy_LA").size(), 4u);
}

TEST(SpellingCatalogue, ResolvesTagsToTheDictionaryThatServesThem) {
  TempDir t;
  for (const char* code : {"en_GB", "en_US", "fr", "pt_BR"})
    latin1_dictionary(t.path / "system", code);
  Shared s(config_in(t));
  // LC_ALL and LC_MESSAGES take precedence over LANG, so they are cleared to make en_US the locale
  // whatever the machine has set.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "en_US.UTF-8", 1);
  struct Case {
    std::string tag;
    std::optional<std::string> code;
  };
  // Case and the kind of separator do not matter, so "EN-gb" finds en_GB. Without an exact match
  // the locale's region decides, as for "en-AU", and failing that another dictionary of the
  // language serves, as for "pt". A tag that finds nothing is still a success, with no code.
  for (const auto& c : std::vector<Case>{{"en-GB", "en_GB"},
                                         {"EN-gb", "en_GB"},
                                         {"en", "en_US"},  // the locale's region
                                         {"en-AU", "en_US"},
                                         {"fr-CA", "fr"},
                                         {"pt", "pt_BR"},
                                         {"de", std::nullopt},
                                         {"", std::nullopt},
                                         {"../en_GB", std::nullopt}}) {
    auto r = spell_resolve(s, c.tag);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, c.code) << c.tag;
    // The tag comes back as it was asked, so "EN-gb" is not rewritten.
    EXPECT_EQ(r->wanted, c.tag);
  }
}

TEST(SpellingCatalogue, ATagWithoutADictionaryNamesTheSystemPackageThatAddsOne) {
  TempDir t;
  latin1_dictionary(t.path / "system", "fr");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "en_US.UTF-8", 1);
  Shared s(config_in(t));
  // Debian names these by region; a bare language, or a region it has no
  // package for, is taken in the locale's region, else in the first offered.
  for (const auto& [tag, package] :
       std::vector<std::pair<std::string, std::string>>{{"de", "hunspell-de-de"},
                                                        {"de-AT", "hunspell-de-at"},
                                                        {"de-LI", "hunspell-de-de"},
                                                        {"en", "hunspell-en-us"},
                                                        {"en-GB", "hunspell-en-gb"},
                                                        {"nl", "hunspell-nl"},
                                                        {"pt", "hunspell-pt-br"},
                                                        {"fr", "hunspell-fr"},
                                                        {"fr-CA", "hunspell-fr"}}) {
    auto r = spell_resolve(s, tag);
    ASSERT_TRUE(r) << tag;
    // With en_US as the locale, "en" gives en-us. There is no German package for the US, so "de"
    // falls to the first one offered, de-de, and so does "de-LI".
    EXPECT_EQ(r->package, package) << tag;
    EXPECT_FALSE(r->downloads) << tag;
  }
  // A tag that is no language tag names no package, so the text in it never ends up in a package
  // name.
  EXPECT_EQ(spell_resolve(s, "../en_GB")->package, "");
  const auto json = spell_resolve(s, "de")->to_json();
  // A missing code is written as null.
  EXPECT_EQ(json["code"], nullptr);
  EXPECT_EQ(json["package"], "hunspell-de-de");
  EXPECT_EQ(json["downloads"], false);
  // A build with a dictionary index downloads them; resolving fetches nothing.
  Config online = config_in(t);
  // Names under .invalid never resolve, so this test cannot depend on a real service.
  online.index = "https://dictionaries.invalid/index.json";
  Shared with_index(online);
  EXPECT_TRUE(spell_resolve(with_index, "de")->downloads);
}

TEST(SpellingCatalogue, ListsInstalledOnceAndOffersMissingByPackage) {
  TempDir t;
  latin1_dictionary(t.path / "system", "fr");
  // Both files of fr_BE are links to those of fr, so it must be listed as a variant of fr and not
  // as a dictionary of its own.
  fs::create_symlink("fr.aff", t.path / "system" / "fr_BE.aff");
  fs::create_symlink("fr.dic", t.path / "system" / "fr_BE.dic");
  // In the store each dictionary has a folder of its own named after its code, while system
  // dictionaries lie side by side.
  latin1_dictionary(*config_in(t).store / "dictionaries" / "xx_LA", "xx_LA");
  Shared s(config_in(t));
  auto cat = spell_languages(s, true);
  ASSERT_TRUE(cat);
  const auto& l = cat->languages;
  ASSERT_GE(l.size(), 3u);
  // Installed dictionaries come before those that are only offered, which is why the first two
  // places are fixed here.
  EXPECT_EQ(l[0].code, "fr");
  EXPECT_EQ(l[0].variants, std::vector<std::string>{"fr_BE"});
  EXPECT_EQ(l[0].source, "system");
  EXPECT_EQ(l[1].code, "xx_LA");
  EXPECT_EQ(l[1].source, "store");
  auto de = std::find_if(l.begin(), l.end(), [](const Language& x) { return x.code == "de_DE"; });
  ASSERT_NE(de, l.end());
  EXPECT_FALSE(de->installed);
  EXPECT_EQ(de->package, "hunspell-de-de");
  // With fr installed, fr_FR is not offered as missing.
  EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const Language& x) { return x.code == "fr_FR"; }),
            0);
  EXPECT_FALSE(cat->online);

  auto down = spell_download(s, "de_DE");
  ASSERT_FALSE(down);
  EXPECT_EQ(down.error(),
            "Downloading dictionaries is not set up in this build; install the system's "
            "hunspell-de-de package.");
  // French has one package without a region, so the name is hunspell-fr, where de_DE above gave
  // hunspell-de-de.
  EXPECT_EQ(spell_download(s, "fr_FR").error(),
            "Downloading dictionaries is not set up in this build; install the system's "
            "hunspell-fr package.");

  // A pack in the store may be removed; a system dictionary may not.
  ASSERT_TRUE(spell_check_words(s, "xx_LA", {"hello"}));
  EXPECT_TRUE(spell_remove(s, "xx_LA"));
  EXPECT_FALSE(fs::exists(*config_in(t).store / "dictionaries" / "xx_LA"));
  EXPECT_FALSE(spell_check_words(s, "xx_LA", {"hello"}));
  auto sys = spell_remove(s, "fr");
  ASSERT_FALSE(sys);
  // The refusal names the system package that the dictionary belongs to.
  EXPECT_NE(sys.error().find("hunspell-fr"), std::string::npos);
  EXPECT_TRUE(fs::exists(t.path / "system" / "fr.aff"));
}

TEST(SpellingDebian, BritishAndFrenchDictionaries) {
  // Without these packages the test is skipped, not failed, so the suite also runs on machines
  // that lack them.
  if (!debian_has("en_GB") || !debian_has("fr_FR")) GTEST_SKIP() << "hunspell-en-gb or -fr absent";
  TempDir t;
  Config c = config_in(t);
  // Only the system folders are replaced; the store stays in the temporary folder.
  c.system_folders = {"/usr/share/hunspell"};
  Shared s(c);
  auto gb = spell_check_words(s, "en_GB", {"colour", "organise", "teh", "recieve", "Wednesday"});
  ASSERT_TRUE(gb) << gb.error();
  EXPECT_EQ(gb.value(), (std::vector<bool>{true, true, false, false, true}));
  auto sug = spell_suggest(s, "en_GB", "recieve");
  ASSERT_TRUE(sug);
  ASSERT_FALSE(sug->empty());
  // The likeliest correction has to come first, not merely be somewhere in the list.
  EXPECT_EQ(sug->front(), "receive");
  // The second word is "élève" with its accents as separate combining characters, which must match
  // the precomposed form; without accents the word is wrong.
  auto fr = spell_check_words(s, "fr_FR", {"élève", "e\xcc\x81le\xcc\x80ve", "eleve", "être"});
  ASSERT_TRUE(fr) << fr.error();
  EXPECT_EQ(fr.value(), (std::vector<bool>{true, true, false, true}));
  auto licence = spell_licence(s, "en_GB");
  ASSERT_TRUE(licence);
  ASSERT_TRUE(licence->has_value());
  EXPECT_NE(licence->value().find("Copyright"), std::string::npos);
}
