// Clock stamps: their text, order and the library clock's two steps; device
// ids and ULIDs.
#include "orvel_cite/hlc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "orvel_cite/id.h"

namespace {

using orvel_cite::hlc::Hlc;
using orvel_cite::hlc::kCeiling;

// Pins down the clock stamp from three sides: its fixed-width text, its order, and the two steps
// that move a clock on. Text and order belong together, since sorting stamps has to agree with
// sorting their texts, and the clock tests use that order to show that a new stamp comes after
// what was seen. Both steps change the clock in place, so the table tests run them on a copy of
// the row. Device ids, ULIDs and the calendar arithmetic are checked on their own at the end.
Hlc stamp(std::uint64_t millis, std::uint16_t counter, std::string device = "000000000000") {
  return Hlc{std::move(device), millis, counter};
}

// The counter is written as four lower-case hex digits, so 255 becomes 00ff and 0xa0b becomes
// 0a0b. The leap-day row is built from 951782400000, the midnight that starts 2000-02-29, plus
// 86399999, the last millisecond of a day.
TEST(Stamps, DisplayAndParseBackToTheSameStamp) {
  struct Case {
    Hlc stamp;
    const char* text;
  } cases[] = {
      {stamp(0, 0), "1970-01-01T00:00:00.000Z-0000-000000000000"},
      {stamp(0, 255, "0123456789ab"), "1970-01-01T00:00:00.000Z-00ff-0123456789ab"},
      {stamp(kCeiling, 0xFFFF, "ffffffffffff"), "9999-12-31T23:59:59.999Z-ffff-ffffffffffff"},
      {stamp(951782400000 + 86399999, 1), "2000-02-29T23:59:59.999Z-0001-000000000000"},
      {stamp(1700000000123, 0xa0b), "2023-11-14T22:13:20.123Z-0a0b-000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.stamp.text(), c.text);
    auto parsed = Hlc::parse(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.stamp) << c.text;
  }
}

// A valid text has 42 characters: 24 for the time, a dash, 4 for the counter, a dash and 12 for
// the device. Letter case is part of the format, because a second spelling of the same stamp would
// break the match between text order and stamp order.
TEST(Stamps, MalformedTextsAreRefusedWithTheWholeText) {
  const char* refused[] = {
      "1970-01-01T00:00:00.000Z-0000-00000000000",    // 41 characters
      "1970-01-01T00:00:00.000Z-0000-0000000000000",  // 43
      "1970-01-01T00:00:00.000Z-00FF-000000000000",   // upper-case counter
      "1970-01-01T00:00:00.000Z-0000-00000000000A",   // upper-case device
      "1970-01-01T00:00:00.000Z-00-0-000000000000",   // a third "-"
      "1970-01-01T00:00:00.000Z-0000-00000-000000",
      "1969-12-31T23:59:59.999Z-0000-000000000000",  // before 1970
      "2023-02-29T00:00:00.000Z-0000-000000000000",  // not a leap year
      "2023-04-31T00:00:00.000Z-0000-000000000000",
      "2023-13-01T00:00:00.000Z-0000-000000000000",
      "2023-01-01T24:00:00.000Z-0000-000000000000",
      "2023-01-01T00:60:00.000Z-0000-000000000000",
      "2023-01-01 00:00:00.000Z-0000-000000000000",
      "+023-01-01T00:00:00.000Z-0000-000000000000",
      "2023-01-01T00:00:00.000Z\xC3\xA9"
      "000-00000000000",  // byte 25 inside a character
  };
  for (const char* text : refused) {
    auto parsed = Hlc::parse(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), std::string("not a clock stamp: ") + text);
  }
}

TEST(Stamps, ARefusedStampWithALineBreakIsQuotedOnOneLine) {
  // A stamp is read from citation parts and logs; the refusal is one line.
  auto parsed = Hlc::parse("2023-05-01T10:00:00.000Z-0$\n@ f'000-0123456789ab");
  ASSERT_FALSE(parsed);
  // Unlike the refusals above, which repeat the text bare, this one puts it in quotes and writes
  // the line break as a backslash and an n.
  EXPECT_EQ(parsed.error(),
            "not a clock stamp: \"2023-05-01T10:00:00.000Z-0$\\n@ f'000-0123456789ab\"");
  EXPECT_EQ(parsed.error().find('\n'), std::string::npos);
}

// Fixed widths make the two orders agree: with zero padding, and with digits sorting before
// lower-case letters in ASCII, comparing characters from the left compares millis, then counter,
// then device.
TEST(Stamps, OrderIsMillisThenCounterThenDeviceAndMatchesTheTexts) {
  std::vector<Hlc> stamps = {
      stamp(5, 1, "bbbbbbbbbbbb"), stamp(5, 1, "aaaaaaaaaaaa"),        stamp(5, 0, "ffffffffffff"),
      stamp(4, 9, "ffffffffffff"), stamp(kCeiling, 0, "000000000000"), stamp(6, 0, "000000000000"),
  };
  std::sort(stamps.begin(), stamps.end());
  EXPECT_EQ(stamps[0], stamp(4, 9, "ffffffffffff"));
  EXPECT_EQ(stamps[1], stamp(5, 0, "ffffffffffff"));
  EXPECT_EQ(stamps[2], stamp(5, 1, "aaaaaaaaaaaa"));
  EXPECT_EQ(stamps[3], stamp(5, 1, "bbbbbbbbbbbb"));
  // Strictly less works here because no two of the six stamps are equal. This loop also covers the
  // last two, at millis 6 and at the ceiling, which are not named above.
  for (std::size_t i = 1; i < stamps.size(); ++i) EXPECT_LT(stamps[i - 1].text(), stamps[i].text());
}

// A later wall time is taken over with the counter back at 0; otherwise the counter goes up by
// one. A full counter borrows the next millisecond, so 100 with 0xFFFF becomes 101 with 0. At the
// ceiling there is no next millisecond and the stamp stays as it is, so ticks stop rising there. A
// wall time past the ceiling is cut down to it.
TEST(Clock, TickFollowsTheWallClockAndCountsWithinAMillisecond) {
  struct Case {
    const char* name;
    Hlc before;
    std::uint64_t now;
    Hlc after;
  } cases[] = {
      {"now behind the clock", stamp(100, 3), 50, stamp(100, 4)},
      {"now equal to the clock", stamp(100, 3), 100, stamp(100, 4)},
      {"now ahead", stamp(100, 3), 200, stamp(200, 0)},
      {"counter full below the ceiling", stamp(100, 0xFFFF), 100, stamp(101, 0)},
      {"counter full at the ceiling", stamp(kCeiling, 0xFFFF), kCeiling, stamp(kCeiling, 0xFFFF)},
      {"now past the ceiling", stamp(0, 0), kCeiling + 100, stamp(kCeiling, 0)},
  };
  for (const Case& c : cases) {
    Hlc clock = c.before;
    clock.tick(c.now);
    EXPECT_EQ(clock, c.after) << c.name;
  }
}

// The largest millis of the three wins, and the counter goes on from whichever side held it: clock
// 100/3 and stamp 150/7 at wall 120 give 150/8. When clock and stamp tie, the larger counter is
// raised, so 3 and 7 give 8. A wall ahead of both starts again at 0. The clock keeps its own
// device even when the other stamp has a different one.
TEST(Clock, ObserveTakesTheLatestOfClockStampAndWall) {
  struct Case {
    const char* name;
    Hlc clock;
    Hlc other;
    std::uint64_t now;
    Hlc after;
  } cases[] = {
      {"equal millis: larger counter plus one", stamp(100, 3), stamp(100, 7, "ffffffffffff"), 90,
       stamp(100, 8)},
      {"wall ahead of both", stamp(100, 3), stamp(150, 7), 200, stamp(200, 0)},
      {"stamp ahead", stamp(100, 3), stamp(150, 7), 120, stamp(150, 8)},
      {"clock ahead", stamp(150, 3), stamp(100, 7), 120, stamp(150, 4)},
      {"full counter moves on", stamp(150, 0xFFFF), stamp(100, 0), 0, stamp(151, 0)},
      {"full counter at the ceiling stays", stamp(kCeiling, 0xFFFF), stamp(kCeiling, 0xFFFF), 0,
       stamp(kCeiling, 0xFFFF)},
  };
  for (const Case& c : cases) {
    Hlc clock = c.clock;
    clock.observe(c.other, c.now);
    EXPECT_EQ(clock, c.after) << c.name;
  }
}

TEST(Clock, NewStampsFollowEveryObservedStamp) {
  Hlc clock = stamp(0, 0, "aaaaaaaaaaaa");
  const std::vector<Hlc> seen = {stamp(500, 2, "bbbbbbbbbbbb"), stamp(500, 9, "cccccccccccc"),
                                 stamp(400, 0)};
  for (const Hlc& s : seen) clock.observe(s, 450);
  // The second stamp is the greatest of those seen. The clock stands at 500/11 after the three
  // observations, so the ticks at the older wall time 450 give 500/12 up to 500/16.
  Hlc previous = seen[1];
  for (int i = 0; i < 5; ++i) {
    clock.tick(450);
    EXPECT_GT(clock, previous);
    previous = clock;
  }
}

TEST(DeviceIds, MintedIdsAreDeviceIdsAndUpperCaseIsNot) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto id = orvel_cite::hlc::mint_device_id();
    ASSERT_TRUE(id);
    EXPECT_TRUE(orvel_cite::hlc::is_device_id(*id)) << *id;
    std::string upper = *id;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    // An id made of digits alone has no upper-case form that differs, and would rightly still be a
    // device id.
    if (upper != *id) {
      EXPECT_FALSE(orvel_cite::hlc::is_device_id(upper));
    }
    seen.insert(*id);
  }
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_FALSE(orvel_cite::hlc::is_device_id("ABCDEF012345"));
  EXPECT_FALSE(orvel_cite::hlc::is_device_id("abcdef01234"));
  EXPECT_FALSE(orvel_cite::hlc::is_device_id("abcdef01234g"));
}

