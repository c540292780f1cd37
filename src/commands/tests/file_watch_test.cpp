// The file-watch commands and the "file-changed" event.
#include <fstream>

#include "test_support.h"

namespace ruvivudod::testing {
namespace {

TEST_F(CommandTest, WatchRefusesUnknownIdsAndMissingFiles) {
  EXPECT_EQ(call("file_watch", {{"id", "f00"}}).error, kRefusal);
  auto r = call("file_watch", {{"id", permit(root / "docs" / "deleted.orvd")}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "No such file or directory");
}

TEST_F(CommandTest, OutsideChangesArriveAsFileChangedEvents) {
  auto doc = file("open.orvd", "as opened");
  auto id = permit(doc);
  ASSERT_TRUE(call("file_watch", {{"id", id}}).ok);

  std::ofstream(doc, std::ios::trunc) << "edited by another program";
  auto events = emitted->wait(1, 6000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "file-changed");
  // The payload: id first, then change.
  EXPECT_EQ(events[0].second, R"({"id":")" + id + R"(","change":"changed"})");

  // Kept: nothing more until it changes again; then removed.
  ASSERT_TRUE(call("file_keep", {{"id", id}}).ok);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(emitted->wait(1, 0).size(), 1u);
  fs::remove(doc);
  events = emitted->wait(2, 6000);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].second, R"({"id":")" + id + R"(","change":"removed"})");

  ASSERT_TRUE(call("file_unwatch", {{"id", id}}).ok);
}

}  // namespace
}  // namespace ruvivudod::testing
