// The shared checks: the twins table both sides read (tests/fixtures/docmodel/
// twins.json, native column), the edge cases of each check, White_Space
// against Debian's PropList.txt and FNV-1a against Go's golden vectors.
#include "docx_model/validators.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <tuple>

#include "docx_model/json.h"
#include "fixture.h"
#include "orvel_base/text.h"

namespace orvel_docx::testing {
namespace {

using namespace docx_model;
using nlohmann::json;

json lm(const std::optional<LevelMark>& m) {
  if (!m) return nullptr;
  return {{"align", m->align},
          {"suffix", m->suffix},
          {"restart", m->restart ? json(*m->restart) : json(nullptr)}};
}

json lb(const std::optional<LevelBullet>& b) {
  if (!b) return nullptr;
  return {{"chars", b->chars}, {"font", b->font}};
}

// The native function a twins row names, on its input.
json native(const std::string& fn, json in) {
  auto s = [&](int i) { return in.at(i).get<std::string>(); };
  if (fn == "fnv_hex") return fnv_hex(in.at(0).get<std::vector<std::string>>());
  if (fn == "cite_print") {
    auto run = read<Run>(in.at(1));
    EXPECT_TRUE(run.ok());
    return cite_print(s(0), run.value());
  }
  if (fn == "bib_print") return bib_print(s(0), in.at(1).get<std::vector<std::string>>());
  if (fn == "cell_border_ok") return cell_border_ok(s(0));
  if (fn == "table_float_ok") return table_float_ok(s(0), s(1));
  if (fn == "level_mark_parts") return lm(level_mark_parts(s(0)));
  if (fn == "level_bullet_parts") return lb(level_bullet_parts(s(0)));
  if (fn == "table_text_clean") return table_text_clean(s(0));
  if (fn == "table_pct") {
    auto p = table_pct(s(0));
    return p ? json(*p) : json(nullptr);
  }
  if (fn == "toc_name_ok") return toc_name_ok(s(0));
  if (fn == "lang_tag_ok") return lang_tag_ok(s(0));
  if (fn == "paragraph_id_ok") return paragraph_id_ok(s(0));
  if (fn == "text_direction_ok") return text_direction_ok(s(0));
  ADD_FAILURE() << "no native function " << fn;
  return nullptr;
}

TEST(Twins, TheNativeColumnIsWhatTheNativeChecksGive) {
  const auto rows = fixture("twins.json");
  for (const auto& row : rows) {
    const std::string fn = row.at("fn");
    EXPECT_EQ(native(fn, row.at("input")), row.at("native")) << fn << " " << row.at("input").dump();
    // The sides differ only where a note says it is an edge.
    const bool edge = row.value("note", "").starts_with("edge");
    if (!edge && row.at("page").is_boolean() && row.at("native").is_boolean()) {
      EXPECT_EQ(row.at("native"), row.at("page")) << fn << " " << row.at("input").dump();
    }
  }
}

TEST(Validators, CheckEdgeCases) {
  EXPECT_EQ(xml_escape("a\"&'<>\f\t\n\r\xef\xbf\xbe\xef\xbf\xbf\xffz"),
            "a&quot;&amp;&apos;&lt;&gt;\t\n\r\uFFFDz");
  for (auto [tag, ok] : std::vector<std::pair<const char*, bool>>{{"en", true},
                                                                  {"en-GB", true},
                                                                  {"sr-Latn-RS", true},
                                                                  {"english", false},
                                                                  {"en-", false},
                                                                  {"en-Latn-RS-x1", false},
                                                                  {"", false},
                                                                  {"e", false}}) {
    EXPECT_EQ(lang_tag_ok(tag), ok) << tag;
  }
  EXPECT_EQ(table_float_clean(
                {{"overlap", "never"}, {"tblpX", "a"}, {"tblpX", "720"}, {"leftFromText", "180"}}),
            (std::vector<Pair>{{"leftFromText", "180"}, {"tblpX", "720"}, {"overlap", "never"}}));
  EXPECT_EQ(table_text_clean(std::string(1005, 'x')), std::string(1000, 'x'));
  EXPECT_EQ(level_bullet_entry("", "Symbol"), "");
  EXPECT_EQ(level_bullet_entry("\uf0b7", "Symbol"), "F0B7:Symbol");
  EXPECT_EQ(level_bullet_entry("\u2022", " Symbol"), "2022:");
  EXPECT_EQ(level_bullet_entry("abcde", "x"), "");
  EXPECT_EQ(level_bullet_entry("\x01", "x"), "");
  EXPECT_EQ(level_bullet_entry("o\U0001F600", "Wingdings 2"), "6F,1F600:Wingdings 2");
  for (const auto& [format, text, entry] :
       std::vector<std::tuple<const char*, const char*, const char*>>{
           {"lowerRoman", "(%1)", "lowerRoman:(%1)"},
           {"none", "", "none:"},
           {"chineseCountingThousand", "%1\u3001", "chineseCountingThousand:%1\u3001"},
           {"Roman", "%1.", ""},
           {"decimal", "%1|x", ""},
           {"decimal", "#%1", ""},
           {"decimal", "%1\t", ""},
           {"decimal", "12345678901234567890123456789012345678901", ""}}) {
    EXPECT_EQ(level_number_entry(format, text), entry) << format << " " << text;
    const auto parts = level_number_parts(entry);
    EXPECT_EQ(parts.has_value(), *entry != 0) << entry;
    if (parts) {
      EXPECT_EQ(*parts, (LevelNumber{format, text}));
    }
  }
  EXPECT_FALSE(level_number_parts("lowerRoman"));
  EXPECT_EQ(plain_level_number(true, "upperRoman", 0), "upperRoman:%1.");
  EXPECT_EQ(plain_level_number(true, "chineseCounting", 0), "decimal:%1.");
  EXPECT_EQ(plain_level_number(true, "upperRoman", 4), "lowerLetter:%5.");
  EXPECT_EQ(plain_level_number(false, "bullet", 1), "");
  EXPECT_TRUE(protection_attr_ok("w:hashValue", "ab+/=_.-09"));
  EXPECT_TRUE(protection_attr_ok("w:cryptProviderTypeExtSource", ""));
  EXPECT_FALSE(protection_attr_ok("w:hashvalue", "a"));
  EXPECT_FALSE(protection_attr_ok("w:salt", std::string(601, 'a')));
  EXPECT_FALSE(protection_attr_ok("w:salt", "a b"));
}

TEST(Validators, UsableCrops) {
  const std::vector<Crop> none = {{0, 0, 0, 0},
                                  {-1000000, 0, 0, 0},
                                  {50000, 0, 49000, 0},
                                  {0, 60000, 0, 40000},
                                  {0, -1000000, 0, 0}};
  for (const auto& c : none) EXPECT_FALSE(usable_crop(c)) << c[0] << "," << c[1];
  const std::vector<Crop> kept = {{50000, 0, 48999, 0},
                                  {-999999, -999999, -999999, -999999},
                                  {200000, 0, -150000, 0},
                                  {1098998, 0, -999999, 0}};
  for (const auto& c : kept) EXPECT_EQ(usable_crop(c), c) << c[0] << "," << c[1];
}

TEST(Validators, WhiteSpaceIsExactlyTheUnicodeProperty) {
  const std::string path = "/usr/share/unicode/PropList.txt";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is missing (Debian unicode-data)";
  std::vector<bool> listed(0x110000, false);
  const std::string text = read_file(path);
  const std::regex line(R"(^([0-9A-F]{4,6})(?:\.\.([0-9A-F]{4,6}))?\s*;\s*White_Space\b)",
                        std::regex::multiline);
  int ranges = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
    const auto lo = std::stoul((*it)[1], nullptr, 16);
    const auto hi = (*it)[2].matched ? std::stoul((*it)[2], nullptr, 16) : lo;
    for (auto c = lo; c <= hi; ++c) listed[c] = true;
    ++ranges;
  }
  ASSERT_GT(ranges, 5);
  int count = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    EXPECT_EQ(orvel_base::white_space(c), listed[c]) << std::hex << static_cast<std::uint32_t>(c);
    count += listed[c];
  }
  EXPECT_EQ(count, 25);
}