// Ten characters of five bits hold 50 bits, two more than the time needs, so the first character
// goes no higher than 7. The alphabet leaves out I, L, O and U.
TEST(Ulids, TimePartAndAlphabet) {
  auto zero = orvel_cite::id::mint(0);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->substr(0, 10), "0000000000");
  auto last = orvel_cite::id::mint((std::uint64_t{1} << 48) - 1);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->substr(0, 10), "7ZZZZZZZZZ");
  auto past = orvel_cite::id::mint(std::uint64_t{1} << 48);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), "a time past the 48 bits a ULID has");

  auto id = orvel_cite::id::mint(1700000000000);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 26u);
  EXPECT_EQ(id->find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos);
  // Later times give ids that sort later.
  auto later = orvel_cite::id::mint(1700000000001);
  // Only the time part is compared, as the rest does not depend on the time. 1700000000000 is a
  // multiple of 32, so one millisecond more turns the tenth character from 0 into 1.
  EXPECT_LT(id->substr(0, 10), later->substr(0, 10));
}

TEST(Calendar, DaysAndCivilDatesRoundTripAcrossEras) {
  using orvel_cite::hlc::civil_from_days;
  using orvel_cite::hlc::days_from_civil;
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  EXPECT_EQ(days_from_civil(0, 3, 1), -719468);
  // The range runs from before year 0 to past year 9999. The step of 997 days is a prime, so the
  // samples drift through months, leap years and 400-year eras instead of landing on the same
  // dates.
  for (std::int64_t d = -800000; d <= 3000000; d += 997) {
    const auto c = civil_from_days(d);
    EXPECT_EQ(days_from_civil(c.year, c.month, c.day), d);
  }
  EXPECT_EQ(orvel_cite::hlc::millis_from_civil_text("9999-12-31T23:59:59.999Z"), kCeiling);
  // The text lacks its closing Z, and that alone makes it unreadable.
  EXPECT_EQ(orvel_cite::hlc::millis_from_civil_text("1970-01-01T00:00:00.000"), std::nullopt);
  // Milliseconds are cut off, not rounded: 999 of them still give second 20.
  EXPECT_EQ(orvel_cite::hlc::utc_seconds_text(1700000000999), "2023-11-14T22:13:20Z");
}

}  // namespace
