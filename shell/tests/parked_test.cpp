#include "orvel_shell/parked.h"

#include <gtest/gtest.h>

using namespace orvel_shell;

namespace {

std::string text_of(const std::optional<ParkedReplies::Piece>& piece) {
  return piece ? piece->text->substr(piece->offset, piece->length) : std::string("(none)");
}

}  // namespace

TEST(ParkedReplies, APieceIsHandedOutOnceAndTheReplyGoesWithItsLastPiece) {
  ParkedReplies parked;
  const std::size_t piece = ParkedReplies::kPieceBytes;
  std::string big(2 * piece + 5, 'a');
  big[piece] = 'b';
  big[2 * piece] = 'c';
  std::string small = "{\"ok\":true,\"value\":2}";
  auto a = parked.park(big), b = parked.park(small);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(big.empty()) << "the text is taken, not copied";
  EXPECT_NE(a->name, b->name);
  EXPECT_EQ(a->name.size(), 32u);
  EXPECT_EQ(a->pieces, 3u);
  EXPECT_EQ(b->pieces, 1u);

  EXPECT_EQ(text_of(parked.take(b->name + "/0")), "{\"ok\":true,\"value\":2}");
  EXPECT_EQ(parked.take(b->name + "/0"), std::nullopt);
  auto last = parked.take(a->name + "/2");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->length, 5u);
  EXPECT_EQ(text_of(last)[0], 'c');
  EXPECT_EQ(parked.take(a->name + "/2"), std::nullopt);
  auto first = parked.take(a->name + "/0"), middle = parked.take(a->name + "/1");
  ASSERT_TRUE(first && middle);
  EXPECT_EQ(first->length, piece);
  EXPECT_EQ(middle->offset, piece);
  EXPECT_EQ(text_of(middle)[0], 'b');
  EXPECT_EQ(first->text.get(), middle->text.get()) << "pieces share the reply's memory";
  EXPECT_EQ(parked.size(), 0u);
  EXPECT_EQ(middle->text->size(), 2 * piece + 5) << "a piece keeps its text after the reply goes";
}

TEST(ParkedReplies, PathsNotOfAParkedPieceFindNothing) {
  ParkedReplies parked;
  std::string text = "x";
  auto p = parked.park(text);
  ASSERT_TRUE(p);
  const std::string& n = p->name;
  for (std::string path :
       {std::string(), n, n + "/", n + "/1", n + "/00", n + "/+0", n + "/0x", n + "/-1",
        n + "/18446744073709551616", n.substr(1) + "/0", n + "0/0", "../" + n + "/0"})
    EXPECT_EQ(parked.take(path), std::nullopt) << path;
  EXPECT_EQ(parked.size(), 1u);
  EXPECT_EQ(text_of(parked.take(n + "/0")), "x");
}

TEST(ParkedReplies, AReplyNotFetchedInTimeIsDropped) {
  ParkedReplies parked;
  auto start = ParkedReplies::Clock::now();
  std::string old_text = "old", new_text = "new";
  auto old_one = parked.park(old_text, start);
  auto new_one = parked.park(new_text, start + ParkedReplies::kKeep);
  const auto later = start + ParkedReplies::kKeep + std::chrono::seconds(1);
  EXPECT_EQ(parked.take(old_one->name + "/0", later), std::nullopt);
  EXPECT_EQ(text_of(parked.take(new_one->name + "/0", later)), "new");
  // And without a later park or take.
  std::string lone = "lone";
  parked.park(lone, start);
  parked.drop_stale(start + ParkedReplies::kKeep);
  EXPECT_EQ(parked.size(), 1u);
  parked.drop_stale(later);
  EXPECT_EQ(parked.size(), 0u);
}

TEST(ParkedReplies, TheMarkerIsTheReplyThePageReads) {
  EXPECT_EQ(parked_marker({"00ff", 3}), "{\"ok\":true,\"parked\":\"00ff\",\"pieces\":3}");
}
