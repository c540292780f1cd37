/*
 * Checks the platform decisions by handing them their inputs: environments come as a reader built
 * from a map and sizes come as plain numbers, so these cases touch neither a display nor the
 * process environment. Tables hold the expected result beside each input. The last test differs,
 * because paint_on_cpu takes no argument and is observed through the real environment, which the
 * test puts back at its end.
 */
#include "orvel_platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace orvel_platform;

namespace {
// The map is captured by value, so the reader outlives the temporary it was built from. A missing
// name gives nullopt and a name mapped to "" gives an empty string, which the display cases tell
// apart.
EnvReader env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional(it->second);
  };
}
}  // namespace

// Names are split at colons, stripped of blanks and compared whole without regard to case: "KDE:
// gnome " matches by its second name, while "GNOME-Flashback" does not count as GNOME.
TEST(Platform, KeepsWaylandDesktops) {
  struct {
    const char* desktop;
    bool keeps;
  } cases[] = {
      {"GNOME", true},       {"ubuntu:GNOME", true},
      {" unity ", true},     {"Pantheon", true},
      {"orvel", true},       {"KDE", false},
      {"", false},           {"XFCE:GNOME-Flashback", false},
      {"KDE: gnome ", true},
  };
  for (auto& c : cases) EXPECT_EQ(keeps_wayland(c.desktop), c.keeps) << c.desktop;
}

TEST(Platform, X11BackendIsPreferredOnlyWhenBothDisplaysExistAndNothingChose) {
  EXPECT_TRUE(wants_x11_backend(
      env({{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":0"}, {"XDG_CURRENT_DESKTOP", "KDE"}})));
  // Empty values count as present here, unlike in native_wayland, where an empty WAYLAND_DISPLAY
  // means no Wayland.
  EXPECT_TRUE(wants_x11_backend(env({{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ""}})));
  EXPECT_FALSE(wants_x11_backend(
      env({{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":0"}, {"XDG_CURRENT_DESKTOP", "GNOME"}})));
  EXPECT_FALSE(wants_x11_backend(
      env({{"GDK_BACKEND", "wayland"}, {"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":0"}})));
  EXPECT_FALSE(wants_x11_backend(env({{"DISPLAY", ":0"}})));
}

// The first name in GDK_BACKEND decides, blanks removed: " x11 ,wayland" is not Wayland,
// "wayland,x11" is.
TEST(Platform, NativeWayland) {
  struct {
    std::map<std::string, std::string> vars;
    bool wayland;
  } cases[] = {
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{{"WAYLAND_DISPLAY", ""}}, false},
      {{}, false},
      {{{"GDK_BACKEND", " x11 ,wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {{{"GDK_BACKEND", "wayland,x11"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{{"GDK_BACKEND", "x11"}}, false},
  };
  for (auto& c : cases) EXPECT_EQ(native_wayland(env(c.vars)), c.wayland);
}

// Without Wayland the frame comes off the work area: 1380-1360 = 20 and 900-860 = 40, so 1280x720
// leaves 1260x680. With Wayland the margin comes off instead: 1024-96 = 928 and 600-96 = 504. A
// work area of 640x400 is below the minimum, so the plan stops at 720x480.
TEST(Platform, PlanStartFitsWithoutGrowingOrPassingTheMinimum) {
  using P = StartPlan;
  struct Case {
    bool wl;
    uint32_t iw, ih, ow, oh, ww, wh, mw, mh, margin;
    P plan;
  } cases[] = {
      {false, 1360, 860, 1360, 860, 1920, 1040, 720, 480, 96, {}},
      {false, 1360, 860, 1360, 860, 1280, 720, 720, 480, 96, {P::ResizeAndCentre, 1280, 720}},
      {false, 1360, 860, 1360, 860, 640, 400, 720, 480, 96, {P::ResizeAndCentre, 720, 480}},
      {true, 1360, 860, 1360, 860, 1024, 600, 720, 480, 96, {P::ResizeAndMaximise, 928, 504}},
      {true,
       2720,
       1720,
       2720,
       1720,
       2048,
       1200,
       1440,
       960,
       192,
       {P::ResizeAndMaximise, 1856, 1008}},
      // frame taken off the work area
      {false, 1360, 860, 1380, 900, 1280, 720, 720, 480, 96, {P::ResizeAndCentre, 1260, 680}},
      // already smaller than the minimum: never grows
      {false, 600, 400, 600, 400, 500, 300, 720, 480, 96, {}},
      // outer smaller than inner: no frame
      {false, 1360, 860, 1300, 800, 1280, 720, 720, 480, 96, {P::ResizeAndCentre, 1280, 720}},
  };
  for (auto& c : cases)
    EXPECT_EQ(plan_start(c.wl, c.iw, c.ih, c.ow, c.oh, c.ww, c.wh, c.mw, c.mh, c.margin), c.plan)
        << c.iw << "x" << c.ih << " in " << c.ww << "x" << c.wh;
}

TEST(Platform, PagesArePaintedOnTheProcessorUnlessThePersonChose) {
  const char* name = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
  const char* was = std::getenv(name);
  // Copied into a string because the pointer from getenv may not survive the changes to the
  // environment below.
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  ::unsetenv(name);
  paint_on_cpu();
  ASSERT_NE(std::getenv(name), nullptr);
  EXPECT_STREQ(std::getenv(name), "1");
  // An empty value is a choice too, so only an absent variable may be filled in.
  for (const char* chosen : {"0", ""}) {
    ::setenv(name, chosen, 1);
    paint_on_cpu();
    EXPECT_STREQ(std::getenv(name), chosen) << "the person's own value stands";
  }
  // An absent variable is unset again rather than set to "", since the two mean different things
  // to paint_on_cpu.
  if (saved)
    ::setenv(name, saved->c_str(), 1);
  else
    ::unsetenv(name);
}
