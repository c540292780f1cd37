// The caption drawn by the page: readying the toolkit window (frame, shadow,
// rounded corners, edge resizing). Main thread only.
#include "orvel_platform/caption.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include <cmath>
#include <vector>

namespace orvel_platform::caption {

namespace {

constexpr const char* kKey = "orvel-caption";
constexpr double kRadius = 8;    // logical pixels, the corners' radius
constexpr int kEdgeWidth = 6;    // logical pixels inside the window that resize
constexpr int kShadowSize = 24;  // logical pixels of the window manager's shadow

// What install_controls did to one window; owned by the window.
struct Installed {
  GtkWindow* window = nullptr;
  GtkWidget* content = nullptr;
  Shadow shadow = Shadow::Off;
  bool rounded = false;
  bool edge_resize = false;
  bool edge_cursor = false;  // whether the content shows a resize cursor of ours
#ifdef GDK_WINDOWING_X11
  Display* display = nullptr;
  std::vector<Pixmap> shadow_tiles;
#endif
  ~Installed() {
#ifdef GDK_WINDOWING_X11
    for (Pixmap p : shadow_tiles) XFreePixmap(display, p);
#endif
  }
};

Installed* state_of(GtkWindow* w) {
  return static_cast<Installed*>(g_object_get_data(G_OBJECT(w), kKey));
}

bool x11_display(GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
  return display && GDK_IS_X11_DISPLAY(display);
#else
  (void)display;
  return false;
#endif
}

bool wm_supports(GdkScreen* screen, const char* hint) {
#ifdef GDK_WINDOWING_X11
  return screen && GDK_IS_X11_SCREEN(screen) &&
         gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string(hint));
#else
  (void)screen;
  (void)hint;
  return false;
#endif
}

DisplayFacts display_of(GdkScreen* screen) {
  DisplayFacts d;
  if (!screen) return d;
  d.x11 = x11_display(gdk_screen_get_display(screen));
  d.composited = gdk_screen_is_composited(screen);
  d.wm_shadow_property = d.x11 && wm_supports(screen, "_KDE_NET_WM_SHADOW");
  d.client_frames = d.x11 && wm_supports(screen, "_GTK_FRAME_EXTENTS");
  return d;
}

// Maximised, tiled or full screen: the window fills its place, so it has
// neither rounded corners nor edges to drag.
bool fills_place(GtkWindow* w) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
  if (!g) return false;
  const GdkWindowState s = gdk_window_get_state(g);
  return (s &
          (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED)) != 0;
}

// The toolkit's own frame: client-side decorations with a title widget that
// is never shown, so the frame is the shadow, the rounded corners and the
// resize border around the page and nothing else. The toolkit chooses the
// frame when it creates the window, so the window is made again, where it
// was and as large as it was.
void use_toolkit_frame(GtkWindow* w) {
  GtkWidget* widget = GTK_WIDGET(w);
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(w, &x, &y);
  gtk_window_get_size(w, &width, &height);
  const bool maximized = gtk_window_is_maximized(w);
  const bool visible = gtk_widget_get_visible(widget);
  gtk_widget_hide(widget);
  gtk_widget_unrealize(widget);
  GtkWidget* title = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_no_show_all(title, TRUE);
  gtk_window_set_titlebar(w, title);
  gtk_window_move(w, x, y);
  gtk_window_resize(w, width, height);
  if (maximized) gtk_window_maximize(w);
  if (visible) gtk_widget_show(widget);
}

// No frame from the window manager. On X11 the window stays decorated as
// far as the toolkit knows and only asks the window manager for none.
void ask_no_frame(GtkWindow* w, bool x11) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
  if (x11 && g)
    gdk_window_set_decorations(g, static_cast<GdkWMDecoration>(0));
  else
    gtk_window_set_decorated(w, FALSE);
}

#ifdef GDK_WINDOWING_X11
// The shadow's opacity at a distance from the window's edge (0 at the edge,
// 1 at the shadow's outer end), premultiplied into black.
uint32_t shadow_pixel(double distance) {
  if (distance >= 1) return 0;
  const double a = 0.30 * (1 - distance) * (1 - distance);
  return static_cast<uint32_t>(std::lround(a * 255)) << 24;
}

