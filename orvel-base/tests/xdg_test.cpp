// One reading of the XDG folders: relative values are ignored, HOME is the
// fallback, and with neither there is no folder at all (never one in /tmp).
#include "orvel_base/xdg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or unsets a variable for one test and puts it back.
class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~Env() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Xdg, TakesAnAbsoluteVariableElseHomeElseNothing) {
  struct Case {
    const char* data;
    const char* home;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"/srv/data", "/home/ana", "/srv/data"},
      {"relative/data", "/home/ana", "/home/ana/.local/share"},
      {"", "/home/ana", "/home/ana/.local/share"},
      {nullptr, "/home/ana", "/home/ana/.local/share"},
      {nullptr, "relative", std::nullopt},
      {"relative/data", nullptr, std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    Env data("XDG_DATA_HOME", c.data), home("HOME", c.home);
    auto found = orvel_base::xdg_data_home();
    EXPECT_EQ(found ? std::optional(found->string()) : std::nullopt, c.expected)
        << (c.data ? c.data : "(unset)") << " / " << (c.home ? c.home : "(unset)");
  }
  Env cache("XDG_CACHE_HOME", nullptr), state("XDG_STATE_HOME", "state"), home("HOME", "/h");
  EXPECT_EQ(orvel_base::xdg_cache_home(), std::filesystem::path("/h/.cache"));
  EXPECT_EQ(orvel_base::xdg_state_home(), std::filesystem::path("/h/.local/state"));
}

}  // namespace
