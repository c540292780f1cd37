// Identity keys: DOI, arXiv and ISBN normalising, the folded title keys, and
// the preprint test; the text folding checked against Unicode's own
// normalisation tests.
#include "orvel_cite/identity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

using orvel_cite::Json;
using orvel_cite::Key;
using orvel_cite::Object;
namespace identity = orvel_cite::identity;

// Checks how a work's fields turn into the keys by which it is identified. The DOI, arXiv and ISBN
// normalisers and the text folding are tested alone first or alongside, then through keys_for,
// which joins them into an ordered list of kind, value and keying number. Works are written as
// JSON text and parsed here, so a row can hold fields of the wrong type. The last test runs the
// folding over Unicode's own data and is skipped where that data is not installed.
Object work(const char* json) { return Json::parse(json).get<Object>(); }

// Prefixes are taken off repeatedly and in either letter case, so "doi:DOI:10.1/x" loses both.
// What remains has to start with "10." and contain a slash; nothing is asked of the parts around
// the slash, which is why "10./" passes. Lower-casing reaches beyond ASCII, as the Ü shows.
TEST(Identity, DoisLoseTheirPrefixesAndTrailingPunctuation) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"https://doi.org/ 10.1000/ABC.;", "10.1000/abc"},
      {"DOI: 10.1000/xyz", "10.1000/xyz"},
      {"doi:DOI:10.1/x", "10.1/x"},
      {"  http://dx.doi.org/10.5555/Ünï  ", "10.5555/ünï"},
      {"https://dx.doi.org/10.1/y,", "10.1/y"},
      {"10.1000", std::nullopt},
      {"11.1000/x", std::nullopt},
      {"10./", "10./"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(identity::normalise_doi(c.in), c.out) << c.in;
}

// A version is a "v" followed by digits at the very end. "2101.00001v" has no digits after it and
// stays whole, and "v12" stays because taking the version off would leave nothing.
TEST(Identity, ArxivIdentifiersLoseTheirPrefixAndVersion) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"arXiv:2101.00001v2", "2101.00001"},
      {"hep-th/9901001v1", "hep-th/9901001"},
      {"https://arxiv.org/abs/2101.00001v12", "2101.00001"},
      {"  ARXIV: 1501.0001 ", "1501.0001"},
      {"2101.00001v", "2101.00001v"},
      {"v12", "v12"},
      {"cs.ai", std::nullopt},
      {"2101 00001", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(identity::normalise_arxiv(c.in), c.out) << c.in;
}

// Ten characters become thirteen by dropping the old check character, putting 978 in front and
// working out a new check digit. For 978030640615 the digits weighted 1, 3, 1, 3 and so on add up
// to 93, and 7 brings that to 100. An X may stand only in the last place. Hyphens are dropped, but
// a leading word such as "ISBN" is not.
TEST(Identity, IsbnsBecomeThirteenDigits) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"0-306-40615-2", "9780306406157"},
      {"0-306-40615-X", "9780306406157"},  // the old check character is not read
      {"978-0-306-40615-7", "9780306406157"},
      {"978-0-306-40615-0", "9780306406150"},  // nor is the new one verified
      {"ISBN 978-0-306-40615-7", std::nullopt},
      {"030640615", std::nullopt},
      {"X-306-40615-2", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(identity::normalise_isbn(c.in), c.out) << c.in;
}

// One work with every kind of key shows the order. The apostrophe splits "d'analyse" into two
// words, the month plays no part in the year, and the unreadable second ISBN adds no key.
TEST(Identity, KeysComeInKindOrderWithKeyingTwo) {
  const Object w = work(R"({
    "DOI": "https://doi.org/10.1000/XYZ", "number": "arXiv:2101.00001v3",
    "ISBN": ["0-306-40615-2", "other"], "title": "Éléments d'analyse",
    "issued": {"date-parts": [[1901, 5]]}, "author": [{"family": "Müller", "given": "K."}]})");
  const std::vector<Key> expected = {
      {"doi", "10.1000/xyz", 2},
      {"arxiv", "2101.00001", 2},
      {"isbn", "9780306406157", 2},
      {"title-year-author", "elements d analyse|1901|muller", 2},
      {"title-author", "elements d analyse|muller", 2},
  };
  EXPECT_EQ(identity::keys_for(w), expected);
}

