// The update road against a loopback HTTPS server whose throwaway
// certificate only this test trusts: the offer, a copy of a program
// replaced by the signed download (or left alone when the download was
// tampered with), and the program started again with its arguments.
#include "orvel_update/updater.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "files.h"
#include "orvel_https/client.h"
#include "tls_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using update_files::base64;
using update_files::read;
using update_files::write;

// The rows pin the order as numeric, not textual: "v0.10.0" ranks above "0.9.9" and "rc.2" below
// "rc.10", though plain string comparison would say the opposite. Text that does not parse (two
// fields, four fields, the leading zero of "08") yields false, just as an older version does.
TEST(UpdateVersions, OffersOnlyAHigherSemanticVersion) {
  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
  } cases[] = {
      {"0.8.2", "0.8.1", true},
      {"0.9.0", "0.8.1", true},
      {"1.0.0", "0.8.1", true},
      {"v0.10.0", "0.9.9", true},
      {"0.8.1", "0.8.1", false},
      {"0.8.0", "0.8.1", false},
      {"0.8.1-rc.1", "0.8.1", false},
      {"0.8.1", "0.8.1-rc.1", true},
      {"0.8.1-rc.2", "0.8.1-rc.10", false},
      {"0.8.1-beta", "0.8.1-alpha", true},
      {"0.8.1+build.9", "0.8.1", false},
      {"0.8", "0.8.1", false},
      {"0.8.1.1", "0.8.1", false},
      {"08.0.0", "0.8.1", false},
      {"", "0.8.1", false},
      {"banana", "0.8.1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(orvel_update::is_newer(c.candidate, c.current), c.newer)
        << c.candidate << " over " << c.current;
}

// Sets up one whole update per test: an installed program, a signed newer one, and a server
// offering it. The handler reads `offered`, `served` and `signature` at each request, so a test
// changes what the service says by assigning to them after SetUp.
class UpdateRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("minisign -v >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "minisign is not installed (tools/deps installs it)";
    // The process id keeps test processes running at the same time apart; the removal clears what
    // an earlier run with the same id may have left.
    dir = fs::temp_directory_path() / ("orvel-update-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // "app" holds the program and nothing else, so counting its entries shows whether an install
    // left a file behind.
    fs::create_directories(dir / "app");
    // The installed program: a copy that says which one it is and writes the
    // arguments it was started with.
    program = dir / "app" / "ruvivudod";
    write(program, "#!/bin/sh\necho old > '" + (dir / "ran").string() + "'\n");
    fs::permissions(program, fs::perms(0755));
    // The new one, signed with a throwaway key.
    fresh = dir / "new-ruvivudod";
    // The shell's printf repeats its format for each argument, which is how the arguments can be
    // told apart later. The text goes to "ran.tmp" and is then renamed, so a test waiting for
    // "ran" never reads it half written.
    write(fresh, "#!/bin/sh\nprintf 'new %s|' \"$@\" > '" + (dir / "ran.tmp").string() + "'\nmv '" +
                     (dir / "ran.tmp").string() + "' '" + (dir / "ran").string() + "'\n");
    const std::string keys = "minisign -G -W -f -p '" + (dir / "k.pub").string() + "' -s '" +
                             (dir / "k.key").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(keys.c_str()), 0);
    const std::string sign = "minisign -S -s '" + (dir / "k.key").string() + "' -m '" +
                             fresh.string() + "' -t 'ruvivudod 0.9.0' >/dev/null 2>&1";
    ASSERT_EQ(std::system(sign.c_str()), 0);
    signature = read(fresh.string() + ".minisig");
    // A copy of the signed bytes: changing it later alters the download but neither the file on
    // disk nor the signature.
    served = read(fresh);
    server.emplace(dir, [this](const orvel_test::HttpRequest& r) {
      // Matches only when all three placeholders were filled in, "linux" and "x86_64" coming from
      // the defaults of Config; anything else falls through to the 404.
      if (r.target == "/updates/page/linux/x86_64/0.8.1")
        return orvel_test::HttpResponse{
            200, "{\"version\":\"" + offered +
                     "\",\"notes\":\"Faster.\",\"pub_date\":\"2026-12-01\","
                     "\"url\":\"" +
                     server->origin() + "/download/ruvivudod\",\"signature\":\"" +
                     base64(signature) + "\"}"};
      if (r.target == "/download/ruvivudod")
        return orvel_test::HttpResponse{200, served, "application/octet-stream"};
      return orvel_test::HttpResponse{404, "{}"};
    });
    config.endpoint = server->origin() + "/updates/page/{{target}}/{{arch}}/{{current_version}}";
    config.pubkey = base64(read(dir / "k.pub"));
    config.current_version = "0.8.1";
    orvel_https::trust_for_tests(server->certificate().string());
  }
  void TearDown() override {
    // The server was given `dir`, so it is ended before the directory is removed.
    orvel_https::trust_for_tests("");
    server.reset();
    fs::remove_all(dir);
  }

  fs::path dir, program, fresh;
  std::string signature, served, offered = "0.9.0";
  orvel_update::Config config;
  std::optional<orvel_test::TlsServer> server;
};

