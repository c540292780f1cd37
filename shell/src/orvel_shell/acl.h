// The allow-list of the shell's own operations ("plugin:<group>|<op>").
// Application commands are not in it: from the application's own origin they
// pass unchecked; from any other origin they are refused like everything else.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_base/result.h"

namespace orvel_shell {

struct Grant {
  std::string window;      // window label the grant applies to (matched exactly)
  bool local_only = true;  // only calls from the application's own origin
};

class Acl {
 public:
  void grant(std::string op, Grant g) { grants_[std::move(op)].push_back(std::move(g)); }
  // Succeeds when the call may go on, else fails with the refusal text
  // "Command {op} not allowed by ACL".
  orvel_base::Status check(std::string_view op, std::string_view window, bool local_origin) const;
  bool empty() const { return grants_.empty(); }
  std::vector<std::string> operations() const;

 private:
  std::map<std::string, std::vector<Grant>, std::less<>> grants_;
};

bool is_shell_operation(std::string_view cmd);

// The main window's allow-list: it may query itself freely, but change itself
// only by closing, destroying, minimising, toggling maximisation, starting a
// move or resize by the mouse, setting its title and its background colour.
Acl main_window_acl(const std::string& window_label);

}  // namespace orvel_shell
