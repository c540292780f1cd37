// Desktop platform choices made at start: the display backend, text hinting,
// and the plan for fitting the main window to its monitor.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvel_platform {

// Reads one environment variable; nothing when it is unset.
using EnvReader = std::function<std::optional<std::string>(const char*)>;
EnvReader process_env();

// True when the desktop named by XDG_CURRENT_DESKTOP keeps Wayland: any entry
// of the ":"-separated value, trimmed and compared without regard to ASCII
// case, is "GNOME", "UNITY", "PANTHEON" or "ORVEL".
bool keeps_wayland(std::string_view current_desktop);

// With GDK_BACKEND unset, both WAYLAND_DISPLAY and DISPLAY set, and a desktop
// that does not keep Wayland, sets GDK_BACKEND=x11. Must run before the
// toolkit is initialised. Never fails.
void prefer_server_side_decorations();
// The same decision over a reader; returns whether GDK_BACKEND should become x11.
bool wants_x11_backend(const EnvReader& env);

// Has the web engine paint pages on the processor: unless the person set it
// themselves, WEBKIT_SKIA_ENABLE_CPU_RENDERING=1. Without a GPU driver the
// engine's GPU painting runs on a software GL that now and then takes the
// page's process down; painting on the processor costs nothing there. Must
// run before the first web view is made (the web process inherits it) and
// before any thread reads the environment. Never fails.
void paint_on_cpu();

// For a window whose page is not composited: keeps the GL driver out of this
// process. The toolkit readies GL as it opens the display, and the engine
// opens a GL display to find the render device it hands the page's process;
// neither is used when the page is painted on the processor, and without a
// GPU driver the software GL loaded for them (with LLVM) costs about 55 MB
// and 100 ms of start. Only variables the person has not set; none reach
// the programs started from here. Must run where paint_on_cpu runs.
void leave_gl_unloaded();

// Initialises the toolkit when needed; where hinting is on and its style is
// unset or neither none nor slight, makes it slight. Never fails.
void keep_text_widths();

// False when the first comma-separated entry of GDK_BACKEND, trimmed, is
// "x11"; otherwise true exactly when WAYLAND_DISPLAY is set and not empty.
bool native_wayland(const EnvReader& env);

struct StartPlan {
  enum Kind { NoChange, ResizeAndCentre, ResizeAndMaximise } kind = NoChange;
  uint32_t width = 0, height = 0;
  bool operator==(const StartPlan&) const = default;
};

// How to fit a window of the given inner and outer size into a work area:
// never larger than it is, never smaller than the minimum (or than itself
// when it is already smaller). All values are physical pixels.
StartPlan plan_start(bool native_wayland, uint32_t inner_w, uint32_t inner_h, uint32_t outer_w,
                     uint32_t outer_h, uint32_t work_w, uint32_t work_h, uint32_t min_w,
                     uint32_t min_h, uint32_t margin);

}  // namespace orvel_platform
