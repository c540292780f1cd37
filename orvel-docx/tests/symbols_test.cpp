#include "docx_symbols/symbols.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "docx_model/chars.h"
#include "orvel_base/utf8.h"

namespace {

using namespace orvel_docx::docx_symbols;

std::string u8(char32_t c) {
  std::string out;
  orvel_base::utf8::append(out, c);
  return out;
}

TEST(Symbols, TablesHoldEveryCodeOnceInOrder) {
  const std::pair<const char*, std::span<const Entry>> tables[] = {
      {"Symbol", kSymbol},          {"Wingdings", kWingdings}, {"Wingdings 2", kWingdings2},
      {"Wingdings 3", kWingdings3}, {"Webdings", kWebdings},
  };
  const std::size_t sizes[] = {189, 220, 215, 206, 220};
  for (std::size_t t = 0; t < 5; ++t) {
    const auto& [font, table] = tables[t];
    EXPECT_EQ(table.size(), sizes[t]) << font;
    for (std::size_t i = 1; i < table.size(); ++i) {
      EXPECT_LT(table[i - 1].code, table[i].code) << font;
    }
    // Every entry is reached through both forms of its code.
    for (const Entry& e : table) {
      char code[8];
      std::snprintf(code, sizeof code, "F0%02X", e.code);
      EXPECT_EQ(symbol(font, code), u8(e.character)) << font << " " << code;
      std::snprintf(code, sizeof code, "%x", e.code);
      EXPECT_EQ(symbol(font, code), u8(e.character)) << font << " " << code;
    }
  }
}

// Symbol's characters outside the private-use area are those of the Adobe
// Symbol encoding that X11's encodings ship (Debian xfonts-encodings), which
// lists a second character for a few codes. Two codes differ on purpose:
// 20 is the no-break space (a symbol font's space does not break), and A0,
// the euro sign, came to the font after that encoding was made.
TEST(Symbols, SymbolMatchesTheAdobeSymbolEncoding) {
  FILE* pipe = popen("zcat /usr/share/fonts/X11/encodings/adobe-symbol.enc.gz 2>/dev/null", "r");
  std::string text;
  char buf[4096];
  while (pipe && fgets(buf, sizeof buf, pipe)) text += buf;
  if (pipe) pclose(pipe);
  if (text.empty()) GTEST_SKIP() << "xfonts-encodings is not installed";
  std::map<unsigned, std::set<char32_t>> adobe;
  const std::size_t begin = text.find("STARTMAPPING unicode");
  std::istringstream lines(text.substr(begin, text.find("ENDMAPPING", begin) - begin));
  for (std::string line; std::getline(lines, line);) {
    unsigned code = 0, uni = 0;
    if (std::sscanf(line.c_str(), "0x%x 0x%x", &code, &uni) == 2) adobe[code].insert(uni);
  }
  std::size_t compared = 0;
  for (const Entry& e : kSymbol) {
    if (e.character >= 0xE000 && e.character <= 0xF8FF) continue;
    if (e.code == 0x20) {
      EXPECT_EQ(e.character, 0xA0u);
      continue;
    }
    if (e.code == 0xA0) {
      EXPECT_EQ(e.character, 0x20ACu);
      continue;
    }
    EXPECT_TRUE(adobe[e.code].contains(e.character)) << std::hex << unsigned{e.code};
    ++compared;
  }
  EXPECT_EQ(compared, 158u);
}

TEST(Symbols, MapsCodesByFont) {
  struct Case {
    const char* font;
    const char* code;
    std::optional<char32_t> result;
  };
  const std::vector<Case> cases = {
      {"Wingdings", "F0FC", 0x2714},     {"Wingdings", "FC", 0x2714},
      {" SYMBOL\t", "F061", 0x3B1},      {"Symbol", "F020", 0xA0},
      {"Symbol", "0041", 0x391},         {"Symbol", "1F041", 0x391},  // only the low byte counts
      {"Symbol", "F080", std::nullopt},  // no entry, and no fall-through
      {"Arial", "F041", 0x41},           {"Arial", "F085", std::nullopt},
      {"Arial", "F01F", std::nullopt},   {"Arial", "F0A0", 0xA0},
      {"Arial", "263A", 0x263A},         {"", "+41", 0x41},
      {"Arial", " 41 ", 0x41},           {"Arial", "D800", std::nullopt},
      {"Arial", "110000", std::nullopt}, {"Arial", "", std::nullopt},
      {"Symbol", "+", std::nullopt},     {"Symbol", "-41", std::nullopt},
      {"Wingdings", "4G", std::nullopt}, {"Arial", "100000000", std::nullopt},
      {"Wingdings 2", "57", 0x29B8},     {"Wingdings 2", "58", 0x29B8},
      {"wingdings 3", "F030", 0x2B7D},   {"WEBDINGS", "21", 0x1F577},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(symbol(c.font, c.code), c.result ? std::optional(u8(*c.result)) : std::nullopt)
        << c.font << " " << c.code;
  }
  for (unsigned code = 0x81; code <= 0x8A; ++code) {
    char text[4];
    std::snprintf(text, sizeof text, "%X", code);
    EXPECT_EQ(symbol("Wingdings", text), u8(0x2460 + code - 0x81));
  }
  EXPECT_TRUE(is_symbol_font("\xC2\xA0wingdings 2 "));  // a no-break space is white space
  EXPECT_FALSE(is_symbol_font("Wingdings2"));
  EXPECT_FALSE(is_symbol_font("Symbol MT"));
}

TEST(Symbols, MapsARunsText) {
  // "a", U+F0FC, "é" and a character beyond U+00FF in Wingdings; Symbol's
  // "p" is pi.
  EXPECT_EQ(symbol_text("a\xEF\x83\xBC\xC3\xA9\xE2\x82\xAC", "Wingdings"),
            u8(0x264B) + u8(0x2714) + u8(0x1F879) + "\xE2\x82\xAC");
  EXPECT_EQ(symbol_text("p", "Symbol"), u8(0x3C0));
  // A code without an entry stays.
  EXPECT_EQ(symbol_text("\x7F", "Symbol"), "\x7F");
}

}  // namespace
