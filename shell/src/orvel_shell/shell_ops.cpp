// The shell's own operations ("plugin:<group>|<op>"), after the allow-list
// has passed them: one table of name and handler, and for each group what an
// operation missing from the table answers.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orvel_shell/app.h"
#include "orvel_shell/shell.h"
#include "orvel_shell/shell_window.h"
#include "orvel_update/updater.h"

namespace orvel_shell {

namespace {

// One operation as a handler sees it. `gtk` is never null for the window
// group: the shell answers "the window is gone" before any of them runs.
struct OpCall {
  Shell& shell;
  ShellWindow& window;
  const Invocation& inv;
  // Refers to shell_operation's own parameter, which ends soon after the handler returns. A
  // handler that answers later must move the Responder out first, as show_message and the updater
  // operations do.
  Responder& reply;
  // The null check in shell_operation covers the window group alone, so handlers of other groups
  // can find null here.
  GtkWindow* gtk;

  // The string argument under `key`, or empty text when absent or not a string.
  std::string text(const char* key) const {
    return inv.args.contains(key) && inv.args[key].is_string() ? inv.args[key].get<std::string>()
                                                               : "";
  }
  // Whole number of device pixels per GTK pixel. Needs a non-null gtk.
  int scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(gtk)); }
};

using Handler = void (*)(OpCall&);

// Holds a view of a string literal and a plain function pointer, so the table can be constexpr.
// Lambdas fit as handlers as long as they capture nothing.
struct ShellOp {
  std::string_view name;  // "<group>|<op>"
  Handler handle;
};

// Names are matched exactly, case included. "East" has no test of its own: it shares the last
// return with a missing or unknown direction.
GdkWindowEdge edge_from(const std::string& d) {
  if (d == "North") return GDK_WINDOW_EDGE_NORTH;
  if (d == "South") return GDK_WINDOW_EDGE_SOUTH;
  if (d == "West") return GDK_WINDOW_EDGE_WEST;
  if (d == "NorthWest") return GDK_WINDOW_EDGE_NORTH_WEST;
  if (d == "NorthEast") return GDK_WINDOW_EDGE_NORTH_EAST;
  if (d == "SouthWest") return GDK_WINDOW_EDGE_SOUTH_WEST;
  if (d == "SouthEast") return GDK_WINDOW_EDGE_SOUTH_EAST;
  return GDK_WINDOW_EDGE_EAST;
}

// Gives the pointer's place in root-window coordinates, the ones the GTK drag calls expect.
// Returns false, with x and y untouched, when there is no display, seat or pointer.
bool pointer_at(GtkWindow* w, int* x, int* y) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  gdk_device_get_position(pointer, nullptr, x, y);
  return true;
}

// Carries the reply from show_message, which allocates it, to on_dialog_response, which frees it.
struct DialogReply {
  Responder responder;
  std::string buttons;
};

void on_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  // Takes ownership back from the signal's raw pointer, so the reply is freed however this
  // function ends.
  std::unique_ptr<DialogReply> r(static_cast<DialogReply*>(data));
  // Closing the dialog without pressing a button gives another response code and so counts as a
  // no.
  bool yes = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
  // GTK leaves a dialog open after its response. Destroying it here also means a second response
  // cannot reach the pointer just freed.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // A plain message offers no choice and answers null. The others answer true or false: "yes-no"
  // closed with No gives false.
  if (r->buttons == "ok")
    r->responder.ok(nullptr);
  else
    r->responder.ok(yes);
}

// Handlers that answer a fixed value.
template <auto Value>
void answer(OpCall& c) {
  // Value is a template argument rather than a capture, so answer<true> is an ordinary function
  // that fits Handler.
  c.reply.ok(Value);
}
void answer_null(OpCall& c) { c.reply.ok(nullptr); }

// A new event name starts at zero, so the first call makes its count 1. Two listens and one
// unlisten leave 1.
void listen(OpCall& c) {
  ++c.window.listeners()[c.text("event")];
  c.reply.ok(nullptr);
}

