/*
 * Checks the text, UTF-8 and Base64 helpers against fixed inputs and exact expected bytes. The
 * tests share no state and may run in any order. Most non-ASCII text is spelt as byte escapes, so
 * that what is compared is the encoding and not how a character looks.
 */
#include "orvel_base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "orvel_base/base64.h"
#include "orvel_base/utf8.h"

namespace {

using namespace std::string_view_literals;

TEST(Text, AsciiCaseLeavesOtherBytesAlone) {
  // Only A to Z change. The capital É, bytes C3 89, stays a capital at both ends of the word.
  EXPECT_EQ(orvel_base::ascii_lower("DOCX Été\xC3\x89"), "docx \xC3\x89t\xC3\xA9\xC3\x89");
  EXPECT_TRUE(orvel_base::ascii_iequals("TargetMode", "targetmode"));
  EXPECT_FALSE(orvel_base::ascii_iequals("External", "Externa"));
  EXPECT_FALSE(orvel_base::ascii_iequals("\xC3\x89", "\xC3\xA9"));
}

TEST(Text, TrimsAsciiAndUnicodeWhiteSpace) {
  EXPECT_EQ(orvel_base::trim(" \t\r\n\v\fa b\f "), "a b");
  // The literal is split because a hex escape takes as many hex digits as follow: "\xA0a" would be
  // read as one escape. The ZWSP case below is split for the same reason.
  EXPECT_EQ(orvel_base::trim("\xC2\xA0"
                             "a"),
            "\xC2\xA0"
            "a");  // no-break space is not ASCII
  EXPECT_EQ(orvel_base::trim("   "), "");
  // The wider trim also takes the ideographic space, the no-break space and the line separator
  // U+2028.
  EXPECT_EQ(orvel_base::trim_white_space("\xE3\x80\x80 a\xC2\xA0\xE2\x80\xA8"), "a");
  EXPECT_EQ(orvel_base::trim_white_space(" \xFF "), "\xFF");  // a bad byte is kept
  EXPECT_EQ(orvel_base::trim_white_space("\xE2\x80\x8B"
                                         "a"),
            "\xE2\x80\x8B"
            "a");  // ZWSP is not white
}

TEST(Text, PercentEscapesGiveTheirBytesAndNothingElseChanges) {
  // Views carry their own length, so the row with the sv suffix can expect a NUL in the middle.
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"a%20b%2fc%2Fd", "a b/c/d"},
      {"%C3%A9t%c3%a9", "\xC3\xA9t\xC3\xA9"},
      {"%41", "A"},  // an escape that ends the text
      {"%4", "%4"},  // cut short
      {"50%", "50%"},
      {"%zz%4g%", "%zz%4g%"},  // not hexadecimal
      {"%%41", "%A"},          // a lone "%" before an escape
      {"%2541", "%41"},        // decoded once, not again
      {"a%00b%FF", "a\0b\xFF"sv},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(orvel_base::percent_decoded(c.in), c.out) << c.in;
}

TEST(Text, UtcTextIsTheZuluStamp) {
  EXPECT_EQ(orvel_base::utc_text(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(orvel_base::utc_text(1'700'000'000), "2023-11-14T22:13:20Z");
  // The present time cannot be known here, so its length is checked: ten characters of date, T,
  // eight of time and Z.
  EXPECT_EQ(orvel_base::utc_now().size(), 20u);
}

TEST(Utf8, ValidatesDecodesAndRepairs) {
  struct Case {
    std::string_view bytes;
    bool valid;
    std::string_view lossy;
  };
  // The number of replacement marks is part of the promise. A sequence cut short gives one mark
  // for what there is of it. An overlong form, a surrogate or a value above U+10FFFF gives one for
  // each byte.
  const Case cases[] = {
      {"a\0b"sv, true, "a\0b"sv},                                       // NUL is a character
      {"\xC3\xA9", true, "\xC3\xA9"},                                   // é
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},                   // U+1F600
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE2\x82", false, "\xEF\xBF\xBD"},                              // cut short: one mark
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orvel_base::utf8::valid(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    EXPECT_EQ(orvel_base::utf8::lossy(c.bytes), c.lossy) << testing::PrintToString(c.bytes);
  }
  // The second argument is a byte offset: decoding at 1 skips the x and finds the three bytes of
  // the euro sign.
  EXPECT_EQ(orvel_base::utf8::decode("x\xE2\x82\xAC", 1).code, 0x20AC);
  EXPECT_EQ(orvel_base::utf8::decode("x\xE2\x82\xAC", 1).length, 3u);
  // Length 0 reports a sequence that cannot be decoded, so a caller that steps by the length has
  // to check for it.
  EXPECT_EQ(orvel_base::utf8::decode("\xE2\x82", 0).length, 0u);
  std::string out;
  for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) orvel_base::utf8::append(out, c);
  EXPECT_EQ(out, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // The limit is in bytes. Two would split the é, which takes bytes 1 and 2, so the cut falls back
  // to the a.
  EXPECT_EQ(orvel_base::utf8::cut("a\xC3\xA9", 2), "a");
}

TEST(Base64, EncodesAndTakesOnlyTheCanonicalForm) {
  EXPECT_EQ(orvel_base::base64::encode(""), "");
  EXPECT_EQ(orvel_base::base64::encode("f"), "Zg==");
  EXPECT_EQ(orvel_base::base64::encode("fo"), "Zm8=");
  EXPECT_EQ(orvel_base::base64::encode("foobar"), "Zm9vYmFy");
  // All 256 byte values, NUL included. 256 leaves a remainder of 1 when divided by 3, so the end
  // is padded as well.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  auto back = orvel_base::base64::decode(orvel_base::base64::encode(all));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, all);
  // Besides wrong padding and foreign characters, this refuses unused bits that are not zero. In
  // "Zg==" the g is 32, whose low four bits are zero; h is 33, so "Zh==" would be a second
  // spelling of the same byte.
  for (std::string_view bad : {"Zg=", "Zh==", "Zm9=", "Z===", "Zg==Zg==", "Zm 8", "====", "Zm8*"})
    EXPECT_FALSE(orvel_base::base64::decode(bad)) << bad;
  EXPECT_EQ(orvel_base::base64::decode_loose("Zm9v\nYmFy"), "foobar");
}

}  // namespace