TEST(Fingerprints, Fnv1aMatchesGosGoldenVectors) {
  const std::string path = "/usr/share/go-1.19/src/hash/fnv/fnv_test.go";
  if (!std::filesystem::exists(path))
    GTEST_SKIP() << path << " is missing (Debian golang-1.19-src)";
  const std::string text = read_file(path);
  const auto start = text.find("var golden64a = []golden{");
  ASSERT_NE(start, std::string::npos);
  const std::string block = text.substr(start, text.find("\n}\n", start) - start);
  const std::regex row(R"re(\{\[\]byte\{([^}]*)\}, "([^"]*)")re");
  int rows = 0;
  for (std::sregex_iterator it(block.begin(), block.end(), row), end; it != end; ++it) {
    std::uint64_t want = 0;
    std::stringstream bytes((*it)[1].str());
    std::string b;
    while (std::getline(bytes, b, ',')) want = want << 8 | std::stoul(b, nullptr, 16);
    EXPECT_EQ(fnv1a((*it)[2].str()), want) << (*it)[2];
    ++rows;
  }
  EXPECT_GE(rows, 4);
  EXPECT_EQ(fnv_hex({""}), "af63bd4c8601b7df");
  EXPECT_EQ(fnv_hex({}), "cbf29ce484222325");
}

}  // namespace
}  // namespace orvel_docx::testing