void unlisten(OpCall& c) {
  auto it = c.window.listeners().find(c.text("event"));
  // The count stops at zero and the entry stays in the map, so a name being present does not mean
  // that anyone still listens.
  if (it != c.window.listeners().end() && it->second > 0) --it->second;
  c.reply.ok(nullptr);
}

// Events a page sends go to the pages only; they are never commands.
void emit(OpCall& c) {
  // The arguments are Json while an event carries OJson, so the payload is converted through its
  // text. An absent payload is sent as null.
  c.shell.dispatch_event(c.text("event"), c.inv.args.contains("payload")
                                              ? OJson::parse(c.inv.args["payload"].dump())
                                              : OJson());
  c.reply.ok(nullptr);
}

// Acts like the close button of the title bar: the delete-event handler runs and may keep the
// window open. destroy_window does not ask it.
void close_window(OpCall& c) {
  gtk_window_close(c.gtk);
  c.reply.ok(nullptr);
}

void destroy_window(OpCall& c) {
  // Set before the destroy call, so that handlers running during it can already see the flag.
  c.window.destroying = true;
  // Answered first, because the next line takes down the window and the web view with the page
  // that is waiting.
  c.reply.ok(nullptr);
  gtk_widget_destroy(GTK_WIDGET(c.gtk));
}

void minimize_window(OpCall& c) {
  gtk_window_iconify(c.gtk);
  c.reply.ok(nullptr);
}

// Maximizing is a request to the window manager, so the reply may reach the page before the state
// has changed.
void toggle_maximize(OpCall& c) {
  if (gtk_window_is_maximized(c.gtk))
    gtk_window_unmaximize(c.gtk);
  else
    gtk_window_maximize(c.gtk);
  c.reply.ok(nullptr);
}

void start_dragging(OpCall& c) {
  int x = 0, y = 0;
  if (!pointer_at(c.gtk, &x, &y)) return c.reply.error("no pointer to drag with");
  // The window manager carries on the drag from here. The call returns at once, so the reply does
  // not mean that the drag has ended.
  gtk_window_begin_move_drag(c.gtk, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  c.reply.ok(nullptr);
}

void start_resize_dragging(OpCall& c) {
  int x = 0, y = 0;
  if (!pointer_at(c.gtk, &x, &y)) return c.reply.error("no pointer to drag with");
  gtk_window_begin_resize_drag(c.gtk, edge_from(c.text("direction")), GDK_BUTTON_PRIMARY, x, y,
                               GDK_CURRENT_TIME);
  c.reply.ok(nullptr);
}

// A missing or non-string value sets an empty title.
void set_title(OpCall& c) {
  gtk_window_set_title(c.gtk, c.text("value").c_str());
  c.reply.ok(nullptr);
}

// Any colour GDK reads (a CSS name, #rgb, #rrggbb, rgb(), rgba()); anything
// else is refused rather than ignored.
void set_background_color(OpCall& c) {
  GdkRGBA rgba;
  const std::string value = c.text("value");
  if (value.empty() || !gdk_rgba_parse(&rgba, value.c_str()))
    return c.reply.error("The window's background cannot be set to \"" + value +
                         "\": it is not a colour.");
  if (c.window.view()) webkit_web_view_set_background_color(c.window.view(), &rgba);
  c.reply.ok(nullptr);
}

// GTK's gboolean is an int. The cast here and in the handlers below makes the page receive true or
// false instead of 1 or 0.
void is_maximized(OpCall& c) { c.reply.ok(static_cast<bool>(gtk_window_is_maximized(c.gtk))); }
void is_focused(OpCall& c) { c.reply.ok(static_cast<bool>(gtk_window_is_active(c.gtk))); }
void is_visible(OpCall& c) {
  c.reply.ok(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(c.gtk))));
}
void is_decorated(OpCall& c) { c.reply.ok(static_cast<bool>(gtk_window_get_decorated(c.gtk))); }
void is_resizable(OpCall& c) { c.reply.ok(static_cast<bool>(gtk_window_get_resizable(c.gtk))); }

void report_title(OpCall& c) {
  // GTK returns null for a window without a title, and a std::string must not be built from null.
  const char* t = gtk_window_get_title(c.gtk);
  c.reply.ok(std::string(t ? t : ""));
}

void scale_factor(OpCall& c) { c.reply.ok(c.scale()); }

