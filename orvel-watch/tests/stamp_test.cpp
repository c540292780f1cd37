/*
 * Takes stamps of one temporary file as it is written, rewritten, altered and removed, and
 * compares the later ones with the first.
 */
#include "orvel_watch/stamp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(Stamp, TellsContentApartByDigestNotByTime) {
  fs::path p = fs::temp_directory_path() / ("orvel-stamp-" + std::to_string(::getpid()));
  std::ofstream(p) << "abc";
  int err = 0;
  auto a = orvel_watch::take_stamp(p.string(), &err);
  ASSERT_TRUE(a && a->exists && a->digest);
  std::ofstream(p, std::ios::trunc) << "abc";
  auto b = orvel_watch::take_stamp(p.string(), &err);
  ASSERT_TRUE(b);
  EXPECT_TRUE(a->same_content(*b));
  std::ofstream(p, std::ios::trunc) << "abd";
  auto c = orvel_watch::take_stamp(p.string(), &err);
  EXPECT_FALSE(a->same_content(*c));
  fs::remove(p);
  // A missing file still gives a stamp, one whose exists is false, and it differs in content from
  // the stamp of a present file.
  auto gone = orvel_watch::take_stamp(p.string(), &err);
  ASSERT_TRUE(gone);
  EXPECT_FALSE(gone->exists);
  EXPECT_FALSE(a->same_content(*gone));
}
