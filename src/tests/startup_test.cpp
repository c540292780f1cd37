#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.h"
#include "convert.h"
#include "orvel_shell/assets.h"
#include "shell_commands.h"

namespace ruvivudod {
const orvel_shell::PackedAssetTable& embedded_assets();
}

TEST(Startup, PolicyHasItsSevenDirectivesInOrder) {
  auto csp = ruvivudod::content_security_policy("");
  EXPECT_EQ(csp,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src "
            "'self' data: blob:; frame-src 'self' data: blob:; font-src 'self' data:; connect-src "
            "'self'");
  EXPECT_EQ(ruvivudod::origin_of("https://updates.example/updates/page/{{target}}"),
            "https://updates.example");
  EXPECT_EQ(ruvivudod::origin_of("http://plain.example/x"), "");
  EXPECT_NE(ruvivudod::content_security_policy("https://s.example")
                .find("connect-src 'self' https://s.example"),
            std::string::npos);
}

TEST(Startup, ContextDescribesTheMainWindow) {
  auto ctx = ruvivudod::build_context(false);
  ASSERT_EQ(ctx.windows.size(), 1u);
  auto& w = ctx.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Ruze");
  EXPECT_EQ(w.width, 1360);
  EXPECT_EQ(w.height, 860);
  EXPECT_EQ(w.min_width, 720);
  EXPECT_EQ(w.min_height, 480);
  EXPECT_TRUE(w.visible && w.focus && w.decorations && !w.skip_taskbar && !w.zoom_hotkeys);
  EXPECT_EQ(ctx.version, "0.8.1");
  // The interface scripts are the page's bridge files, in the order they run.
  ASSERT_EQ(ctx.init_scripts.size(), 4u);
  const char* bridge[] = {"core", "dialog", "process", "updater"};
  for (size_t i = 0; i < 4; ++i) {
    std::ifstream in(std::string(ORVEL_SOURCE_DIR) + "/page/shell/bridge/" + bridge[i] + ".js");
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(ctx.init_scripts[i], file.str()) << bridge[i];
  }
  EXPECT_FALSE(ctx.automation);
  EXPECT_TRUE(ruvivudod::build_context(true).automation);
  EXPECT_EQ(ctx.icon_rgba.size(), 4096u);
  // Without a configured service and key, updates are off.
  EXPECT_TRUE(ctx.updater.endpoints.empty());
}

TEST(Startup, ConversionWithHiddenWindowsHidesEveryWindow) {
  auto ctx = ruvivudod::build_context(false);
  ruvivudod::convert::hide_windows(ctx);
  for (auto& w : ctx.windows) EXPECT_TRUE(!w.visible && !w.focus && w.skip_taskbar);
}