Pixmap shadow_tile(Display* dpy, ::Window root, Visual* visual, int w, int h, int size,
                   int origin_x, int origin_y) {
  Pixmap pixmap = XCreatePixmap(dpy, root, static_cast<unsigned>(w), static_cast<unsigned>(h), 32);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The distance from the window's edge or corner, in shadow sizes.
      const double dx = origin_x < 0 ? 0 : std::abs(x - origin_x) + 0.5;
      const double dy = origin_y < 0 ? 0 : std::abs(y - origin_y) + 0.5;
      pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          shadow_pixel(std::hypot(dx, dy) / size);
    }
  XImage* image = XCreateImage(dpy, visual, 32, ZPixmap, 0, reinterpret_cast<char*>(pixels.data()),
                               static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
  if (image) {
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XPutImage(dpy, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    XFreeGC(dpy, gc);
    image->data = nullptr;  // the pixels are ours
    XDestroyImage(image);
  }
  return pixmap;
}

// The window manager's shadow property: eight tiles (top, top right, right,
// bottom right, bottom, bottom left, left, top left) and the shadow's reach
// on each side (top, right, bottom, left). The tiles live as long as the
// window.
void set_wm_shadow(Installed& st) {
  GtkWidget* widget = GTK_WIDGET(st.window);
  GdkWindow* g = gtk_widget_get_window(widget);
  GdkScreen* screen = gtk_widget_get_screen(widget);
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  if (!g || !rgba || !GDK_IS_X11_WINDOW(g)) return;
  Display* dpy = GDK_WINDOW_XDISPLAY(g);
  const ::Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(screen));
  Visual* visual = gdk_x11_visual_get_xvisual(rgba);
  const int s = kShadowSize * gtk_widget_get_scale_factor(widget);
  st.display = dpy;
  gdk_x11_display_error_trap_push(gtk_widget_get_display(widget));
  // Edge tiles are one pixel long; corner tiles s by s, the corner at the
  // tile's inner point.
  st.shadow_tiles = {
      shadow_tile(dpy, root, visual, 1, s, s, -1, s),  // top
      shadow_tile(dpy, root, visual, s, s, s, 0, s),   // top right
      shadow_tile(dpy, root, visual, s, 1, s, 0, -1),  // right
      shadow_tile(dpy, root, visual, s, s, s, 0, 0),   // bottom right
      shadow_tile(dpy, root, visual, 1, s, s, -1, 0),  // bottom
      shadow_tile(dpy, root, visual, s, s, s, s, 0),   // bottom left
      shadow_tile(dpy, root, visual, s, 1, s, s, -1),  // left
      shadow_tile(dpy, root, visual, s, s, s, s, s),   // top left
  };
  std::vector<long> data;
  for (Pixmap p : st.shadow_tiles) data.push_back(static_cast<long>(p));
  for (int i = 0; i < 4; ++i) data.push_back(s);
  XChangeProperty(dpy, GDK_WINDOW_XID(g), XInternAtom(dpy, "_KDE_NET_WM_SHADOW", False),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
  XFlush(dpy);
  gdk_x11_display_error_trap_pop_ignored(gtk_widget_get_display(widget));
}
#endif

gboolean on_content_draw(GtkWidget* content, cairo_t* cr, gpointer data) {
  auto* st = static_cast<Installed*>(data);
  if (!st->rounded || fills_place(st->window)) return FALSE;
  const double w = gtk_widget_get_allocated_width(content);
  const double h = gtk_widget_get_allocated_height(content);
  const double r = kRadius;
  cairo_new_path(cr);
  cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_clip(cr);
  return FALSE;  // the content draws itself inside the clip
}

const char* cursor_for(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
      return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH:
      return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST:
      return "ne-resize";
    case GDK_WINDOW_EDGE_WEST:
      return "w-resize";
    case GDK_WINDOW_EDGE_EAST:
      return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST:
      return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH:
      return "s-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST:
      break;
  }
  return "se-resize";
}

std::optional<GdkWindowEdge> content_edge(Installed& st, double x, double y) {
  if (!st.edge_resize || fills_place(st.window) || !gtk_window_get_resizable(st.window))
    return std::nullopt;
  auto edge = edge_at(x, y, gtk_widget_get_allocated_width(st.content),
                      gtk_widget_get_allocated_height(st.content), kEdgeWidth);
  if (!edge) return std::nullopt;
  return static_cast<GdkWindowEdge>(*edge);
}

// A press of the first button at an edge starts a resize drag; the page never
// sees it.
gboolean on_content_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* st = static_cast<Installed*>(data);
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  auto edge = content_edge(*st, event->x, event->y);
  if (!edge) return FALSE;
  gtk_window_begin_resize_drag(st->window, *edge, static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                               event->time);
  return TRUE;
}

