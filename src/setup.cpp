/*
 * Start-up work on the main window, then on the services that need the running application. The
 * fitting measures the window and its monitor in GTK's logical pixels, scales them up for the
 * planner, and divides the answer by the same scale before resizing, maximising or centring. It
 * gives up quietly when there is no window, monitor or usable size, and the later steps run
 * regardless.
 */
#include "setup.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "convert.h"
#include "orvel_platform/platform.h"
#include "restart.h"
#include "states.h"

namespace ruvivudod {

namespace {

// Rounds down and clamps before the cast, since converting a negative or too large double to
// uint32_t is undefined: 101 at 1.5 gives 151, -5 gives 0.
uint32_t scaled(double logical, double scale) {
  double v = std::floor(logical * scale);
  return static_cast<uint32_t>(std::clamp(v, 0.0, 4294967295.0));
}

void fit_main_window(orvel_shell::App& app) {
  GtkWindow* window = app.main_gtk_window();
  if (!window) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = display && gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
  // A window with no GdkWindow yet has no monitor of its own, so the primary one stands in.
  if (!monitor && display) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return;

  // GTK 3 speaks in logical pixels; the plan is made in physical ones.
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  double s = gdk_monitor_get_scale_factor(monitor);
  int iw = 0, ih = 0;
  gtk_window_get_size(window, &iw, &ih);
  GdkRectangle frame{0, 0, iw, ih};
  if (gdk) gdk_window_get_frame_extents(gdk, &frame);
  if (iw <= 0 || ih <= 0) return;

  uint32_t inner_w = scaled(iw, s), inner_h = scaled(ih, s);
  // Keeps the outer size at least the inner one, so that the unsigned subtractions for the frame
  // below cannot wrap.
  uint32_t outer_w = std::max(scaled(frame.width, s), inner_w);
  uint32_t outer_h = std::max(scaled(frame.height, s), inner_h);
  bool wayland = orvel_platform::native_wayland(orvel_platform::process_env());
  auto plan = orvel_platform::plan_start(wayland, inner_w, inner_h, outer_w, outer_h,
                                         scaled(area.width, s), scaled(area.height, s),
                                         scaled(720, s), scaled(480, s), scaled(96, s));
  if (plan.kind == orvel_platform::StartPlan::NoChange) return;
  gtk_window_resize(window, std::max(1, static_cast<int>(plan.width / s)),
                    std::max(1, static_cast<int>(plan.height / s)));
  if (plan.kind == orvel_platform::StartPlan::ResizeAndMaximise) {
    gtk_window_maximize(window);
    return;
  }
  int64_t frame_w = outer_w - inner_w, frame_h = outer_h - inner_h;
  // Centres the framed window in the work area, or puts it at the area's edge when it is larger.
  // At scale 2, an area 1920 wide at x 0, a planned width of 1440 and a frame of 20 give (3840 -
  // 1460) / 2 = 1190, moved to as 595.
  int64_t x =
      static_cast<int64_t>(area.x * s) +
      std::max<int64_t>(static_cast<int64_t>(area.width * s) - (plan.width + frame_w), 0) / 2;
  int64_t y =
      static_cast<int64_t>(area.y * s) +
      std::max<int64_t>(static_cast<int64_t>(area.height * s) - (plan.height + frame_h), 0) / 2;
  gtk_window_move(window, static_cast<int>(x / s), static_cast<int>(y / s));
}

}  // namespace

void setup(orvel_shell::App& app) {
  fit_main_window(app);
  app.manage(FileWatch::for_app(app));
  convert::watch_web_process(app);
  restart_after_crash(app);
}

}  // namespace ruvivudod
