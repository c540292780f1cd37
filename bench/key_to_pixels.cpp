// Key to pixels: sends keys to the X server as a keyboard would (the XTest
// extension, as xdotool does) and times when the screen changes, from the X
// server's damage reports.
//
//   key_to_pixels [--region X,Y,W,H] [--pointer X,Y] [--interval MS] [--timeout MS] KEY...
//
// A KEY is a keysym name ("a", "space", "BackSpace") or a chord joined with
// "+" ("ctrl+z"). Keys go to whatever window has the focus. For each key one
// line is printed:
//
//   key NAME sent US damage US pixels US
//
// with times in microseconds of the wall clock (CLOCK_REALTIME, the clock the
// page's own stage times use). `damage` is the first damage report after the
// key wider than a caret (4 px); `pixels` the first report after which the
// region's pixels differ from what they were before the key (without
// --region, the same as `damage`). -1 when nothing came within the timeout.
// --pointer moves the pointer there first (without a window manager the
// window under the pointer takes the keys).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int64_t now_us() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct Watch {
  int x = 0, y = 0, w = 0, h = 0;
  bool set() const { return w > 0 && h > 0; }
};

struct ImageDeleter {
  void operator()(XImage* image) const {
    if (image) XDestroyImage(image);
  }
};
using Image = std::unique_ptr<XImage, ImageDeleter>;

Image grab(Display* dpy, Window root, const Watch& r) {
  return Image(XGetImage(dpy, root, r.x, r.y, r.w, r.h, AllPlanes, ZPixmap));
}

bool same(const XImage* a, const XImage* b) {
  if (!a || !b) return false;
  if (a->height != b->height || a->bytes_per_line != b->bytes_per_line) return false;
  return std::memcmp(a->data, b->data, static_cast<size_t>(a->bytes_per_line) * a->height) == 0;
}

bool intersects(const XRectangle& a, const Watch& r) {
  return a.x < r.x + r.w && a.x + a.width > r.x && a.y < r.y + r.h && a.y + a.height > r.y;
}

// The keycodes of a chord, modifiers first.
std::vector<KeyCode> chord(Display* dpy, const std::string& spec) {
  std::vector<KeyCode> codes;
  size_t from = 0;
  while (from <= spec.size()) {
    size_t plus = spec.find('+', from + 1);
    std::string part =
        spec.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
    if (part == "ctrl") part = "Control_L";
    if (part == "shift") part = "Shift_L";
    if (part == "alt") part = "Alt_L";
    KeySym sym = XStringToKeysym(part.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    if (!code) {
      std::fprintf(stderr, "key_to_pixels: no key for \"%s\"\n", part.c_str());
      std::exit(2);
    }
    codes.push_back(code);
    if (plus == std::string::npos) break;
    from = plus + 1;
  }
  return codes;
}

}  // namespace

int main(int argc, char** argv) {
  Watch region;
  int pointer_x = -1, pointer_y = -1;
  int interval_ms = 150;
  int timeout_ms = 3000;
  std::vector<std::string> keys;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--region" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d,%d,%d,%d", &region.x, &region.y, &region.w, &region.h) != 4) {
        std::fprintf(stderr, "key_to_pixels: --region takes X,Y,W,H\n");
        return 2;
      }
    } else if (a == "--pointer" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d,%d", &pointer_x, &pointer_y) != 2) {
        std::fprintf(stderr, "key_to_pixels: --pointer takes X,Y\n");
        return 2;
      }
    } else if (a == "--interval" && i + 1 < argc) {
      interval_ms = std::atoi(argv[++i]);
    } else if (a == "--timeout" && i + 1 < argc) {
      timeout_ms = std::atoi(argv[++i]);
    } else {
      keys.push_back(a);
    }
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "key_to_pixels: cannot open the display\n");
    return 1;
  }
  int event_base = 0, error_base = 0;
  int test_event = 0, test_error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(dpy, &test_event, &test_error, &major, &minor) ||
      !XDamageQueryExtension(dpy, &event_base, &error_base)) {
    std::fprintf(stderr, "key_to_pixels: the X server lacks DAMAGE or XTEST\n");
    return 1;
  }
  Window root = DefaultRootWindow(dpy);
  if (pointer_x >= 0) {
    XTestFakeMotionEvent(dpy, -1, pointer_x, pointer_y, CurrentTime);
    XSync(dpy, False);
  }
  Damage damage = XDamageCreate(dpy, root, XDamageReportRawRectangles);
  XSync(dpy, False);
  const int fd = ConnectionNumber(dpy);

  // Drains what is queued without waiting; answers whether a wide enough
  // rectangle (in the region, when one is set) came.
  auto drain = [&](bool* in_region) {
    bool wide = false;
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type != event_base + XDamageNotify) continue;
      const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&ev);
      if (d->area.width >= 4) {
        wide = true;
        if (in_region && (!region.set() || intersects(d->area, region))) *in_region = true;
      }
    }
    XDamageSubtract(dpy, damage, None, None);
    return wide;
  };

  for (const std::string& key : keys) {
    std::vector<KeyCode> codes = chord(dpy, key);
    bool ignored = false;
    drain(&ignored);
    Image before = region.set() ? grab(dpy, root, region) : nullptr;
    const int64_t sent = now_us();
    for (KeyCode c : codes) XTestFakeKeyEvent(dpy, c, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
      XTestFakeKeyEvent(dpy, *it, False, CurrentTime);
    XFlush(dpy);
    int64_t first_damage = -1;
    int64_t pixels = -1;
    const int64_t give_up = sent + static_cast<int64_t>(timeout_ms) * 1000;
    while (pixels < 0) {
      const int64_t left = give_up - now_us();
      if (left <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (!XPending(dpy) && poll(&p, 1, static_cast<int>(left / 1000) + 1) <= 0) continue;
      bool in_region = false;
      if (!drain(&in_region)) continue;
      const int64_t t = now_us();
      if (first_damage < 0) first_damage = t;
      if (!region.set()) {
        pixels = t;
      } else if (in_region) {
        Image after = grab(dpy, root, region);
        if (!same(before.get(), after.get())) pixels = t;
      }
    }
    std::printf("key %s sent %lld damage %lld pixels %lld\n", key.c_str(),
                static_cast<long long>(sent), static_cast<long long>(first_damage),
                static_cast<long long>(pixels));
    std::fflush(stdout);
    const int64_t next = sent + static_cast<int64_t>(interval_ms) * 1000;
    while (now_us() < next) {
      const int64_t left = next - now_us();
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, static_cast<int>(left / 1000) + 1);
      bool skip = false;
      drain(&skip);
    }
  }
  XDamageDestroy(dpy, damage);
  XCloseDisplay(dpy);
  return 0;
}
