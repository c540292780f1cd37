/*
 * Checks the caption's button order, its shadow choice and its edge hit test through plain
 * function calls, without making a window. The parser, shadow and edge tests run tables of inputs
 * and expected results. The desktop tests pair a made-up environment with real files in temporary
 * folders, so the settings of the person running them play no part.
 */
#include "orvel_platform/caption.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace orvel_platform;
using namespace orvel_platform::caption;
namespace fs = std::filesystem;

namespace {

// Named after the letters `kwinrc` uses, so an expected layout reads like the setting that
// produces it.
constexpr Button I = Button::Minimize, A = Button::Maximize, X = Button::Close;

// The reader holds its own copy of the map, so it outlives the braced list it was built from. A
// name not in the map reads as unset, which differs from one set to an empty string.
EnvReader env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional(it->second);
  };
}

struct TempDir {
  fs::path path;
  TempDir() {
    // A writable array, because `mkdtemp` replaces the X characters in place.
    char pattern[] = "/tmp/orvel-caption-XXXXXX";
    path = mkdtemp(pattern);
  }
  // Runs also when a failed `ASSERT_` leaves the test early, so the folder goes either way.
  ~TempDir() { fs::remove_all(path); }
  void write(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // code under test opens the file.
    std::ofstream(path / name, std::ios::binary) << text;
  }
};

}  // namespace

TEST(CaptionLayout, ToolkitSettingGivesEachSideInOrder) {
  struct {
    const char* text;
    Layout layout;
  } cases[] = {
      {"menu:minimize,maximize,close", {{}, {I, A, X}}},
      {"close,minimize,maximize:", {{X, I, A}, {}}},
      {"appmenu:close", {{}, {X}}},
      {"close:maximize", {{X}, {A}}},
      {" icon , close : spacer,minimize ", {{X}, {I}}},
      {"close", {{X}, {}}},  // no colon: all on the left
      {"close,close:close,maximize", {{X}, {A}}},
      {"menu:", {{}, {}}},
      {"", {{}, {}}},
      {"Close:MAXIMIZE", {{}, {}}},  // names are the toolkit's, in lower case
  };
  // Streaming the input names the failing row, and `EXPECT_EQ` lets the remaining rows run.
  for (auto& c : cases) EXPECT_EQ(parse_gtk_layout(c.text), c.layout) << c.text;
}

TEST(CaptionLayout, KwinButtonsComeFromTheDecorationGroupWithKwinsDefaults) {
  struct {
    const char* text;
    Layout layout;
  } cases[] = {
      {"", {{}, {I, A, X}}},
      {"[org.kde.kdecoration2]\nButtonsOnLeft=XIA\nButtonsOnRight=\n", {{X, I, A}, {}}},
      {"[org.kde.kdecoration2]\nButtonsOnLeft=X\n", {{X}, {I, A}}},
      {"[Other]\nButtonsOnLeft=X\nButtonsOnRight=\n", {{}, {I, A, X}}},
      {"[org.kde.kdecoration2]\r\nButtonsOnRight = AX \r\nButtonsOnLeft=MSI\r\n", {{I}, {A, X}}},
      {"[org.kde.kdecoration2]\nButtonsOnRight=X\n[Windows]\nButtonsOnRight=I\n", {{}, {X}}},
      {"[org.kde.kdecoration2]\nButtonsOnRight=I\nButtonsOnRight=X\n", {{}, {X}}},
      {"[org.kde.kdecoration2]\n# ButtonsOnRight=I\nButtonsOnRight=NLFBH\n", {{}, {}}},
  };
  for (auto& c : cases) EXPECT_EQ(parse_kwinrc(c.text), c.layout) << c.text;
}

TEST(CaptionLayout, KwinrcDecidesOnlyOnKdeAndOnlyWhenItCanBeRead) {
  TempDir home;
  fs::create_directories(home.path / ".config");
  std::ofstream(home.path / ".config/kwinrc")
      << "[org.kde.kdecoration2]\nButtonsOnLeft=XAI\nButtonsOnRight=\n";
  const std::string h = home.path.string();
  const std::optional<std::string> gtk = "menu:close";

  EXPECT_EQ(desktop_layout(env({{"HOME", h}, {"XDG_CURRENT_DESKTOP", "KDE"}}), gtk),
            (Layout{{X, A, I}, {}}));
  EXPECT_EQ(desktop_layout(env({{"HOME", h}, {"XDG_CURRENT_DESKTOP", "ubuntu:kde"}}), gtk),
            (Layout{{X, A, I}, {}}));
  EXPECT_EQ(desktop_layout(env({{"HOME", h}, {"XDG_CURRENT_DESKTOP", "GNOME"}}), gtk),
            (Layout{{}, {X}}));
  // XDG_CONFIG_HOME comes first; a relative one is not used.
  TempDir config;
  // Gives the same layout as the toolkit's setting, but differs from the `kwinrc` under HOME, so
  // it shows which of the two folders was used.
  config.write("kwinrc", "[org.kde.kdecoration2]\nButtonsOnRight=X\nButtonsOnLeft=\n");
  EXPECT_EQ(desktop_layout(env({{"HOME", h},
                                {"XDG_CONFIG_HOME", config.path.string()},
                                {"XDG_CURRENT_DESKTOP", "KDE"}}),
                           gtk),
            (Layout{{}, {X}}));
  EXPECT_EQ(
      desktop_layout(env({{"HOME", h}, {"XDG_CONFIG_HOME", "rel"}, {"XDG_CURRENT_DESKTOP", "KDE"}}),
                     gtk),
      (Layout{{X, A, I}, {}}));
  // Without kwinrc, the toolkit's setting; without that, the default.
  EXPECT_EQ(desktop_layout(env({{"HOME", "/nonexistent"}, {"XDG_CURRENT_DESKTOP", "KDE"}}), gtk),
            (Layout{{}, {X}}));
  EXPECT_EQ(desktop_layout(env({}), std::nullopt), default_layout());
  // A layout without buttons still lets the window be closed.
  EXPECT_EQ(desktop_layout(env({}), std::string("menu:")), (Layout{{}, {X}}));
}