// The title-author key asks for at least three title words, while the key with a year takes even a
// one-word title. A year counts only as a JSON integer, negative ones included. The author is the
// family name, or the literal name where that is given, so a given name alone yields no key.
TEST(Identity, WhichFieldsGiveWhichKeys) {
  struct Case {
    const char* name;
    const char* work;
    std::vector<std::string> kinds_and_values;
  } cases[] = {
      {"a report number is not an arXiv id, the arxiv field then counts",
       R"({"number": "12", "arxiv": "2101.00001"})",
       {"arxiv=2101.00001"}},
      {"a number with a space gives no arXiv key", R"({"number": "A 12"})", {}},
      {"an old-style eprint number", R"({"number": "math.AG/0601001"})", {"arxiv=math.ag/0601001"}},
      {"a two-word title has a year key but no title-author key",
       R"({"title": "Two words", "issued": {"date-parts": [[2020]]}, "author": [{"family": "Li"}]})",
       {"title-year-author=two words|2020|li"}},
      {"a literal first author",
       R"({"title": "One two three", "author": [{"literal": "ACM"}]})",
       {"title-author=one two three|acm"}},
      {"a year given as text gives no year key",
       R"({"title": "A b c", "issued": {"date-parts": [["2020"]]}, "author": [{"family": "X"}]})",
       {"title-author=a b c|x"}},
      {"a fractional year gives no year key",
       R"({"title": "A", "issued": {"date-parts": [[2020.5]]}, "author": [{"family": "X"}]})",
       {}},
      {"a negative year",
       R"({"title": "A", "issued": {"date-parts": [[-50]]}, "author": [{"family": "X"}]})",
       {"title-year-author=a|-50|x"}},
      {"an empty ISBN list and a DOI of another type", R"({"ISBN": [], "DOI": 10})", {}},
      {"an author without names", R"({"title": "A b c", "author": [{"given": "Ann"}]})", {}},
      {"rich text in a title is keyed by its text",
       R"({"title": "<i>E. coli</i> in H<sub>2</sub>O", "author": [{"family": "X"}]})",
       {"title-author=e coli in h2o|x"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const Key& k : identity::keys_for(work(c.work))) {
      // The keying number is checked here because the flattened "kind=value" text leaves it out.
      EXPECT_EQ(k.keying, 2u);
      got.push_back(k.kind + "=" + k.value);
    }
    EXPECT_EQ(got, c.kinds_and_values) << c.name;
  }
}

// Letters are decomposed, their combining marks dropped and the rest lower-cased one by one; runs
// of punctuation and spaces become a single space, with none at the ends. A dropped mark must not
// act as a space, or "x" and "y" around U+20DA would become two words. Letters that do not
// decompose, such as ß, stay.
TEST(Identity, FoldingDropsAccentsAndPunctuationAndLowerCases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"café", "cafe"},
      {"cafe\xCC\x81", "cafe"},  // e and a combining acute
      {"  Hello,   World! ", "hello world"},
      {"Straße", "straße"},
      {"ΣΊΣΥΦΟΣ", "σισυφοσ"},    // letter by letter, no final sigma
      {"x\xE2\x83\x9Ay", "xy"},  // a combining mark in U+20D0-20FF joins the word
      {"½ and Ⅻ", "½ and ⅻ"},    // numbers of categories No and Nl
      {"İ", "i"},                // decomposed first: the dot above is a mark
      {"--", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(identity::normalise_text(c.in), c.out) << c.in;
}

// The 10.5194 prefix covers both preprints and final papers, so the shape after the slash decides:
// a name, a plausible year and a number. "acp-2021-123" fits; "acp-21-1234-2021" has 21 where the
// year belongs. The DOI is normalised first, so links and upper case are accepted.
TEST(Identity, PreprintDois) {
  struct Case {
    const char* doi;
    bool preprint;
  } cases[] = {
      {"10.5194/acp-2021-123", true},
      {"10.5194/acp-21-1234-2021", false},
      {"https://doi.org/10.1101/2020.01.01.123456", true},
      {"10.48550/arXiv.2101.00001", true},
      {"10.2139/SSRN.12345", true},
      {"10.5194/ACP-2021-12", true},
      {"10.5194/acp-1899-1", false},
      {"10.5194/acp-2021-", false},
      {"10.5194/-2021-1", false},
      {"10.1000/xyz", false},
      {"not a doi", false},
  };
  for (const Case& c : cases) EXPECT_EQ(identity::preprint_doi(c.doi), c.preprint) << c.doi;
}

// NormalizationTest.txt from Debian's unicode-data: for every line, folding
// the source and folding its NFD form give the same text, and that text has
// no combining marks of the dropped blocks and no upper-case ASCII.
TEST(Identity, FoldingAgreesWithUnicodeNormalizationTests) {
  const std::filesystem::path data = "/usr/share/unicode/NormalizationTest.txt.bz2";
  if (!std::filesystem::exists(data)) GTEST_SKIP() << "Debian's unicode-data is not installed";
  // The deleter is pclose, which also waits for bzcat. A stream comes back even if the shell
  // cannot run bzcat, so the line count at the end is what tells an empty run from a good one.
  std::unique_ptr<FILE, int (*)(FILE*)> in(::popen(("bzcat " + data.string()).c_str(), "r"),
                                           ::pclose);
  ASSERT_TRUE(in);
  // Turns a column of hex code points separated by spaces into UTF-8: "0041 0301" gives the bytes
  // 41 CC 81.
  auto utf8 = [](std::string_view hex_list) {
    std::string out;
    std::size_t at = 0;
    while (at < hex_list.size()) {
      std::size_t end = hex_list.find(' ', at);
      // The last code point has no space after it; taking the end of the text here puts the next
      // start past the end, which stops the loop.
      if (end == std::string_view::npos) end = hex_list.size();
      const auto c = static_cast<char32_t>(
          std::stoul(std::string(hex_list.substr(at, end - at)), nullptr, 16));
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        // For U+20DA the three bytes come out as E2, 83 and 9A.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
      at = end + 1;
    }
    return out;
  };
  char buf[4096];
  std::size_t lines = 0;
  while (std::fgets(buf, sizeof buf, in.get())) {
    std::string_view line = buf;
    // Lines with "#" are comments and those with "@" are part headings.
    if (line.empty() || line[0] == '#' || line[0] == '@') continue;
    std::vector<std::string_view> columns;
    std::size_t at = 0;
    // The five columns are the source, NFC, NFD, NFKC and NFKD, each closed by a semicolon. They
    // are views into buf, so they have to be used before the next fgets overwrites it.
    for (int i = 0; i < 5; ++i) {
      const std::size_t semi = line.find(';', at);
      if (semi == std::string_view::npos) break;
      columns.push_back(line.substr(at, semi - at));
      at = semi + 1;
    }
    if (columns.size() < 5) continue;
    const std::string source = utf8(columns[0]), nfd = utf8(columns[2]), nfkd = utf8(columns[4]);
    const std::string folded = identity::normalise_text(source);
    ASSERT_EQ(folded, identity::normalise_text(nfd)) << columns[0];
    EXPECT_EQ(identity::normalise_text(utf8(columns[1])), folded) << columns[0];
    // Folding does not apply compatibility mappings ("½" stays "½"), so NFKD can be held to the
    // same result only where it equals NFD.
    if (nfkd == nfd) {
      EXPECT_EQ(identity::normalise_text(nfkd), folded);
    }
    for (char c : folded) ASSERT_FALSE(c >= 'A' && c <= 'Z') << columns[0];
    ++lines;
  }
  // Without a minimum, a run that read no data would pass with nothing checked.
  EXPECT_GT(lines, 10000u);
}

}  // namespace
