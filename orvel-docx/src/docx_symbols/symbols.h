// Characters of the symbol fonts (Symbol, Wingdings, Wingdings 2, Wingdings 3,
// Webdings) as Unicode. Word stores such characters as font codes: a byte
// value, or the same value in the private-use range U+F000 to U+F0FF; the
// editor shows the Unicode character that draws the font's glyph.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvel_docx::docx_symbols {

// One code of a font: the low eight bits of a font code, and the character.
struct Entry {
  std::uint8_t code;
  char32_t character;
};

// The five tables, sorted by code: SYMBOL (Adobe's Symbol encoding, one
// character a code), WINGDINGS, WINGDINGS_2, WINGDINGS_3 and WEBDINGS.
extern const std::span<const Entry> kSymbol;
extern const std::span<const Entry> kWingdings;
extern const std::span<const Entry> kWingdings2;
extern const std::span<const Entry> kWingdings3;
extern const std::span<const Entry> kWebdings;

// True when the name, trimmed of white space and with ASCII letters
// lower-cased, is "symbol", "wingdings", "webdings", "wingdings 2" or
// "wingdings 3".
bool is_symbol_font(std::string_view font);

// The character (as UTF-8) of a code, given as hexadecimal text ("F0FC",
// "+41"), in a font. A symbol font looks up the code's low eight bits in its
// table and never falls back; any other font maps F020..F07E and F0A0..F0FF
// to their low eight bits and any other code to itself when it is a Unicode
// scalar value. Nothing for a code text that is not hexadecimal within 32
// bits and for a code without a character.
std::optional<std::string> symbol(std::string_view font, std::string_view code);

// True for a font code in the private-use range whose low eight bits are a
// control character (U+F000 to U+F01F, U+F07F to U+F09F): the code a symbol
// of a font without a character table keeps where its own code names no
// character.
bool control_code(char32_t code);

// The code a symbol keeps when its font has no table here and its code
// (hexadecimal text, "0081" or "F081") names a control character: the
// private-use code (as UTF-8), which the font draws; nothing for any other
// symbol.
std::optional<std::string> kept_symbol(std::string_view font, std::string_view code);

// A run's text in a symbol font with each character below U+0100 or in
// U+F000 to U+F0FF mapped through `symbol`; characters without a result and
// all others stay as they are.
std::string symbol_text(std::string_view text, std::string_view font);

}  // namespace orvel_docx::docx_symbols
