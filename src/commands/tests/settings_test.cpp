/*
 * Checks which settings the window may touch and what the settings file may hold. The window is
 * refused for reading and writing alike, and a refused write must leave no trace on disk. The
 * reader takes a missing file as an empty object and refuses whatever is not one plain, bounded
 * JSON object. Each test works in a temporary folder of its own, removed when the test ends.
 */
#include "commands/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace ruvivudod::settings;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/orvel-settings-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path write(const std::string& name, const std::string& text) const {
    // The unnamed stream is flushed and closed at the end of this statement, so the bytes are on
    // disk before the path is returned.
    std::ofstream(path / name, std::ios::binary) << text;
    return path / name;
  }
};

}  // namespace

TEST(Settings, TheWindowMayUseNoKeyYet) {
  TempDir config;
  setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
  for (const char* key : {"", "titlebar", "theme", "updates.channel", "__proto__"}) {
    EXPECT_FALSE(window_may_use(key)) << key;
    auto got = window_get(key);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "That setting is not available to the window.");
    auto set = window_set(key, true);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), "That setting is not available to the window.");
  }
  EXPECT_FALSE(fs::exists(config.path / "com.vazovoduzed.ruvivudod")) << "nothing was written";
  EXPECT_EQ(settings_path().value(), config.path / "com.vazovoduzed.ruvivudod" / "settings.json");
  // The variable would otherwise name a folder that is deleted on the next line, and later tests
  // in this process would see it.
  unsetenv("XDG_CONFIG_HOME");
}

TEST(Settings, TheFileIsAnObjectWithoutRepeatedKeys) {
  TempDir dir;
  EXPECT_EQ(read_settings(dir.path / "absent.json").value(), nlohmann::json::object());
  EXPECT_EQ(read_settings(dir.write("ok.json", R"({"a": 1, "b": {"c": [1, 2]}})")).value(),
            (nlohmann::json{{"a", 1}, {"b", {{"c", {1, 2}}}}}));

  // Each case gives a file and a fragment its error must contain. deep.json is also an array at
  // the top, yet it must fail for its depth, so depth is judged before the kind of value. big.json
  // is valid JSON whose quotes and braces put it nine bytes over the limit.
  struct {
    const char* name;
    std::string text;
    const char* says;
  } refused[] = {
      {"twice.json", R"({"a": 1, "a": 2})", "duplicate field `a`"},
      {"inner.json", R"({"b": {"c": 1, "c": 1}})", "duplicate field `c`"},
      {"array.json", "[1, 2]", "it does not hold an object"},
      {"broken.json", "{\"a\": ", "is unreadable"},
      {"deep.json", std::string(100, '[') + std::string(100, ']'), "nested more than 64"},
      {"big.json", "{\"a\": \"" + std::string(kMaxSettingsBytes, 'x') + "\"}",
       "larger than 1024 KiB"},
  };
  for (auto& c : refused) {
    auto r = read_settings(dir.write(c.name, c.text));
    ASSERT_FALSE(r) << c.name;
    EXPECT_NE(r.error().find("The settings file " + (dir.path / c.name).string()),
              std::string::npos)
        << r.error();
    EXPECT_NE(r.error().find(c.says), std::string::npos) << c.name << ": " << r.error();
  }
  // Opening a pipe for reading normally waits for a writer, and none comes here, so a reader that
  // simply opened it would hang the test.
  ASSERT_EQ(mkfifo((dir.path / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(read_settings(dir.path / "fifo")) << "a named pipe is refused without blocking";
  EXPECT_FALSE(read_settings(dir.path));
}
