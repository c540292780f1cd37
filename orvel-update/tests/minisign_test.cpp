// Signatures made by Debian's minisign with a throwaway key: they verify,
// and a flipped byte, another key, a changed trusted comment and no
// signature are refused.
#include "orvel_update/minisign.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "files.h"

namespace fs = std::filesystem;

namespace {

using update_files::base64;
using update_files::read;
using update_files::write;

bool have_minisign() { return std::system("minisign -v >/dev/null 2>&1") == 0; }

// A key pair made by minisign, without a password.
struct Keys {
  fs::path pub, sec;
};

Keys make_keys(const fs::path& dir, const std::string& name) {
  Keys k{dir / (name + ".pub"), dir / (name + ".key")};
  std::string cmd =
      "minisign -G -W -f -p '" + k.pub.string() + "' -s '" + k.sec.string() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return k;
}

std::string sign(const Keys& k, const fs::path& file, const std::string& comment) {
  std::string cmd = "minisign -S -s '" + k.sec.string() + "' -m '" + file.string() + "' -t '" +
                    comment + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return read(file.string() + ".minisig");
}

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_minisign()) GTEST_SKIP() << "minisign is not installed (tools/deps installs it)";
    dir = fs::temp_directory_path() / ("orvel-minisign-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "ruvivudod";
    write(file, std::string("\x7f"
                            "ELF a program, or something like one\n") +
                    std::string(200000, 'x'));
    keys = make_keys(dir, "test");
    signature = sign(keys, file, "timestamp:1 file:ruvivudod");
  }
  void TearDown() override { fs::remove_all(dir); }

  orvel_update::minisign::PublicKey key(const Keys& k) {
    auto pk = orvel_update::minisign::read_public_key(read(k.pub));
    EXPECT_TRUE(pk) << pk.error();
    return *pk;
  }

  fs::path dir, file;
  Keys keys;
  std::string signature;
};

TEST_F(Minisign, ASignatureMadeByMinisignVerifies) {
  EXPECT_TRUE(orvel_update::minisign::verify_file(key(keys), signature, file));
  // The build is given the key file as Base64 text; the service sends the
  // signature file as Base64 text.
  auto from_build = orvel_update::minisign::read_public_key(base64(read(keys.pub)));
  ASSERT_TRUE(from_build);
  EXPECT_TRUE(orvel_update::minisign::verify_file(*from_build, base64(signature), file));
  // The key line alone is a key too.
  std::string pub = read(keys.pub);
  std::string line = pub.substr(pub.find('\n') + 1);
  EXPECT_TRUE(orvel_update::minisign::read_public_key(line));
}

TEST_F(Minisign, RefusesWhatWasNotSignedByTheKeyAsItStands) {
  const auto k = key(keys);
  // One byte of the file flipped.
  std::string bytes = read(file);
  bytes[bytes.size() / 2] ^= 0x01;
  const fs::path flipped = dir / "flipped";
  write(flipped, bytes);
  auto r = orvel_update::minisign::verify_file(k, signature, flipped);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The update's signature does not match its contents.");

  // Signed by another key.
  Keys other = make_keys(dir, "other");
  const fs::path copy = dir / "copy";
  fs::copy_file(file, copy);
  std::string by_other = sign(other, copy, "timestamp:1 file:ruvivudod");
  r = orvel_update::minisign::verify_file(k, by_other, file);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The update was signed with another key.");

  // The trusted comment changed after signing (the untrusted one may change).
  std::string changed = signature;
  changed.insert(changed.find("\ntrusted comment: ") + 18, "x");
  std::string untrusted = signature;
  untrusted.insert(untrusted.find("untrusted comment: ") + 19, "x");
  EXPECT_TRUE(orvel_update::minisign::verify_file(k, untrusted, file));
  r = orvel_update::minisign::verify_file(k, changed, file);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The update's trusted comment does not match its signature.");

  // No signature, or not one.
  for (const std::string& none : {std::string(), std::string("untrusted comment: x\n"),
                                  std::string("not a signature at all")}) {
    EXPECT_FALSE(orvel_update::minisign::verify_file(k, none, file)) << none;
  }
}

TEST_F(Minisign, RefusesTheFormThatSignsTheFileItself) {
  // minisign -l signs the file itself (algorithm "Ed"), without the hash.
  std::string cmd =
      "minisign -S -l -s '" + keys.sec.string() + "' -m '" + file.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto r = orvel_update::minisign::verify_file(key(keys), read(file.string() + ".minisig"), file);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("not prehashed"), std::string::npos);
}

TEST(MinisignKeys, RefusesTextThatIsNoKey) {
  for (const char* text : {"", "RWQ", "untrusted comment: x\n", "not base64 !!",
                           "RWTAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="}) {
    EXPECT_FALSE(orvel_update::minisign::read_public_key(text)) << text;
  }
}

}  // namespace