// GTK measures in logical pixels and the page is told device pixels: 800 by 600 at scale 2 is
// reported as 1600 by 1200.
void report_size(OpCall& c) {
  int w = 0, h = 0;
  gtk_window_get_size(c.gtk, &w, &h);
  c.reply.ok(OJson{{"width", w * c.scale()}, {"height", h * c.scale()}});
}

// Scaled like the size: a window at 100, 50 with scale 2 is reported at 200, 100.
void report_position(OpCall& c) {
  int x = 0, y = 0;
  gtk_window_get_position(c.gtk, &x, &y);
  c.reply.ok(OJson{{"x", x * c.scale()}, {"y", y * c.scale()}});
}

void all_windows(OpCall& c) {
  OJson labels = OJson::array();
  for (const std::string& label : c.shell.window_labels()) labels.push_back(label);
  c.reply.ok(labels);
}

void refuse_path_dialog(OpCall& c) {
  c.reply.error(
      "Files are chosen with the application's own choosers; the dialog cannot hand a path to "
      "the page.");
}

void show_message(OpCall& c) {
  std::string buttons = c.text("buttons");
  std::string kind = c.text("kind");
  // The kind wins over the buttons: "warning" with "ok" shows a warning, while "yes-no" without a
  // kind shows a question.
  GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                        : kind == "warning" ? GTK_MESSAGE_WARNING
                        : buttons == "ok"   ? GTK_MESSAGE_INFO
                                            : GTK_MESSAGE_QUESTION;
  GtkButtonsType bt = buttons == "yes-no"      ? GTK_BUTTONS_YES_NO
                      : buttons == "ok-cancel" ? GTK_BUTTONS_OK_CANCEL
                                               : GTK_BUTTONS_OK;
  // The message goes through "%s" so that a percent sign in it is shown as text and not read as a
  // format.
  GtkWidget* dialog =
      gtk_message_dialog_new(c.gtk, GTK_DIALOG_MODAL, type, bt, "%s", c.text("message").c_str());
  if (std::string t = c.text("title"); !t.empty())
    gtk_window_set_title(GTK_WINDOW(dialog), t.c_str());
  // From here c.reply is moved from and must not be used. Empty buttons are stored as "ok",
  // matching the single OK button shown, so that dialog answers null.
  auto* pending = new DialogReply{std::move(c.reply), buttons.empty() ? "ok" : buttons};
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), pending);
  // Shown without waiting: the handler returns to the event loop and the page gets its answer from
  // on_dialog_response.
  gtk_widget_show(dialog);
}

void exit_process(OpCall& c) {
  // A code that is absent or not an integer, such as "3" or 1.5, counts as 0.
  int code = c.inv.args.contains("code") && c.inv.args["code"].is_number_integer()
                 ? c.inv.args["code"].get<int>()
                 : 0;
  // Answered before quit, which ends the event loop.
  c.reply.ok(nullptr);
  c.shell.quit(code);
}

// The program and arguments this process was started with, for a restart
// (taken at start, before an update can replace the file the process runs).
struct Launch {
  // Guards all the fields below, which are used both by handlers and by the update check on the
  // pool.
  std::mutex mutex;
  std::optional<std::filesystem::path> program;
  std::vector<std::string> args;
  std::optional<orvel_update::Offer> offer;  // the last update the check found
};

Launch& launch() {
  static Launch l;
  return l;
}

// Starts the program again with the arguments it was started with, then
// ends this process. The page saves unsaved work before it asks.
void restart(OpCall& c) {
  std::optional<std::filesystem::path> program;
  std::vector<std::string> args;
  {
    // Copies are taken under the lock so that it is not held while the new process is started.
    std::lock_guard lock(launch().mutex);
    program = launch().program;
    args = launch().args;
  }
  if (!program) return c.reply.error("Ruze could not be started again: its program is not known.");
  auto started = orvel_update::relaunch(*program, args);
  // A failed start leaves this process running and tells the page why; quitting comes only after
  // the new one has started.
  if (!started) return c.reply.error(started.error());
  c.reply.ok(nullptr);
  c.shell.quit(0);
}

