// The shell's own operations ("plugin:<group>|<op>"), after the allow-list
// has passed them.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "orvel_shell/shell.h"
#include "orvel_shell/shell_window.h"

namespace orvel_shell {

namespace {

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

bool pointer_at(GtkWindow* w, int* x, int* y) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  gdk_device_get_position(pointer, nullptr, x, y);
  return true;
}

struct DialogReply {
  Responder responder;
  std::string buttons;
};

void on_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogReply> r(static_cast<DialogReply*>(data));
  bool yes = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (r->buttons == "ok")
    r->responder.ok(nullptr);
  else
    r->responder.ok(yes);
}

}  // namespace

void Shell::shell_operation(ShellWindow& window, const Invocation& inv, Responder responder) {
  const std::string op = inv.cmd.substr(inv.cmd.find('|') + 1);
  const std::string group = inv.cmd.substr(7, inv.cmd.find('|') - 7);
  GtkWindow* gtk = window.gtk();
  auto arg = [&](const char* key) -> std::string {
    return inv.args.contains(key) && inv.args[key].is_string() ? inv.args[key].get<std::string>()
                                                               : "";
  };

  if (group == "app") {
    if (op == "name") return responder.ok(context_.product_name);
    if (op == "version") return responder.ok(context_.version);
    if (op == "identifier") return responder.ok(context_.identifier);
    if (op == "shell_version") return responder.ok(shell_version());
    if (op == "bundle_type") return responder.ok(nullptr);
    if (op == "supports_multiple_windows") return responder.ok(false);
    return responder.ok(nullptr);
  }
  if (group == "event") {
    std::string event = arg("event");
    if (op == "listen") {
      ++window.listeners()[event];
      return responder.ok(nullptr);
    }
    if (op == "unlisten") {
      auto it = window.listeners().find(event);
      if (it != window.listeners().end() && it->second > 0) --it->second;
      return responder.ok(nullptr);
    }
    if (op == "emit" || op == "emit_to") {
      // Events a page sends go to the pages only; they are never commands.
      dispatch_event(
          event, inv.args.contains("payload") ? OJson::parse(inv.args["payload"].dump()) : OJson());
      return responder.ok(nullptr);
    }
  }
  if (group == "window") {
    if (!gtk) return responder.error("the window is gone");
    if (op == "close") {
      gtk_window_close(gtk);
      return responder.ok(nullptr);
    }
    if (op == "destroy") {
      window.destroying = true;
      responder.ok(nullptr);
      gtk_widget_destroy(GTK_WIDGET(gtk));
      return;
    }
    if (op == "minimize") {
      gtk_window_iconify(gtk);
      return responder.ok(nullptr);
    }
    if (op == "toggle_maximize" || op == "internal_toggle_maximize") {
      if (gtk_window_is_maximized(gtk))
        gtk_window_unmaximize(gtk);
      else
        gtk_window_maximize(gtk);
      return responder.ok(nullptr);
    }
    if (op == "start_dragging" || op == "start_resize_dragging") {
      int x = 0, y = 0;
      if (!pointer_at(gtk, &x, &y)) return responder.error("no pointer to drag with");
      if (op == "start_dragging")
        gtk_window_begin_move_drag(gtk, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
      else
        gtk_window_begin_resize_drag(gtk, edge_from(arg("direction")), GDK_BUTTON_PRIMARY, x, y,
                                     GDK_CURRENT_TIME);
      return responder.ok(nullptr);
    }
    if (op == "set_title") {
      gtk_window_set_title(gtk, arg("value").c_str());
      return responder.ok(nullptr);
    }
    if (op == "set_background_color") {
      GdkRGBA rgba;
      std::string value = arg("value");
      if (!value.empty() && gdk_rgba_parse(&rgba, value.c_str()) && window.view())
        webkit_web_view_set_background_color(window.view(), &rgba);
      return responder.ok(nullptr);
    }
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(gtk));
    if (op == "is_maximized") return responder.ok(static_cast<bool>(gtk_window_is_maximized(gtk)));
    if (op == "is_focused") return responder.ok(static_cast<bool>(gtk_window_is_active(gtk)));
    if (op == "is_visible")
      return responder.ok(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(gtk))));
    if (op == "is_decorated") return responder.ok(static_cast<bool>(gtk_window_get_decorated(gtk)));
    if (op == "is_resizable") return responder.ok(static_cast<bool>(gtk_window_get_resizable(gtk)));
    if (op == "is_fullscreen" || op == "is_minimized" || op == "is_always_on_top")
      return responder.ok(false);
    if (op == "is_closable" || op == "is_maximizable" || op == "is_minimizable" ||
        op == "is_enabled")
      return responder.ok(true);
    if (op == "title")
      return responder.ok(std::string(gtk_window_get_title(gtk) ? gtk_window_get_title(gtk) : ""));
    if (op == "scale_factor") return responder.ok(scale);
    if (op == "inner_size" || op == "outer_size") {
      int w = 0, h = 0;
      gtk_window_get_size(gtk, &w, &h);
      return responder.ok(OJson{{"width", w * scale}, {"height", h * scale}});
    }
    if (op == "inner_position" || op == "outer_position") {
      int x = 0, y = 0;
      gtk_window_get_position(gtk, &x, &y);
      return responder.ok(OJson{{"x", x * scale}, {"y", y * scale}});
    }
    if (op == "get_all_windows") {
      OJson labels = OJson::array();
      for (auto& [label, w] : windows_) labels.push_back(label);
      return responder.ok(labels);
    }
    if (op == "theme") return responder.ok(nullptr);
    return responder.error("the window operation " + op + " is not supported by this shell");
  }
  if (group == "dialog") {
    if (op == "open" || op == "save")
      return responder.error(
          "Files are chosen with the application's own choosers; the dialog cannot hand a path "
          "to the page.");
    if (op == "message") {
      std::string buttons = arg("buttons");
      std::string kind = arg("kind");
      GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                            : kind == "warning" ? GTK_MESSAGE_WARNING
                            : buttons == "ok"   ? GTK_MESSAGE_INFO
                                                : GTK_MESSAGE_QUESTION;
      GtkButtonsType bt = buttons == "yes-no"      ? GTK_BUTTONS_YES_NO
                          : buttons == "ok-cancel" ? GTK_BUTTONS_OK_CANCEL
                                                   : GTK_BUTTONS_OK;
      GtkWidget* dialog =
          gtk_message_dialog_new(gtk, GTK_DIALOG_MODAL, type, bt, "%s", arg("message").c_str());
      if (std::string title = arg("title"); !title.empty())
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
      auto* pending = new DialogReply{std::move(responder), buttons.empty() ? "ok" : buttons};
      g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), pending);
      gtk_widget_show(dialog);
      return;
    }
  }
  if (group == "process") {
    if (op == "exit") {
      int code = inv.args.contains("code") && inv.args["code"].is_number_integer()
                     ? inv.args["code"].get<int>()
                     : 0;
      responder.ok(nullptr);
      quit(code);
      return;
    }
    if (op == "restart") return responder.error("restarting is not available in this build");
  }
  if (group == "updater") {
    // Without a configured service and key, there is never an update.
    if (op == "check") return responder.ok(nullptr);
    return responder.error("updates are not configured in this build");
  }
  responder.error("Command " + inv.cmd + " not found");
}

}  // namespace orvel_shell
