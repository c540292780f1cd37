/*
 * Assembles the context the shell starts from: one main window, the page policy, the assets,
 * permissions, the icon and the start-up commands. Two build-time macros carry the update
 * settings, and a single check on them decides both whether the updater is filled in and whether
 * the page policy names the update origin, so the two agree. The order inside build_context
 * matters in one place, where the interface scripts are made from assets already stored in the
 * context.
 */
#include "app_context.h"

#include "commands/folders.h"
#include "orvel_shell/assets.h"

#ifndef ORVEL_UPDATE_ENDPOINT
#define ORVEL_UPDATE_ENDPOINT ""
#endif
#ifndef ORVEL_UPDATE_PUBKEY
#define ORVEL_UPDATE_PUBKEY ""
#endif

namespace ruvivudod {

const orvel_shell::PackedAssetTable& embedded_assets();

std::string origin_of(const std::string& url) {
  if (url.rfind("https://", 0) != 0) return {};
  size_t end = url.find_first_of("/?#", 8);
  return url.substr(0, end);
}

std::string content_security_policy(const std::string& service_origin) {
  std::string connect = "connect-src 'self'";
  if (!service_origin.empty()) connect += " " + service_origin;
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob:; frame-src 'self' data: blob:; font-src 'self' data:; " +
         connect;
}

namespace {

// Updates are on only when the build was given both an https endpoint and a key.
bool updates_configured() {
  const std::string endpoint = ORVEL_UPDATE_ENDPOINT, pubkey = ORVEL_UPDATE_PUBKEY;
  return !endpoint.empty() && !pubkey.empty() && !origin_of(endpoint).empty();
}

// The default window icon: a page with a folded corner and three lines of
// text, drawn once at start.
std::vector<uint8_t> window_icon() {
  // Zero bytes are transparent pixels, so whatever is not drawn stays see-through. `put` does no
  // bounds check; the loops must keep x and y within 0 to 31.
  std::vector<uint8_t> px(32 * 32 * 4, 0);
  auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = &px[(y * 32 + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
  };
  for (int y = 2; y < 30; ++y)
    for (int x = 6; x < 26; ++x) {
      // Cuts a diagonal off the top right: row 2 loses x = 20 to 25, row 7 only x = 25, and row 8
      // nothing.
      bool corner = x > 19 && y < 2 + (x - 19);
      if (!corner) put(x, y, 0x2b, 0x57, 0x9a);
    }
  // The white area is inset by two pixels and has its own diagonal, so a blue edge also follows
  // the fold: in row 4 white ends at x = 18 and blue at x = 21.
  for (int y = 4; y < 28; ++y)
    for (int x = 8; x < 24; ++x)
      if (!(x > 18 && y < 4 + (x - 18))) put(x, y, 255, 255, 255);
  for (int line : {10, 15, 20})
    for (int x = 10; x < 22; ++x) put(x, line, 0x2b, 0x57, 0x9a);
  return px;
}

}  // namespace

std::string page_policy() {
  return content_security_policy(updates_configured() ? origin_of(ORVEL_UPDATE_ENDPOINT) : "");
}

std::vector<std::string> startup_commands(bool window_shown) {
  std::vector<std::string> commands = {
      "convert_job", "launch_document",       "launch_refusal",           "now_iso",
      "cite_styles", "name_in_documents_get", "name_in_documents_preview"};
  if (window_shown)
    commands.insert(commands.end(),
                    {"titlebar_default", "titlebar_appearance", "list_system_fonts"});
  return commands;
}

orvel_shell::Context build_context(bool automation) {
  orvel_shell::Context ctx;
  ctx.product_name = kProductName;
  ctx.version = kVersion;
  ctx.identifier = kAppIdentifier;

  orvel_shell::WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = kAppName;
  main.width = 1360;
  main.height = 860;
  main.min_width = 720;
  main.min_height = 480;
  // The page's --ov-ui-bg, light and dark.
  main.background = "#f3f4f6";
  main.background_dark = "#1b1d21";
  ctx.windows.push_back(main);

  if (updates_configured()) {
    ctx.updater.endpoints = {ORVEL_UPDATE_ENDPOINT};
    ctx.updater.pubkey = ORVEL_UPDATE_PUBKEY;
  }
  ctx.csp = page_policy();
  ctx.assets = std::make_unique<orvel_shell::EmbeddedAssets>(embedded_assets());
  ctx.acl = orvel_shell::main_window_acl("main");
  ctx.icon_rgba = window_icon();
  // Reads `*ctx.assets`, so the assets must be assigned before this line.
  ctx.init_scripts = orvel_shell::interface_scripts(*ctx.assets);
  ctx.automation = automation;
  // What the page asks while it starts, answered before it loads.
  ctx.startup_commands = startup_commands(true);
  return ctx;
}

}  // namespace ruvivudod
