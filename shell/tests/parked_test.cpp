/*
 * Exercises the two stores that carry long texts between the native side and the page.
 * ParkedReplies keeps a reply, or the long strings cut out of one, under a name until its pieces
 * are taken as "name/index". SentApart works the other way: put keeps a string sent ahead, and
 * fill sets it into the arguments of the command that names it. Expiry is tested by passing in
 * points in time, so no test has to sleep.
 */
#include "orvel_shell/parked.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace orvel_shell;

namespace {

std::string text_of(const std::optional<ParkedReplies::Piece>& piece) {
  // A piece is only a window, offset and length, on a text it shares with the other pieces.
  return piece ? piece->text->substr(piece->offset, piece->length) : std::string("(none)");
}

}  // namespace

TEST(ParkedReplies, APieceIsHandedOutOnceAndTheReplyGoesWithItsLastPiece) {
  ParkedReplies parked;
  const std::size_t piece = ParkedReplies::kPieceBytes;
  // Two full pieces and one of 5 bytes. The letters b and c mark the first byte of the second and
  // third, so a cut one byte off would show.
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

  // The text is written out again because park has emptied small.
  EXPECT_EQ(text_of(parked.take(b->name + "/0")), "{\"ok\":true,\"value\":2}");
  EXPECT_EQ(parked.take(b->name + "/0"), std::nullopt);
  // The last piece is fetched first: the reply must stay until all its pieces are taken, whatever
  // their order.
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
  // The index must be the plain decimal number of an existing piece. 18446744073709551616 is 2^64,
  // which a 64-bit parser that wraps round would read as 0 and answer with the real piece.
  for (std::string path :
       {std::string(), n, n + "/", n + "/1", n + "/00", n + "/+0", n + "/0x", n + "/-1",
        n + "/18446744073709551616", n.substr(1) + "/0", n + "0/0", "../" + n + "/0"})
    EXPECT_EQ(parked.take(path), std::nullopt) << path;
  // None of the failed look-ups may use the piece up.
  EXPECT_EQ(parked.size(), 1u);
  EXPECT_EQ(text_of(parked.take(n + "/0")), "x");
}

TEST(ParkedReplies, AReplyNotFetchedInTimeIsDropped) {
  ParkedReplies parked;
  auto start = ParkedReplies::Clock::now();
  std::string old_text = "old", new_text = "new";
  auto old_one = parked.park(old_text, start);
  auto new_one = parked.park(new_text, start + ParkedReplies::kKeep);
  // At this moment the old reply is one second past kKeep and the new one is one second old.
  const auto later = start + ParkedReplies::kKeep + std::chrono::seconds(1);
  EXPECT_EQ(parked.take(old_one->name + "/0", later), std::nullopt);
  EXPECT_EQ(text_of(parked.take(new_one->name + "/0", later)), "new");
  // And without a later park or take.
  std::string lone = "lone";
  parked.park(lone, start);
  // A reply aged exactly kKeep is still held; it goes only once it is older.
  parked.drop_stale(start + ParkedReplies::kKeep);
  EXPECT_EQ(parked.size(), 1u);
  parked.drop_stale(later);
  EXPECT_EQ(parked.size(), 0u);
}

TEST(ParkedReplies, TheMarkerIsTheReplyThePageReads) {
  EXPECT_EQ(parked_marker({"00ff", 3}), "{\"ok\":true,\"parked\":\"00ff\",\"pieces\":3}");
}

namespace {

// The text of every piece of a parked string, in order.
std::string whole(ParkedReplies& parked, const std::string& name, std::size_t pieces) {
  // Taking the pieces uses them up, so a second call for the same name would yield "(none)" for
  // each.
  std::string out;
  for (std::size_t k = 0; k < pieces; ++k)
    out += text_of(parked.take(name + "/" + std::to_string(k)));
  return out;
}

}  // namespace

TEST(ParkedReplies, LongStringValuesWaitApartAndTheRestNamesThem) {
  ParkedReplies parked;
  // Both are longer than the limit of 32 passed below. The reply also holds a long string with
  // escapes, a key of 50 characters, and spaces around some colons, so that a key must be told
  // from a value by more than the next character.
  const std::string plain(40, 'p'), other(45, 'q');
  const std::string reply = "{\"ok\":true,\"value\":{\"assets\":{\"a.png\":\"" + plain +
                            "\",\"b.png\": \"" + other + "\"},\"html\":\"say \\\"hi\\\"\\n" +
                            std::string(40, 'h') + "\\u00e9\",\"" + std::string(50, 'k') +
                            "\" : 1,\"list\":[\"short\",\"" + plain + "\"]}}";
  std::string text = reply;
  auto left = parked.park_apart(text, 32);
  ASSERT_TRUE(left);
  EXPECT_TRUE(text.empty()) << "the reply is taken, not copied";

  auto answer = nlohmann::json::parse(*left);
  ASSERT_TRUE(answer.contains("apart"));
  const auto& apart = answer["apart"];
  EXPECT_EQ(apart.size(), 4u) << "three long values and one in a list, never a key";
  // A marker is a zero byte followed by the name, and "apart" gives the number of pieces for each
  // name. An unknown name counts as zero pieces and gives an empty text.
  auto named = [&](const nlohmann::json& marker) {
    std::string m = marker.get<std::string>();
    EXPECT_EQ(m[0], '\0');
    std::string name = m.substr(1);
    EXPECT_TRUE(apart.contains(name)) << name;
    return whole(parked, name, apart.value(name, std::size_t{0}));
  };
  const auto& value = answer["value"];
  // Taken directly and not through named, because the two pieces are needed to compare the memory
  // behind them.
  auto first = parked.take(value["assets"]["a.png"].get<std::string>().substr(1) + "/0");
  auto second = parked.take(value["assets"]["b.png"].get<std::string>().substr(1) + "/0");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(text_of(first), plain);
  EXPECT_EQ(text_of(second), other);
  EXPECT_EQ(first->text.get(), second->text.get()) << "strings without escapes share the reply";
  EXPECT_EQ(named(value["html"]), "say \"hi\"\n" + std::string(40, 'h') + "\xc3\xa9")
      << "a string with escapes waits unescaped";
  EXPECT_EQ(named(value["list"][1]), plain);
  EXPECT_EQ(value["list"][0], "short");
  EXPECT_EQ(value[std::string(50, 'k')], 1);
  EXPECT_EQ(answer["ok"], true);
  // The four strings have all been fetched, and nothing else of the reply was left in the store.
  EXPECT_EQ(parked.size(), 0u);
}

