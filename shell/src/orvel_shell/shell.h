// The web-view application shell: one GTK window per web view, the page
// served from the application's private scheme, commands from the page,
// events to it. GTK and WebKit are touched only on the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orvel_shell/app.h"
#include "orvel_shell/context.h"
#include "orvel_shell/parked.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace orvel_shell {

class ShellWindow;

// How deep a command message from a page may nest.
inline constexpr std::size_t kMaxMessageDepth = 512;

// Messages this long (bytes) are read on the pool: the save of 30 photos is
// 160 MB of JSON, and parsing it held the window two seconds.
inline constexpr std::size_t kLargeMessageBytes = std::size_t{8} << 20;

// The operations the shell serves itself, "plugin:<group>|<op>", in its
// table's order. Any other operation of the app group answers null, of the
// window group "the window operation {op} is not supported by this shell", of
// the updater group "updates are not configured in this build"; the rest
// "Command {cmd} not found".
std::vector<std::string> shell_operations();

// Remembers the program (the AppImage, else the executable, as it is now)
// and the arguments after its name, so that "process|restart" starts the
// same again after an update replaced the file. Called once at start.
void remember_launch(const std::vector<std::string>& argv);

// Runs once on the main thread after the configured windows exist and
// before any command from a page is delivered.
using SetupStep = std::function<void(App&)>;

class Shell {
 public:
  Shell(App& app, Context context, CommandHandler handler, SetupStep setup);
  ~Shell();

  // Creates the windows, runs the setup step, serves the pages and runs the
  // event loop until the last window is gone or the process plug-in exits.
  // Returns an error text when the shell could not start, else empty.
  std::string run();

  void dispatch_event(const std::string& event, const OJson& payload);
  GtkWindow* gtk_window(const std::string& label) const;
  WebKitWebView* web_view(const std::string& label) const;
  std::vector<std::string> window_labels() const;
  const Context& context() const { return context_; }
  App& app() { return app_; }

  // Ends the event loop with this exit code.
  void quit(int code);
  int exit_code() const { return exit_code_; }
  // Replies waiting for the page to fetch them (main thread only).
  ParkedReplies& parked() { return parked_; }
  // Strings sent ahead of the commands that name them (main thread only).
  SentApart& sent_apart() { return sent_apart_; }
  // Drops the parked replies nobody fetched, and the strings sent ahead that
  // no command took, once they are stale (the page that asked was reloaded):
  // without it one stayed until the next was parked.
  void drop_parked_later();

  // Handles one message from a page (already known to come from the
  // application's own origin, or not). A message nested deeper than
  // kMaxMessageDepth is refused before it is parsed. A message of
  // kLargeMessageBytes or more is read on the pool, and any that comes while
  // one is read waits behind it: messages are handled in the order they came.
  void handle_message(ShellWindow& window, std::string text, bool local_origin,
                      Responder responder);

 private:
  // A message as read: its command and arguments, or why it was refused.
  struct Read {
    std::string refusal;
    std::string cmd;
    Json args;
    std::vector<std::string> apart;  // the strings sent ahead that the arguments name
  };
  // One message waiting for the large one before it, or being read itself.
  struct Inbound {
    std::uint64_t id = 0;
    std::weak_ptr<int> window_alive;
    ShellWindow* window = nullptr;
    bool local = false;
    Responder responder;
    std::shared_ptr<Read> read;  // null until read
  };
  static Read read_message(const std::string& text);
  void dispatch(ShellWindow& window, Read read, bool local_origin, Responder responder);
  void drain_inbox();
  void shell_operation(ShellWindow& window, const Invocation& inv, Responder responder);
  // The script that hands the start-up commands' replies to the page, or
  // empty when there are none.
  std::string startup_facts_script();
  friend class ShellWindow;

  App& app_;
  Context context_;
  CommandHandler handler_;
  SetupStep setup_;
  WebKitWebContext* web_context_ = nullptr;
  std::map<std::string, std::unique_ptr<ShellWindow>> windows_;
  ParkedReplies parked_;
  SentApart sent_apart_;
  std::deque<Inbound> inbox_;  // main thread only
  std::uint64_t last_inbound_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for work the pool answers
  unsigned parked_timer_ = 0;  // the GLib source that drops stale parked replies
  int exit_code_ = 0;
  bool quitting_ = false;
};

}  // namespace orvel_shell