orvel_update::Config update_config(const Shell& shell) {
  orvel_update::Config config;
  const UpdaterConfig& u = shell.context().updater;
  // Only the first endpoint is used. With none the text is empty, which the callers take as not
  // configured.
  config.endpoint = u.endpoints.empty() ? std::string() : u.endpoints.front();
  config.pubkey = u.pubkey;
  config.current_version = shell.context().version;
  return config;
}

// Asks the update service on the blocking pool. Without a configured
// service and key there is never an update (null).
void check_update(OpCall& c) {
  orvel_update::Config config = update_config(c.shell);
  if (config.endpoint.empty() || config.pubkey.empty()) return c.reply.ok(nullptr);
  // The handler returns before the check ends, so the reply is moved to shared storage that the
  // pool's task keeps alive.
  auto reply = std::make_shared<Responder>(std::move(c.reply));
  c.shell.app().run_blocking([config, reply] {
    auto found = orvel_update::check(config);
    // A failed check returns before the stored offer is touched, so an earlier one remains.
    if (!found) return reply->error(found.error());
    std::lock_guard lock(launch().mutex);
    // Stored even when empty: a check that finds nothing clears the earlier offer, and
    // download_and_install then refuses.
    launch().offer = *found;
    if (!*found) return reply->ok(nullptr);
    const orvel_update::Offer& o = **found;
    reply->ok(OJson{{"version", o.version},
                    {"currentVersion", config.current_version},
                    {"notes", o.notes},
                    {"date", o.date},
                    {"downloads", o.downloads}});
  });
}

// Downloads, verifies and installs the update the last check found, on the
// blocking pool, telling the page how far the download has come with the
// event "orvel://update-progress" {downloaded, total}.
void download_and_install(OpCall& c) {
  orvel_update::Config config = update_config(c.shell);
  std::optional<orvel_update::Offer> offer;
  std::optional<std::filesystem::path> target;
  {
    // Works on copies, so a check that runs during the download can replace the stored offer
    // without disturbing it.
    std::lock_guard lock(launch().mutex);
    offer = launch().offer;
    target = launch().program;
  }
  if (config.endpoint.empty() || config.pubkey.empty())
    return c.reply.error("updates are not configured in this build");
  if (!offer) return c.reply.error("There is no update to install; check for updates first.");
  if (!target) return c.reply.error("The program to update could not be found.");
  auto reply = std::make_shared<Responder>(std::move(c.reply));
  App& app = c.shell.app();
  // The task holds app by reference, so the App must outlive it. Everything else is captured by
  // value.
  app.run_blocking([config, offer = *offer, target = *target, reply, &app] {
    std::uint64_t told = 0;
    auto done =
        orvel_update::install(offer, config, target, [&](std::uint64_t got, std::uint64_t total) {
          // Reports after each further 1 MiB (1 << 20 bytes) and at the end. A 2.5 MiB download
          // arriving in 64 KiB pieces is reported at 1, 2 and 2.5 MiB.
          if (got - told < (1u << 20) && got != total) return;
          told = got;
          app.emit("orvel://update-progress", OJson{{"downloaded", got}, {"total", total}});
        });
    if (!done) return reply->error(done.error());
    // Success does not restart anything; that is the separate operation "process|restart".
    reply->ok(nullptr);
  });
}

