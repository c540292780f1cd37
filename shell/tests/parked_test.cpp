#include "orvel_shell/parked.h"

#include <gtest/gtest.h>

#include <set>

using namespace orvel_shell;

TEST(ParkedReplies, EachReplyIsHandedOutOnceUnderItsOwnName) {
  ParkedReplies parked;
  std::string first = "{\"ok\":true,\"value\":1}", second = "{\"ok\":true,\"value\":2}";
  auto a = parked.park(first), b = parked.park(second);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(first.empty()) << "the text is taken, not copied";
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->size(), 32u);
  EXPECT_EQ(parked.take(*b), "{\"ok\":true,\"value\":2}");
  EXPECT_EQ(parked.take(*b), std::nullopt);
  EXPECT_EQ(parked.take(*a), "{\"ok\":true,\"value\":1}");
  EXPECT_EQ(parked.size(), 0u);
}

TEST(ParkedReplies, NamesNotParkedFindNothing) {
  ParkedReplies parked;
  std::string text = "x";
  auto name = parked.park(text);
  ASSERT_TRUE(name);
  for (std::string other : {std::string(), name->substr(1), *name + "0", std::string("../") + *name})
    EXPECT_EQ(parked.take(other), std::nullopt) << other;
  EXPECT_EQ(parked.size(), 1u);
}

TEST(ParkedReplies, AReplyNotFetchedInTimeIsDropped) {
  ParkedReplies parked;
  auto start = ParkedReplies::Clock::now();
  std::string old_text = "old", new_text = "new";
  auto old_name = parked.park(old_text, start);
  auto new_name = parked.park(new_text, start + ParkedReplies::kKeep);
  EXPECT_EQ(parked.take(*old_name, start + ParkedReplies::kKeep + std::chrono::seconds(1)),
            std::nullopt);
  EXPECT_EQ(parked.take(*new_name, start + ParkedReplies::kKeep + std::chrono::seconds(1)), "new");
}

TEST(ParkedReplies, TheMarkerIsTheReplyThePageReads) {
  EXPECT_EQ(parked_marker("00ff"), "{\"ok\":true,\"parked\":\"00ff\"}");
}