TEST(ParkedReplies, AStringLongerThanAPieceWaitsInPieces) {
  ParkedReplies parked;
  // Three bytes over one piece: the second piece is "yxx".
  std::string long_one(ParkedReplies::kPieceBytes + 3, 'x');
  long_one[ParkedReplies::kPieceBytes] = 'y';
  std::string text = "{\"ok\":true,\"value\":\"" + long_one + "\"}";
  auto left = parked.park_apart(text);
  ASSERT_TRUE(left);
  auto answer = nlohmann::json::parse(*left);
  const std::string name = answer["value"].get<std::string>().substr(1);
  EXPECT_EQ(answer["apart"][name], 2);
  EXPECT_EQ(whole(parked, name, 2), long_one);
}

TEST(ParkedReplies, ATextWithNothingToPutApartIsLeftAsItIs) {
  const std::string longest(40, 'z');
  // In turn: an array at the top, a string under the limit, two long strings with no closing
  // quote, an escape JSON does not know, and an empty text. A text that fails halfway must come
  // back whole, with nothing left in the store.
  for (std::string reply :
       {"[\"" + longest + "\"]", std::string("{\"ok\":true,\"value\":\"short\"}"),
        "{\"ok\":true,\"value\":\"" + longest + "}", "{\"ok\":true,\"value\":\"" + longest + "\\}",
        "{\"ok\":true,\"value\":\"bad \\x escape " + longest + "\"}", std::string()}) {
    ParkedReplies parked;
    std::string text = reply;
    EXPECT_EQ(parked.park_apart(text, 32), std::nullopt) << reply;
    EXPECT_EQ(text, reply);
    EXPECT_EQ(parked.size(), 0u);
  }
}

TEST(SentApart, StringsSentAheadGoBackWhereTheCommandNamesThem) {
  SentApart apart;
  const std::string a(32, 'a'), b(32, 'b'), other(32, 'c');
  EXPECT_TRUE(apart.put(a, "first picture"));
  EXPECT_TRUE(apart.put(b, "second picture"));
  EXPECT_TRUE(apart.put(other, "not named"));
  // Built with a length, since "\0" alone would make an empty string.
  const std::string zero(1, '\0');
  auto args =
      nlohmann::json::parse(R"({"assets":{"x.png":"\u0000)" + a + R"(","y.png":"\u0000)" + b +
                            R"("},"list":[1,"\u0000)" + a + R"(x","\u0000)" + other + R"("]})");
  // fill answers with an empty text on success and with the error's text otherwise.
  EXPECT_EQ(apart.fill(args, {a, b}), "");
  EXPECT_EQ(args["assets"]["x.png"], "first picture");
  EXPECT_EQ(args["assets"]["y.png"], "second picture");
  EXPECT_EQ(args["list"][1], zero + a + "x") << "only a whole marker is a string sent ahead";
  EXPECT_EQ(args["list"][2], zero + other) << "nor one the command does not name";
  EXPECT_EQ(apart.size(), 1u) << "each string is taken by its command";
  EXPECT_NE(apart.fill(args, {a}), "") << "a string is taken once";
}

TEST(SentApart, ACommandMissingAStringIsRefusedAndTheRestGoes) {
  SentApart apart;
  const std::string a(32, 'a'), gone(32, 'd');
  ASSERT_TRUE(apart.put(a, "kept"));
  auto args = nlohmann::json::parse(R"({"v":"\u0000)" + a + R"("})");
  EXPECT_EQ(apart.fill(args, {a, gone}),
            "a part of the command's arguments was lost on its way from the page");
  // The string that did arrive is given up with the refused command and does not wait for another.
  EXPECT_EQ(apart.size(), 0u);
}

TEST(SentApart, OnlyFreshNamesAndTextsWithinTheLimitAreKept) {
  SentApart apart;
  const auto start = SentApart::Clock::now();
  // The first two names miss the length of 32 by one. The others are 32 long and fail by their
  // characters: capitals, a slash, dots.
  for (std::string name : {std::string(31, 'a'), std::string(33, 'a'), std::string(32, 'A'),
                           std::string(31, 'a') + "/", std::string("../") + std::string(29, 'a')})
    EXPECT_FALSE(apart.put(name, "x", start)) << name;
  const std::string a(32, 'a');
  EXPECT_TRUE(apart.put(a, "x", start));
  EXPECT_FALSE(apart.put(a, "y", start)) << "a name is not taken twice";
  apart.drop_stale(start + SentApart::kKeep + std::chrono::seconds(1));
  EXPECT_EQ(apart.size(), 0u) << "a string no command took is dropped";
  // Once the old string is dropped its name is free again.
  EXPECT_TRUE(apart.put(a, "again", start + SentApart::kKeep + std::chrono::seconds(1)));
}
