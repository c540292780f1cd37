// The window caption the page draws in the ribbon's tab strip: the native
// half. `appearance` tells the page which buttons to draw and where (the
// desktop's own order) and whether the window has rounded corners and a
// shadow; `install_controls` readies the toolkit window for it.
//
// How the window is framed once the page draws the caption:
// - X11 with a compositor and a window manager that draws shadows for the
//   windows that ask (the `_KDE_NET_WM_SHADOW` property in `_NET_SUPPORTED`):
//   no frame from the window manager, the shadow from that property, rounded
//   corners clipped by us;
// - X11 with a compositor and a window manager that takes a client's own
//   shadow (`_GTK_FRAME_EXTENTS` in `_NET_SUPPORTED`): the toolkit's own frame
//   (client-side decorations with an invisible title widget), which draws the
//   shadow and the rounded corners and resizes from the shadow's edge;
// - X11 otherwise: no frame, square corners, no shadow; a press of the first
//   button within a few pixels of an edge starts a resize drag;
// - elsewhere (Wayland): undecorated, with the same edge presses.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_platform/platform.h"

typedef struct _GtkWindow GtkWindow;

namespace orvel_platform::caption {

enum class Button { Minimize, Maximize, Close };

// "minimize", "maximize" or "close".
const char* button_name(Button b);

// Which buttons stand at each end of the caption, in order from left to right.
struct Layout {
  std::vector<Button> left, right;
  bool operator==(const Layout&) const = default;
};

// Minimise, maximise and close on the right: the toolkit's default.
Layout default_layout();

// The toolkit's `gtk-decoration-layout` ("menu:minimize,maximize,close"): the
// names before the colon go left, after it right (no colon: all left). Names
// other than minimize, maximize and close (menu, icon, appmenu, spacer) are
// skipped, a repeated button is drawn once, blanks are ignored.
Layout parse_gtk_layout(std::string_view text);

// KWin's buttons, from the text of `kwinrc`: ButtonsOnLeft and ButtonsOnRight
// of the [org.kde.kdecoration2] group, letters I (minimise), A (maximise) and
// X (close); the others (menu, on all desktops, help, keep above, shade) are
// not drawn by us. A key that is absent takes KWin's default ("MS" left,
// "HIAX" right). Later lines override earlier ones, as KWin reads them.
Layout parse_kwinrc(std::string_view text);

// At most this many bytes of `kwinrc` are read; a longer file is not read.
inline constexpr std::size_t kMaxKwinrcBytes = 64 * 1024;

// A regular file's bytes when it holds at most `cap` bytes; nothing when it
// is missing, not a regular file, unreadable or longer.
std::optional<std::string> read_capped(const std::filesystem::path& path, std::size_t cap);

// The desktop's button order: KWin's when XDG_CURRENT_DESKTOP names KDE and
// its `kwinrc` (XDG_CONFIG_HOME, else HOME/.config) can be read; else the
// toolkit setting's text (`gtk_layout`, when given); else the default. A
// layout with no button at all gets a close button on the right, so the
// window can always be closed with the mouse.
Layout desktop_layout(const EnvReader& env, const std::optional<std::string>& gtk_layout);

// How the window's shadow is made.
enum class Shadow {
  Off,            // no compositor: square corners, no shadow
  WindowManager,  // the window manager's shadow property
  Toolkit,        // the toolkit's own frame
};

// What the display offers: whether it is X11, whether a compositor runs, and
// whether the window manager announces the shadow property and client frames.
struct DisplayFacts {
  bool x11 = false, composited = false, wm_shadow_property = false, client_frames = false;
};

// The choice from what the display offers.
Shadow shadow_for(const DisplayFacts& d);

// Which edge of a window of `width` by `height` a point lies on, as a
// GdkWindowEdge value, when it lies within `border` of one; corners take
// three times the border along each side. Nothing inside, outside, or when the
// window is too small to have edges.
std::optional<int> edge_at(double x, double y, int width, int height, int border);

// The title bar's look for the page.
struct Appearance {
  std::string platform = "linux";
  Layout layout;
  bool rounded = false;  // corners rounded (a compositor is running)
  Shadow shadow = Shadow::Off;
};

// Reads the display, the toolkit's settings and the desktop's files. Never
// fails: without a display it answers the default layout, square and
// unshadowed. Main thread only.
Appearance appearance();

// Readies the window for the caption drawn by the page (see the top of this
// file). Called once; a second call does nothing. Never fails: what cannot be
// done is left as the desktop has it. Main thread only.
void install_controls(GtkWindow* window);

// Whether `install_controls` has run on this window.
bool installed(GtkWindow* window);

}  // namespace orvel_platform::caption