TEST(CaptionLayout, KwinrcIsReadWithACapAndOnlyAsARegularFile) {
  TempDir dir;
  dir.write("small", "abc");
  // The cap is inclusive: three bytes pass with a cap of 3 and are refused with a cap of 2.
  EXPECT_EQ(read_capped(dir.path / "small", 3), "abc");
  EXPECT_EQ(read_capped(dir.path / "small", 2), std::nullopt);
  EXPECT_EQ(read_capped(dir.path / "missing", 100), std::nullopt);
  EXPECT_EQ(read_capped(dir.path, 100), std::nullopt);
  // Asserted, because without the fifo the next check would pass merely for a missing file.
  ASSERT_EQ(mkfifo((dir.path / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(read_capped(dir.path / "fifo", 100), std::nullopt);  // never blocks

  // A kwinrc over the cap is not read: the toolkit's setting decides.
  fs::create_directories(dir.path / "big");
  // The padding alone fills the cap, so the settings in front push the file over it. It is also a
  // comment line to the parser, so if the file were read, close would stand on the left and the
  // check would fail.
  dir.write("big/kwinrc", "[org.kde.kdecoration2]\nButtonsOnLeft=X\nButtonsOnRight=\n" +
                              std::string(kMaxKwinrcBytes, '#'));
  EXPECT_EQ(desktop_layout(env({{"XDG_CONFIG_HOME", (dir.path / "big").string()},
                                {"XDG_CURRENT_DESKTOP", "KDE"}}),
                           std::string(":minimize,close")),
            (Layout{{}, {I, X}}));
}

TEST(CaptionFrame, ShadowComesFromTheWindowManagerOrTheToolkitOnlyWithACompositor) {
  struct {
    DisplayFacts display;  // x11, composited, shadow property, client frames
    Shadow shadow;
  } cases[] = {
      {{true, false, true, true}, Shadow::Off},
      {{true, false, false, false}, Shadow::Off},
      {{true, true, true, true}, Shadow::WindowManager},
      {{true, true, true, false}, Shadow::WindowManager},
      {{true, true, false, true}, Shadow::Toolkit},
      {{true, true, false, false}, Shadow::Off},  // the toolkit would draw a flat frame
      {{false, true, false, true}, Shadow::Off},
  };
  // The flags are printed in field order, which identifies the failing row.
  for (auto& c : cases)
    EXPECT_EQ(shadow_for(c.display), c.shadow)
        << c.display.x11 << c.display.composited << c.display.wm_shadow_property
        << c.display.client_frames;
}

// With a border of 6, corners reach 3 * 6 = 18 along each side: on the top edge x = 17 is still
// the corner and x = 18 is the plain edge. The left band ends before 6, the right one starts at
// 400 - 6 = 394, and x = 400 is already outside.
TEST(CaptionFrame, EdgesAndCornersOfTheWindow) {
  // GdkWindowEdge: 0 NW, 1 N, 2 NE, 3 W, 4 E, 5 SW, 6 S, 7 SE.
  struct {
    double x, y;
    std::optional<int> edge;
  } cases[] = {
      {0, 0, 0},     {100, 0, 1},    {399, 0, 2}, {0, 100, 3},  {399, 100, 4},    {0, 299, 5},
      {100, 299, 6}, {399, 299, 7},  {17, 0, 0},  {18, 0, 1},   {0, 17, 0},       {5.9, 150, 3},
      {6, 150, {}},  {200, 150, {}}, {-1, 0, {}}, {400, 0, {}}, {393.5, 150, {}}, {394, 150, 4},
  };
  for (auto& c : cases) EXPECT_EQ(edge_at(c.x, c.y, 400, 300, 6), c.edge) << c.x << "," << c.y;
  EXPECT_EQ(edge_at(0, 0, 12, 300, 6), std::nullopt);  // too narrow to have edges
}