// Over an edge the pointer shows the resize cursor (and the page does not
// hear the move, so it cannot put its own cursor back).
gboolean on_content_motion(GtkWidget* content, GdkEventMotion* event, gpointer data) {
  auto* st = static_cast<Installed*>(data);
  GdkWindow* g = gtk_widget_get_window(content);
  auto edge = content_edge(*st, event->x, event->y);
  if (!g || !edge) {
    if (st->edge_cursor && g) gdk_window_set_cursor(g, nullptr);
    st->edge_cursor = false;
    return FALSE;
  }
  GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(content), cursor_for(*edge));
  gdk_window_set_cursor(g, cursor);
  if (cursor) g_object_unref(cursor);
  st->edge_cursor = true;
  return TRUE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer data) {
  auto* st = static_cast<Installed*>(data);
  if (st->content) gtk_widget_queue_draw(st->content);
  return FALSE;
}

void round_toolkit_frame(GtkWindow* w) {
  static const char* const css =
      "window.orvel-caption.csd:not(.maximized):not(.tiled):not(.fullscreen),"
      "window.orvel-caption.csd:not(.maximized):not(.tiled):not(.fullscreen) decoration"
      " { border-radius: 8px; }";
  GtkCssProvider* provider = gtk_css_provider_new();
  if (gtk_css_provider_load_from_data(provider, css, -1, nullptr))
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(w)),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  g_object_unref(provider);
}

}  // namespace

std::optional<int> edge_at(double x, double y, int width, int height, int border) {
  if (width <= 2 * border || height <= 2 * border || x < 0 || y < 0 || x >= width || y >= height)
    return std::nullopt;
  // Corners take a larger square, so they can be caught.
  const int corner = border * 3;
  const bool left = x < border, right = x >= width - border;
  const bool top = y < border, bottom = y >= height - border;
  const bool near_left = x < corner, near_right = x >= width - corner;
  const bool near_top = y < corner, near_bottom = y >= height - corner;
  if ((top && near_left) || (left && near_top)) return GDK_WINDOW_EDGE_NORTH_WEST;
  if ((top && near_right) || (right && near_top)) return GDK_WINDOW_EDGE_NORTH_EAST;
  if ((bottom && near_left) || (left && near_bottom)) return GDK_WINDOW_EDGE_SOUTH_WEST;
  if ((bottom && near_right) || (right && near_bottom)) return GDK_WINDOW_EDGE_SOUTH_EAST;
  if (top) return GDK_WINDOW_EDGE_NORTH;
  if (bottom) return GDK_WINDOW_EDGE_SOUTH;
  if (left) return GDK_WINDOW_EDGE_WEST;
  if (right) return GDK_WINDOW_EDGE_EAST;
  return std::nullopt;
}

Appearance appearance() {
  Appearance a;
  std::optional<std::string> gtk_layout;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    gchar* value = nullptr;
    g_object_get(settings, "gtk-decoration-layout", &value, nullptr);
    if (value) gtk_layout = std::string(value);
    g_free(value);
  }
  a.layout = desktop_layout(process_env(), gtk_layout);
  a.shadow = shadow_for(display_of(gdk_screen_get_default()));
  a.rounded = a.shadow == Shadow::Toolkit;
  return a;
}

bool installed(GtkWindow* window) { return window && state_of(window); }

void install_controls(GtkWindow* window) {
  if (!window || installed(window)) return;
  GtkWidget* widget = GTK_WIDGET(window);
  GdkScreen* screen = gtk_widget_get_screen(widget);
  const bool x11 = x11_display(gtk_widget_get_display(widget));
  auto* st = new Installed;
  st->window = window;
  st->content = gtk_bin_get_child(GTK_BIN(window));
  st->shadow = shadow_for(display_of(screen));
  g_object_set_data_full(G_OBJECT(window), kKey, st,
                         [](gpointer p) { delete static_cast<Installed*>(p); });
  gtk_style_context_add_class(gtk_widget_get_style_context(widget), "orvel-caption");

  switch (st->shadow) {
    case Shadow::Toolkit:
      round_toolkit_frame(window);
      use_toolkit_frame(window);
      st->rounded = true;
      break;
    case Shadow::WindowManager:
      ask_no_frame(window, x11);
#ifdef GDK_WINDOWING_X11
      set_wm_shadow(*st);
#endif
      st->edge_resize = true;
      break;
    case Shadow::Off:
      ask_no_frame(window, x11);
      st->edge_resize = true;
      break;
  }

  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), st);
  if (st->content) {
    g_signal_connect(st->content, "draw", G_CALLBACK(on_content_draw), st);
    g_signal_connect(st->content, "button-press-event", G_CALLBACK(on_content_press), st);
    g_signal_connect(st->content, "motion-notify-event", G_CALLBACK(on_content_motion), st);
    gtk_widget_queue_draw(st->content);
  }
}

}  // namespace orvel_platform::caption
