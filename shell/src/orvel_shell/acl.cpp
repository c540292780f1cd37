/*
 * Decides whether a window may run one of the shell's own operations. The prefix test tells such
 * operations from application commands, and check() looks the name up in a table of grants, then
 * compares the calling window and origin with each grant. What is not granted is refused, with the
 * same text whatever the reason. main_window_acl() fills the table for one window label from a
 * fixed list.
 */
#include "orvel_shell/acl.h"

#include "orvel_base/result.h"

namespace orvel_shell {

// "plugin:" has seven characters. substr() cuts a shorter name to what there is instead of
// throwing, so "plug" or an empty name simply compares unequal. The match is case-sensitive.
bool is_shell_operation(std::string_view cmd) { return cmd.substr(0, 7) == "plugin:"; }

orvel_base::Status Acl::check(std::string_view op, std::string_view window,
                              bool local_origin) const {
  auto refused = "Command " + std::string(op) + " not allowed by ACL";
  // The map's std::less<> lets find() take the string view directly, with no temporary string.
  auto it = grants_.find(op);
  if (it == grants_.end()) return orvel_base::fail(refused);
  // One matching grant is enough, so their order does not matter. A grant for "main" with
  // local_only set admits "main" from the application's own origin, but not from another origin
  // and not from a window called "main2".
  for (const Grant& g : it->second)
    if (g.window == window && (local_origin || !g.local_only)) return orvel_base::ok();
  return orvel_base::fail(refused);
}

std::vector<std::string> Acl::operations() const {
  std::vector<std::string> out;
  // The map keeps its keys sorted, so the names come out in alphabetical order, once each however
  // many grants they have.
  for (auto& [op, _] : grants_) out.push_back(op);
  return out;
}

Acl main_window_acl(const std::string& label) {
  // The names must match the sent command exactly, as there are no wildcards: a new operation
  // stays refused until it is listed here.
  static const char* const kDefaultSets[] = {
      // application facts
      "plugin:app|name",
      "plugin:app|version",
      "plugin:app|identifier",
      "plugin:app|bundle_type",
      "plugin:app|shell_version",
      "plugin:app|supports_multiple_windows",
      "plugin:app|register_listener",
      "plugin:app|remove_listener",
      // events
      "plugin:event|emit",
      "plugin:event|emit_to",
      "plugin:event|listen",
      "plugin:event|unlisten",
      // images
      "plugin:image|from_bytes",
      "plugin:image|from_path",
      "plugin:image|new",
      "plugin:image|rgba",
      "plugin:image|size",
      // paths
      "plugin:path|basename",
      "plugin:path|dirname",
      "plugin:path|extname",
      "plugin:path|is_absolute",
      "plugin:path|join",
      "plugin:path|normalize",
      "plugin:path|resolve",
      "plugin:path|resolve_directory",
      // resources
      "plugin:resources|close",
      // web views
      "plugin:webview|get_all_webviews",
      "plugin:webview|webview_position",
      "plugin:webview|webview_size",
      "plugin:webview|internal_toggle_devtools",
      // window queries
      "plugin:window|get_all_windows",
      "plugin:window|available_monitors",
      "plugin:window|current_monitor",
      "plugin:window|primary_monitor",
      "plugin:window|monitor_from_point",
      "plugin:window|cursor_position",
      "plugin:window|inner_position",
      "plugin:window|outer_position",
      "plugin:window|inner_size",
      "plugin:window|outer_size",
      "plugin:window|scale_factor",
      "plugin:window|theme",
      "plugin:window|title",
      "plugin:window|is_always_on_top",
      "plugin:window|is_closable",
      "plugin:window|is_decorated",
      "plugin:window|is_enabled",
      "plugin:window|is_focused",
      "plugin:window|is_fullscreen",
      "plugin:window|is_maximizable",
      "plugin:window|is_maximized",
      "plugin:window|is_minimizable",
      "plugin:window|is_minimized",
      "plugin:window|is_resizable",
      "plugin:window|is_visible",
      "plugin:window|internal_toggle_maximize",
      // window operations granted one by one
      "plugin:window|close",
      "plugin:window|destroy",
      "plugin:window|minimize",
      "plugin:window|toggle_maximize",
      "plugin:window|start_dragging",
      "plugin:window|start_resize_dragging",
      "plugin:window|set_title",
      "plugin:window|set_background_color",
      // plug-ins
      "plugin:dialog|message",
      "plugin:dialog|open",
      "plugin:dialog|save",
      "plugin:process|exit",
      "plugin:process|restart",
      "plugin:updater|check",
      "plugin:updater|download",
      "plugin:updater|download_and_install",
      "plugin:updater|install",
  };
  Acl acl;
  // Every grant is tied to this label and to the application's own origin, so a page from
  // elsewhere loaded in the same window gets none of them.
  for (const char* op : kDefaultSets) acl.grant(op, Grant{label, true});
  return acl;
}

}  // namespace orvel_shell
