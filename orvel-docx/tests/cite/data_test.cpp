// EndNote field data: what a citation keeps (clean_data) and the bytes it
// decodes to, whole or in separately padded pieces, with the length limit.
#include "docx_cite/data.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "orvel_base/base64.h"

namespace {

using namespace orvel_docx::docx_cite;

TEST(CiteData, CleanDataKeepsBase64TextWithoutWhiteSpace) {
  const struct {
    std::string data;
    std::optional<std::string> kept;
  } cases[] = {
      {" QU\nJD\r\n\tRA==\u2028", "QUJDRA=="},
      {"QUJD RA=", "QUJDRA="},  // not decoded here: any mix of the characters
      {"====", "===="},
      {"", std::nullopt},
      {" \n ", std::nullopt},
      {"QUJD-RA==", std::nullopt},
      {"QUJDRA==\u00e9", std::nullopt},
      {std::string(kMaxFieldData, 'A'), std::string(kMaxFieldData, 'A')},
      {std::string(kMaxFieldData + 1, 'A'), std::nullopt},
      {std::string(kMaxFieldData, 'A') + "  \n", std::string(kMaxFieldData, 'A')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.substr(0, 40));
    EXPECT_EQ(clean_data(c.data), c.kept);
  }
}

TEST(CiteData, DecodesWholeThenPieceByPiece) {
  const std::string abc = orvel_base::base64::encode("<EndNote>");
  const std::string a = orvel_base::base64::encode("ab");   // "YWI="
  const std::string b = orvel_base::base64::encode("c");    // "Yw=="
  const std::string c = orvel_base::base64::encode("def");  // "ZGVm", no padding
  const struct {
    std::string data;
    std::optional<std::string> bytes;
  } cases[] = {
      {abc, "<EndNote>"},        {" " + abc.substr(0, 4) + "\n" + abc.substr(4), "<EndNote>"},
      {a + b + c, "abcdef"},      // padded pieces, the last one without padding
      {a + c + b, "abdefc"},      // "=" ends a piece wherever it stands
      {a + "ZGV", std::nullopt},  // a last piece that is not whole
      {"YW=I", std::nullopt},     // "YW=" is no piece
      {"YR==", std::nullopt},     // stray bits refused
      {"YWI*", std::nullopt},    {"", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.data);
    EXPECT_EQ(decode_data(k.data), k.bytes);
  }
}

TEST(CiteData, PiecesBeyondTheLimitAreNotDecoded) {
  // Separately padded pieces of exactly the limit decode; one more character
  // of the same kind does not, though whole base64 has no such limit.
  std::string pieces;
  while (pieces.size() + 4 <= kMaxFieldData) pieces += "Yw==";
  ASSERT_EQ(pieces.size(), kMaxFieldData);
  EXPECT_EQ(decode_data(pieces)->size(), kMaxFieldData / 4);
  EXPECT_EQ(decode_data(pieces + "Y"), std::nullopt);
  const std::string whole = orvel_base::base64::encode(std::string(kMaxFieldData, 'x'));
  EXPECT_EQ(decode_data(whole)->size(), kMaxFieldData);
}

}  // namespace
