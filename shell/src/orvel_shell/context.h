// The fixed description of the application the shell runs: identity, the
// windows, the page's policy and files, the permissions and the scripts that
// build the page's way into the shell. Settled at build time; the start-up
// code may change the window list before it hands the context over.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_shell/acl.h"
#include "orvel_shell/assets.h"

namespace orvel_shell {

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";  // a page of the application's own assets
  std::string title;
  int width = 800, height = 600;  // inner size, logical pixels
  int min_width = 0, min_height = 0;
  bool resizable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool visible = true;
  bool focus = true;
  bool skip_taskbar = false;
  bool decorations = true;
  bool zoom_hotkeys = false;      // the engine's own zoom keys
  bool private_browsing = false;  // off: local storage is kept between runs
  // The page's own background (CSS colour texts), drawn by the view from the
  // start so that no other colour shows before the page's first paint; the
  // dark one where the desktop prefers dark. Empty: the toolkit's default.
  std::string background, background_dark;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // empty: updates are off
  std::string pubkey;
};

struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the per-user data and cache folders
  std::string scheme = "ruvivudod";
  std::vector<WindowConfig> windows;
  std::string csp;
  std::unique_ptr<AssetSource> assets;
  Acl acl;
  std::vector<uint8_t> icon_rgba;  // 32 x 32, RGBA rows top to bottom
  std::vector<std::string> init_scripts;
  // Commands the page asks first at every start, answered by the command
  // handler once the setup step has run and handed to the page with it (as
  // `__ORVEL_START__`, command name to reply), so that the page's first ask
  // of each is answered in the page instead of across processes.
  std::vector<std::string> startup_commands;
  UpdaterConfig updater;
  bool automation = false;  // test-only: driven by WebKitWebDriver

  std::string origin() const { return scheme + "://localhost"; }
};

// Whether the page is composited. Without a GPU driver the engine's
// compositing runs GL in software, which costs more than it saves: start-up,
// memory and every keystroke's frame. WebDriver's pointer actions wait on
// composited frames, so a session under its control keeps compositing;
// ORVEL_COMPOSITING=0 or 1 decides either way.
inline bool composited(bool automation) {
  const char* compositing = std::getenv("ORVEL_COMPOSITING");
  return compositing ? std::string_view(compositing) == "1" : automation;
}

// The asset keys of the shell's four global interface scripts, in the order
// they run: the core interface (`window.__ORVEL__`), then its dialog, process
// and updater members.
inline constexpr const char* kInterfaceScripts[] = {
    "/shell/bridge/core.js", "/shell/bridge/dialog.js", "/shell/bridge/process.js",
    "/shell/bridge/updater.js"};

// The message handler the shell registers only with `automation` on; the
// core script reports its presence as the read-only `__ORVEL__.testing`.
inline constexpr const char* kTestingHandler = "orvelTesting";

// The message handler the page posts to once it takes typing (its document
// is mounted and focused). Until then the window holds the keys typed into
// it and hands them to the page in order when the message comes, so nothing
// typed during start-up is lost.
inline constexpr const char* kTypingHandler = "orvelTyping";

// Keys are held at most this long after the window is made (a page that
// never says it takes typing gets them then) and at most this many.
inline constexpr unsigned kKeyHoldLimitMs = 20000;
inline constexpr std::size_t kMaxHeldKeys = 4096;

// The texts of the interface scripts, taken from the page's assets. A
// missing one is a fault of the build (std::logic_error).
std::vector<std::string> interface_scripts(const AssetSource& assets);

// The shell's own version, reported in the About facts.
const char* shell_version();

}  // namespace orvel_shell