TEST_F(UpdateRoad, OffersInstallsKeepingTheModeAndStartsTheNewProgram) {
  // Two layers are tested: the Result says whether the check worked, the optional inside it
  // whether there is an offer.
  auto offer = orvel_update::check(config);
  ASSERT_TRUE(offer) << offer.error();
  ASSERT_TRUE(offer->has_value());
  EXPECT_EQ((*offer)->version, "0.9.0");
  EXPECT_EQ((*offer)->notes, "Faster.");
  // The reply carries no such field; the address is expected at the origin of the service.
  EXPECT_EQ((*offer)->downloads, server->origin() + "/downloads");

  std::uint64_t heard = 0;
  auto installed = orvel_update::install(**offer, config, program,
                                         [&](std::uint64_t done, std::uint64_t) { heard = done; });
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read(program), served);
  EXPECT_EQ(heard, served.size());
  struct stat st;
  ASSERT_EQ(::stat(program.c_str(), &st), 0);
  // The download arrives as bare bytes without a mode, so 0755 can only come from the program that
  // was replaced.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Nothing of the download is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "app"), fs::directory_iterator()), 1);

  // The space in the second argument shows that arguments are passed on whole, not split again by
  // a shell.
  ASSERT_TRUE(orvel_update::relaunch(program, {"--flag", "a file.orvd"}));
  // relaunch does not wait for the new process, so its output is awaited here, for about 3 seconds
  // at most (300 times 10 ms).
  for (int i = 0; i < 300 && !fs::exists(dir / "ran"); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(read(dir / "ran"), "new --flag|new a file.orvd|");
}

TEST_F(UpdateRoad, ATamperedDownloadChangesNothing) {
  auto offer = orvel_update::check(config);
  ASSERT_TRUE(offer && offer->has_value());
  const std::string before = read(program);
  // Flips one bit after the offer was made: the length stays the same, and only the signature can
  // tell the difference.
  served[served.size() / 2] ^= 0x20;
  auto r = orvel_update::install(**offer, config, program);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The update could not be verified, so nothing was changed.");
  EXPECT_EQ(read(program), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "app"), fs::directory_iterator()), 1);

  // No signature at all, or a key the build does not carry: the same.
  auto unsigned_offer = **offer;
  unsigned_offer.signature.clear();
  EXPECT_EQ(orvel_update::install(unsigned_offer, config, program).error(),
            "The update could not be verified, so nothing was changed.");
  auto no_key = config;
  no_key.pubkey.clear();
  EXPECT_EQ(orvel_update::install(**offer, no_key, program).error(),
            "The update could not be verified, so nothing was changed.");
  EXPECT_EQ(read(program), before);
}

TEST_F(UpdateRoad, NothingNewerIsNoOffer) {
  // Equal, lower, a pre-release of the running version, and text that is no version: each is a
  // successful check with an empty optional, not an error.
  for (const char* version : {"0.8.1", "0.8.0", "0.8.1-rc.1", "not a version"}) {
    offered = version;
    auto offer = orvel_update::check(config);
    ASSERT_TRUE(offer) << offer.error();
    EXPECT_FALSE(offer->has_value()) << version;
  }
  // A server the program was not told to trust is not asked at all.
  orvel_https::trust_for_tests("");
  // Here the Result itself fails, unlike the empty offers above.
  EXPECT_FALSE(orvel_update::check(config));
}

}  // namespace
