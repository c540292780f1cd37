/*
 * Chooses the display backend and drawing settings for GTK and WebKit, mostly through environment
 * variables. The toolkit reads GDK_BACKEND when it opens the display, so
 * prefer_server_side_decorations must run before keep_text_widths, which initialises GTK. The
 * decisions take an EnvReader, so they can be made on any set of variables.
 */
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

#include "orvel_base/own_env.h"
#include "orvel_base/text.h"
#include "orvel_platform/platform.h"

namespace orvel_platform {

namespace {

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace

EnvReader process_env() {
  return [](const char* name) -> std::optional<std::string> {
    // An unset variable gives nullopt and an empty one gives ""; the callers below tell them
    // apart.
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
}

// The value is a colon-separated list: "ubuntu:GNOME" fails on its first entry and matches on its
// second.
bool keeps_wayland(std::string_view desktop) {
  while (true) {
    size_t colon = desktop.find(':');
    std::string_view entry = orvel_base::trim(desktop.substr(0, colon));
    for (const char* name : {"GNOME", "UNITY", "PANTHEON", "ORVEL"})
      if (iequals(entry, name)) return true;
    if (colon == std::string_view::npos) return false;
    desktop.remove_prefix(colon + 1);
  }
}

bool wants_x11_backend(const EnvReader& env) {
  // A backend already chosen by the user stands.
  if (env("GDK_BACKEND")) return false;
  // Needs both displays: without DISPLAY there is no X server to switch to.
  if (!env("WAYLAND_DISPLAY") || !env("DISPLAY")) return false;
  return !keeps_wayland(env("XDG_CURRENT_DESKTOP").value_or(""));
}

void prefer_server_side_decorations() {
  if (wants_x11_backend(process_env())) setenv("GDK_BACKEND", "x11", 1);
}

void paint_on_cpu() { orvel_base::set_for_this_program("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"); }

void leave_gl_unloaded() {
  orvel_base::set_for_this_program("GDK_GL", "disable");
  orvel_base::set_for_this_program("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  orvel_base::set_for_this_program("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null");
}

void keep_text_widths() {
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  gint hinting = 0;
  gchar* style = nullptr;
  g_object_get(settings, "gtk-xft-hinting", &hinting, "gtk-xft-hintstyle", &style, nullptr);
  bool keep =
      style && (std::strcmp(style, "hintnone") == 0 || std::strcmp(style, "hintslight") == 0);
  // Only hinting stronger than slight is lowered; hinting switched off stays off.
  if (hinting != 0 && !keep) g_object_set(settings, "gtk-xft-hintstyle", "hintslight", nullptr);
  g_free(style);
}

bool native_wayland(const EnvReader& env) {
  if (auto backend = env("GDK_BACKEND")) {
    std::string_view b = *backend;
    // GDK tries the listed backends in order, so only the first counts: "x11,wayland" means X11.
    if (orvel_base::trim(b.substr(0, b.find(','))) == "x11") return false;
  }
  auto wayland = env("WAYLAND_DISPLAY");
  return wayland && !wayland->empty();
}

}  // namespace orvel_platform