// A new operation needs just a row here, since both the lookup and shell_operations read this
// table. Names must be unique: the lookup keeps the first of two equal ones.
constexpr ShellOp kOps[] = {
    {"app|name", [](OpCall& c) { c.reply.ok(c.shell.context().product_name); }},
    {"app|version", [](OpCall& c) { c.reply.ok(c.shell.context().version); }},
    {"app|identifier", [](OpCall& c) { c.reply.ok(c.shell.context().identifier); }},
    {"app|shell_version", [](OpCall& c) { c.reply.ok(shell_version()); }},
    {"app|bundle_type", answer_null},
    {"app|supports_multiple_windows", answer<false>},

    {"event|listen", listen},
    {"event|unlisten", unlisten},
    {"event|emit", emit},
    {"event|emit_to", emit},

    {"window|close", close_window},
    {"window|destroy", destroy_window},
    {"window|minimize", minimize_window},
    {"window|toggle_maximize", toggle_maximize},
    {"window|internal_toggle_maximize", toggle_maximize},
    {"window|start_dragging", start_dragging},
    {"window|start_resize_dragging", start_resize_dragging},
    {"window|set_title", set_title},
    {"window|set_background_color", set_background_color},
    {"window|is_maximized", is_maximized},
    {"window|is_focused", is_focused},
    {"window|is_visible", is_visible},
    {"window|is_decorated", is_decorated},
    {"window|is_resizable", is_resizable},
    {"window|is_fullscreen", answer<false>},
    {"window|is_minimized", answer<false>},
    {"window|is_always_on_top", answer<false>},
    {"window|is_closable", answer<true>},
    {"window|is_maximizable", answer<true>},
    {"window|is_minimizable", answer<true>},
    {"window|is_enabled", answer<true>},
    {"window|title", report_title},
    {"window|scale_factor", scale_factor},
    {"window|inner_size", report_size},
    {"window|outer_size", report_size},
    {"window|inner_position", report_position},
    {"window|outer_position", report_position},
    {"window|get_all_windows", all_windows},
    {"window|theme", answer_null},

    {"dialog|open", refuse_path_dialog},
    {"dialog|save", refuse_path_dialog},
    {"dialog|message", show_message},

    {"process|exit", exit_process},
    {"process|restart", restart},

    {"updater|check", check_update},
    {"updater|download_and_install", download_and_install},
};

// Built on the first call and kept. The keys are views of the table's literals, which last as long
// as the program.
const std::unordered_map<std::string_view, Handler>& by_name() {
  static const auto map = [] {
    std::unordered_map<std::string_view, Handler> m;
    for (const ShellOp& op : kOps) m.emplace(op.name, op.handle);
    return m;
  }();
  return map;
}

// What an operation of a group answers when the table does not hold it.
void not_in_table(OpCall& c, std::string_view group, std::string_view op) {
  if (group == "app") return c.reply.ok(nullptr);
  if (group == "window")
    return c.reply.error("the window operation " + std::string(op) +
                         " is not supported by this shell");
  if (group == "updater") return c.reply.error("updates are not configured in this build");
  c.reply.error("Command " + c.inv.cmd + " not found");
}

}  // namespace

void remember_launch(const std::vector<std::string>& argv) {
  std::lock_guard lock(launch().mutex);
  launch().program = orvel_update::running_program();
  // Drops the program's name: {"prog", "--x"} keeps {"--x"}. An empty argv would make begin() + 1
  // invalid, so the range is then end to end and nothing is kept.
  launch().args.assign(argv.size() > 1 ? argv.begin() + 1 : argv.end(), argv.end());
}

std::vector<std::string> shell_operations() {
  std::vector<std::string> names;
  for (const ShellOp& op : kOps) names.push_back("plugin:" + std::string(op.name));
  return names;
}

void Shell::shell_operation(ShellWindow& window, const Invocation& inv, Responder responder) {
  // "plugin:window|close" gives the name "window|close", the group "window" and the op "close".
  // The command must have at least 7 characters, or substr throws. These views point into inv.cmd.
  const std::string_view name = std::string_view(inv.cmd).substr(7);  // after "plugin:"
  const std::size_t bar = name.find('|');
  const std::string_view group = name.substr(0, bar);
  // Without a bar the group is the whole name, and the op becomes the full command so that an
  // error can still name it.
  const std::string_view op =
      bar == std::string_view::npos ? std::string_view(inv.cmd) : name.substr(bar + 1);
  OpCall call{*this, window, inv, responder, window.gtk()};
  // Must come before the lookup's handler runs, since window handlers pass gtk to GTK unchecked.
  if (group == "window" && !call.gtk) return responder.error("the window is gone");
  auto it = by_name().find(name);
  if (it == by_name().end()) return not_in_table(call, group, op);
  // The handler may have moved the responder away, so nothing may use it after this call.
  it->second(call);
}

// Labels come out in sorted order, because windows_ is a std::map keyed by label.
std::vector<std::string> Shell::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, w] : windows_) labels.push_back(label);
  return labels;
}

}  // namespace orvel_shell
