/*
 * Checks what the main window's access list lets through and the sentence it refuses the rest
 * with. A check names an operation, a window and whether the origin is the granted one, and the
 * tests vary these one at a time. refusal turns the Status into an optional text, so that one
 * comparison covers both the verdict and its wording.
 */
#include "orvel_shell/acl.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "orvel_shell/shell.h"

using orvel_shell::main_window_acl;

namespace {

// The failure's text, or nothing on success.
std::optional<std::string> refusal(const orvel_base::Status& status) {
  if (status) return std::nullopt;
  return status.error();
}

}  // namespace

TEST(Acl, MainWindowMayChangeItselfOnlyInTheGrantedWays) {
  auto acl = main_window_acl("main");
  for (const char* op :
       {"plugin:window|close", "plugin:window|destroy", "plugin:window|minimize",
        "plugin:window|toggle_maximize", "plugin:window|start_dragging",
        "plugin:window|start_resize_dragging", "plugin:window|set_title",
        "plugin:window|set_background_color", "plugin:window|is_maximized", "plugin:event|listen",
        "plugin:dialog|message", "plugin:process|exit", "plugin:updater|check"})
    EXPECT_EQ(refusal(acl.check(op, "main", true)), std::nullopt) << op;
  // Asked with the window and origin that pass above, so a refusal here can only come from the
  // operation itself.
  for (const char* op :
       {"plugin:window|hide", "plugin:window|set_size", "plugin:window|set_position",
        "plugin:window|create", "plugin:webview|create_webview_window",
        "plugin:window|set_decorations", "plugin:window|show"})
    EXPECT_EQ(refusal(acl.check(op, "main", true)),
              "Command " + std::string(op) + " not allowed by ACL");
}

TEST(Acl, OtherWindowsAndOtherOriginsHaveNothing) {
  auto acl = main_window_acl("main");
  EXPECT_EQ(refusal(acl.check("plugin:window|close", "other", true)),
            "Command plugin:window|close not allowed by ACL");
  // Here the window is right and the origin alone is wrong.
  EXPECT_EQ(refusal(acl.check("plugin:window|close", "main", false)),
            "Command plugin:window|close not allowed by ACL");
}

TEST(Acl, AnOperationGrantedSeveralTimesActsAsOnce) {
  orvel_shell::Acl acl;
  for (int i = 0; i < 3; ++i) acl.grant("plugin:window|is_maximized", {"main", true});
  EXPECT_EQ(refusal(acl.check("plugin:window|is_maximized", "main", true)), std::nullopt);
  // Repeated grants must not widen the right: the other origin stays refused.
  EXPECT_FALSE(acl.check("plugin:window|is_maximized", "main", false));
}

TEST(Acl, EveryOperationTheShellServesIsGrantedToTheMainWindowOnce) {
  auto acl = main_window_acl("main");
  std::set<std::string> seen;
  // Ties the shell's table to the grants: an operation added to the table without a grant for the
  // main window fails here, as does one listed twice.
  for (const std::string& op : orvel_shell::shell_operations()) {
    EXPECT_TRUE(seen.insert(op).second) << op << " is in the table twice";
    EXPECT_EQ(refusal(acl.check(op, "main", true)), std::nullopt)
        << op << " could never be reached";
  }
}
