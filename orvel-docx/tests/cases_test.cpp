// The table of cases both sides read (tests/fixtures/docmodel/cases.json): each
// row's JSON text read as its record is written exactly as `written`, or refused
// with exactly `reason`; what is written reads back to itself.
#include <gtest/gtest.h>

#include "docx_model/json.h"
#include "fixture.h"

namespace orvel_docx::testing {
namespace {

namespace model = docx_model;

TEST(ModelCases, EveryRowIsWrittenOrRefusedExactly) {
  const auto cases = fixture("cases.json");
  ASSERT_GT(cases.size(), 0u);
  for (const auto& row : cases) {
    const std::string record = row.at("record");
    const std::string text = row.at("json");
    auto got = model::roundtrip(record, text);
    const std::string what = row.at("note").get<std::string>() + ": " + text;
    if (row.contains("written")) {
      ASSERT_TRUE(got.ok()) << what << "\n  refused: " << got.error();
      EXPECT_EQ(got.value(), row.at("written").get<std::string>()) << what;
      auto again = model::roundtrip(record, got.value());
      ASSERT_TRUE(again.ok()) << what;
      EXPECT_EQ(again.value(), got.value()) << what << ": the written form reads back to itself";
    } else {
      ASSERT_FALSE(got.ok()) << what << "\n  written: " << got.value();
      EXPECT_EQ(got.error(), row.at("reason").get<std::string>()) << what;
    }
  }
}

}  // namespace
}  // namespace orvel_docx::testing