TEST(Startup, EmbeddedTableHoldsEveryPageFileWithOneHashPerScript) {
  namespace fs = std::filesystem;
  const auto& table = ruvivudod::embedded_assets();
  orvel_shell::EmbeddedAssets assets(table);
  size_t files = 0, scripts = 0;
  fs::path page = fs::path(ORVEL_SOURCE_DIR) / "page";
  // A joined module: a folder NAME/ of page/ served as "/NAME.js", which no
  // file of that name stands beside; its files are not served on their own.
  std::vector<std::string> joined;
  for (auto& e : fs::directory_iterator(page)) {
    std::string name = e.path().filename().string();
    if (e.is_directory() && !fs::exists(page / (name + ".js")) && assets.get("/" + name + ".js")) {
      joined.push_back("/" + name + "/");
    }
  }
  EXPECT_NE(std::find(joined.begin(), joined.end(), "/docmodel/"), joined.end());
  // The editor's files are page modules of their own, each served as it is.
  EXPECT_TRUE(assets.get("/editor/context.js"));
  for (auto& e : fs::recursive_directory_iterator(page)) {
    if (!e.is_regular_file()) continue;
    std::string rel = "/" + fs::relative(e.path(), page).generic_string();
    if (std::any_of(joined.begin(), joined.end(),
                    [&](const std::string& j) { return rel.rfind(j, 0) == 0; }))
      continue;
    ++files;
    if (e.path().extension() == ".js") ++scripts;
    auto bytes = assets.get(rel);
    ASSERT_TRUE(bytes) << rel;
    if (rel == "/index.html") continue;  // served as made (ServedPage below)
    std::ifstream in(e.path(), std::ios::binary);
    std::string disk((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(*bytes, disk) << rel;
  }
  files += joined.size();
  scripts += joined.size();
  // Made at build time, not kept in page/: the repertoire embedded fonts are
  // cut to, and the page's scripts joined into one.
  for (const char* made : {"/font-repertoire.json", "/page.js"}) {
    EXPECT_FALSE(fs::exists(page / (made + 1))) << made;
    EXPECT_TRUE(assets.get(made)) << made;
    ++files;
    if (std::string_view(made).ends_with(".js")) ++scripts;
  }
  EXPECT_EQ(table.count, files);
  EXPECT_EQ(table.script_count, scripts);
  std::regex hash("'sha256-[A-Za-z0-9+/]{43}='");
  for (size_t i = 0; i < table.script_count; ++i) {
    EXPECT_TRUE(std::regex_match(table.script_hashes[i], hash)) << table.script_hashes[i];
    EXPECT_EQ(std::string(table.script_hashes[i]).size(), 53u);
  }
}

// The markup as served loads one script, start.js, which loads page.js, where
// page/index.html lists many; page.js is those scripts as served on their own,
// in the markup's order, each after a line naming it. Nothing else of the
// markup differs but the preload of page.js.
TEST(Startup, ServedPageLoadsTheMarkupsScriptsJoinedIntoOne) {
  namespace fs = std::filesystem;
  orvel_shell::EmbeddedAssets assets(ruvivudod::embedded_assets());
  std::ifstream in(fs::path(ORVEL_SOURCE_DIR) / "page" / "index.html", std::ios::binary);
  std::string markup((std::istreambuf_iterator<char>(in)), {});
  auto served = assets.get("/index.html");
  auto joined = assets.get("/page.js");
  ASSERT_TRUE(served && joined);

  std::regex tag("<script src=\"([^\"]+)\"></script>\n");
  std::string expected_markup, expected_script;
  size_t listed = 0, at = 0;
  for (std::sregex_iterator it(markup.begin(), markup.end(), tag), end; it != end; ++it, ++listed) {
    expected_markup += markup.substr(at, it->position() - at);
    if (listed == 0)
      expected_markup += "<script src=\"start.js\" data-script=\"page.js\"></script>\n";
    at = it->position() + it->length();
    std::string src = (*it)[1];
    auto text = assets.get("/" + src);
    ASSERT_TRUE(text) << src;
    expected_script += "// page/" + src + "\n" + *text;
    if (!text->empty() && text->back() != '\n') expected_script += "\n";
  }
  expected_markup += markup.substr(at);
  // The joined script is preloaded: the start script asks for it only once
  // the window has painted its first frame.
  const std::string head_end = "</head>";
  size_t head = expected_markup.find(head_end);
  ASSERT_NE(head, std::string::npos);
  expected_markup.insert(head, "<link rel=\"preload\" href=\"page.js\" as=\"script\">\n");
  EXPECT_TRUE(assets.get("/start.js"));
  EXPECT_GT(listed, 50u);
  EXPECT_EQ(*served, expected_markup);
  EXPECT_TRUE(*joined == expected_script) << "page.js differs from the listed scripts joined";
  // The editor's files are page modules of their own, each after the line
  // naming it, its context first, so an error's line leads to its file.
  EXPECT_NE(joined->find("\n// page/editor/context.js\n"), std::string::npos);
  EXPECT_LT(joined->find("\n// page/editor/context.js\n"), joined->find("\n// page/editor/core/"));
}

TEST(ShellCommands, CanUpdateInPlace) {
  auto env = [](std::map<std::string, std::string> vars) {
    return [vars](const char* n) -> std::optional<std::string> {
      auto it = vars.find(n);
      return it == vars.end() ? std::nullopt : std::optional(it->second);
    };
  };
  auto exe = [](std::optional<std::string> p) { return [p] { return p; }; };
  struct {
    std::map<std::string, std::string> vars;
    std::optional<std::string> path;
    bool ok;
  } cases[] = {
      {{{"APPIMAGE", ""}}, "/usr/bin/ruvivudod", true},
      {{}, "/usr/bin/ruvivudod", false},
      {{}, "/usr/local/bin/ruvivudod", false},
      {{}, "/usr", false},
      {{}, "/opt/ruvivudod/ruvivudod", true},
      {{}, "/home/ana/apps/ruvivudod", true},
      {{}, "/usrdata/app", true},
      {{}, std::nullopt, false},
  };
  for (auto& c : cases)
    EXPECT_EQ(ruvivudod::can_update_in_place(env(c.vars), exe(c.path)), c.ok)
        << c.path.value_or("?");
}
