// Starts a program and watches it from the X server's side: when its first
// window maps, which flat colours that window showed before it first drew
// something of its own, when it first drew, and when its pixels settled.
// Optionally types text with XTest the moment the window maps. While it runs
// it samples the memory of the program's whole process tree (resident,
// proportional and unique sizes, and each process's peak); at the end it ends the tree
// and prints one JSON line. Used by bench/startup.js, for our program and
// for LibreOffice alike.
//
//   x_probe [--settle MS] [--timeout S] [--type TEXT] [--after-settle MS]
//           [--until TEXT] -- PROGRAM ARGS...
//
// With --until, the pixels count as settled only once a line of the
// program's standard error (which the probe passes on) holds TEXT: a
// document that is still being laid out behind a moving indicator is not
// settled.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point t0;
// Changes smaller than this are a blinking caret, not drawing.
constexpr long kCaretPixels = 400;

double ms_since_start() {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct ProcMemory {
  std::string name;
  long rss_kib = 0, pss_kib = 0, uss_kib = 0, hwm_kib = 0;
  double cpu_ms = 0;  // user and system time so far
};

// A whole file, or what could be read of it: a process that ends while its
// /proc entry is read leaves an empty or short text, never an exception.
std::string slurp(const std::string& path) {
  std::string out;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return out;
}

struct ProcLink {
  int ppid = 0, session = 0;
};

std::map<int, ProcLink> links() {
  std::map<int, ProcLink> out;
  DIR* d = opendir("/proc");
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (*end || pid <= 0) continue;
    std::string stat = slurp("/proc/" + std::string(e->d_name) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    ProcLink link;
    int pgrp = 0;
    rest >> state >> link.ppid >> pgrp >> link.session;
    out[static_cast<int>(pid)] = link;
  }
  closedir(d);
  return out;
}

// The program and everything it started: its descendants, and the processes
// of the session it leads (a launcher that daemonises, as LibreOffice's
// does, leaves its office process to init but in the same session).
std::vector<int> tree_of(int root) {
  std::map<int, ProcLink> all = links();
  std::vector<int> out{root};
  for (auto [pid, link] : all)
    if (pid != root && link.session == root) out.push_back(pid);
  for (size_t i = 0; i < out.size(); ++i)
    for (auto [pid, link] : all)
      if (link.ppid == out[i] && std::find(out.begin(), out.end(), pid) == out.end())
        out.push_back(pid);
  return out;
}

long field_kib(const std::string& text, const char* key) {
  size_t at = text.find(std::string("\n") + key + ":");
  if (at == std::string::npos && text.rfind(std::string(key) + ":", 0) == 0)
    at = 0;
  else if (at != std::string::npos)
    ++at;
  if (at == std::string::npos) return 0;
  return std::strtol(text.c_str() + at + std::strlen(key) + 1, nullptr, 10);
}

ProcMemory memory_of(int pid) {
  ProcMemory m;
  std::string status = slurp("/proc/" + std::to_string(pid) + "/status");
  size_t n = status.find("Name:");
  if (n != std::string::npos) {
    size_t s = status.find_first_not_of(" \t", n + 5), e = status.find('\n', n);
    m.name = status.substr(s, e - s);
  }
  m.hwm_kib = field_kib(status, "VmHWM");
  std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close != std::string::npos) {
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    // utime and stime are fields 14 and 15: the 12th and 13th after the name.
    for (int i = 0; i < 11 && rest >> field; ++i) {
    }
    unsigned long long utime = 0, stime = 0;
    rest >> utime >> stime;
    m.cpu_ms =
        static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  std::string rollup = slurp("/proc/" + std::to_string(pid) + "/smaps_rollup");
  m.rss_kib = field_kib(rollup, "Rss");
  m.pss_kib = field_kib(rollup, "Pss");
  // What the process alone holds: PSS also shares out the pages it has in common
  // with every other process of the engine on the machine, so it moves with them.
  m.uss_kib = field_kib(rollup, "Private_Clean") + field_kib(rollup, "Private_Dirty");
  return m;
}

std::string json_text(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

struct Frame {
  bool ok = false;
  bool flat = true;
  uint32_t colour = 0;
  long changed = 0;  // pixels that differ from the previous frame
};

// One shared-memory image the size of the window, remade when it changes size.
struct Grabber {
  Display* dpy = nullptr;
  XImage* img = nullptr;
  XShmSegmentInfo shm{};
  int width = 0, height = 0;

  ~Grabber() { drop(); }
  void drop() {
    if (!img) return;
    XShmDetach(dpy, &shm);
    XDestroyImage(img);
    shmdt(shm.shmaddr);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    img = nullptr;
  }
  XImage* get(Window w, int wd, int ht) {
    if (!img || wd != width || ht != height) {
      drop();
      width = wd;
      height = ht;
      Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
      int depth = DefaultDepth(dpy, DefaultScreen(dpy));
      img = XShmCreateImage(dpy, visual, depth, ZPixmap, nullptr, &shm, wd, ht);
      if (!img) return nullptr;
      shm.shmid = shmget(IPC_PRIVATE, img->bytes_per_line * img->height, IPC_CREAT | 0600);
      shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
      shm.readOnly = False;
      XShmAttach(dpy, &shm);
    }
    if (!XShmGetImage(dpy, w, img, 0, 0, AllPlanes)) return nullptr;
    return img;
  }
};

// Grabs the window and compares it with the previous frame, which it then
// replaces. A blinking caret changes a few dozen pixels; drawing changes more.
Frame grab(Grabber& g, Window w, int width, int height, std::vector<uint32_t>& previous) {
  Frame f;
  XImage* img = g.get(w, width, height);
  if (!img || img->bits_per_pixel != 32) return f;
  f.ok = true;
  size_t n = static_cast<size_t>(width) * height;
  if (previous.size() != n) previous.assign(n, 0xff000000u);
  uint32_t first = *reinterpret_cast<const uint32_t*>(img->data) & 0xffffff;
  f.colour = first;
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(img->data + y * img->bytes_per_line);
    uint32_t* before = &previous[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) {
      uint32_t p = row[x] & 0xffffff;
      f.flat &= p == first;
      if (before[x] != p) {
        ++f.changed;
        before[x] = p;
      }
    }
  }
  return f;
}

void type_text(Display* dpy, const std::string& text) {
  KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
  for (char c : text) {
    KeySym sym = c == ' ' ? XK_space : c == '.' ? XK_period : static_cast<KeySym>(c);
    KeyCode code = XKeysymToKeycode(dpy, sym);
    if (!code) continue;
    bool upper = c >= 'A' && c <= 'Z';
    if (upper) XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    if (upper) XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
    XFlush(dpy);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
}

void end_tree(int child) {
  std::vector<int> tree = tree_of(child);
  for (int pid : tree) kill(pid, SIGTERM);
  for (int i = 0; i < 40; ++i) {
    if (waitpid(child, nullptr, WNOHANG) == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (int pid : tree)
    if (kill(pid, 0) == 0) kill(pid, SIGKILL);
  waitpid(child, nullptr, WNOHANG);
}

}  // namespace

int main(int argc, char** argv) {
  double settle_ms = 800, timeout_s = 60, after_settle_ms = 0;
  std::string type, until;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) break;
    if (a == "--settle")
      settle_ms = std::atof(argv[++i]);
    else if (a == "--timeout")
      timeout_s = std::atof(argv[++i]);
    else if (a == "--type")
      type = argv[++i];
    else if (a == "--after-settle")
      after_settle_ms = std::atof(argv[++i]);
    else if (a == "--until")
      until = argv[++i];
  }
  if (i >= argc) {
    std::fprintf(stderr,
                 "usage: x_probe [--settle MS] [--timeout S] [--type TEXT] -- PROGRAM ARGS...\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "x_probe: no display\n");
    return 2;
  }
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);

  int err_pipe[2] = {-1, -1};
  if (!until.empty() && pipe(err_pipe) != 0) until.clear();
  t0 = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    setsid();
    // The program's bench switch counts its stages from here.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::string launch =
        std::to_string(static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
    setenv("ORVEL_BENCH_LAUNCH_MS", launch.c_str(), 1);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    if (err_pipe[1] >= 0) {
      dup2(err_pipe[1], 2);
      close(err_pipe[0]);
      close(err_pipe[1]);
    }
    execvp(argv[i], argv + i);
    _exit(127);
  }

  bool reached = until.empty();
  double reached_ms = 0;
  std::string err_line;
  if (err_pipe[1] >= 0) {
    close(err_pipe[1]);
    fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
  }
  // Passes the program's standard error on and watches it for `until`.
  auto read_errors = [&] {
    if (err_pipe[0] < 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = read(err_pipe[0], buf, sizeof buf)) > 0) {
      fwrite(buf, 1, static_cast<size_t>(n), stderr);
      err_line.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = err_line.find('\n')) != std::string::npos) {
        if (!reached && err_line.substr(0, nl).find(until) != std::string::npos) {
          reached = true;
          reached_ms = ms_since_start();
        }
        err_line.erase(0, nl + 1);
      }
    }
  };
  Window win = 0;
  int width = 0, height = 0;
  double map_ms = -1, first_paint_ms = -1, last_change_ms = -1, typed_ms = -1;
  std::vector<std::pair<double, uint32_t>> flats;  // flat colours seen before the first drawing
  std::vector<uint32_t> previous;
  Grabber grabber;
  grabber.dpy = dpy;
  int frames = 0, changes = 0;
  std::map<int, ProcMemory> peak;  // by pid: the largest resident size seen
  double next_sample = 0, settled_ms = -1;
  bool exited = false;
  std::string outcome = "timeout";

  auto sample = [&] {
    for (int pid : tree_of(child)) {
      ProcMemory m = memory_of(pid);
      if (m.name.empty()) continue;
      ProcMemory& p = peak[pid];
      if (m.rss_kib >= p.rss_kib) p = m;
      p.hwm_kib = std::max(p.hwm_kib, m.hwm_kib);
    }
  };

  while (ms_since_start() < timeout_s * 1000) {
    read_errors();
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == MapNotify && !win && !ev.xmap.override_redirect) {
        XWindowAttributes at;
        if (XGetWindowAttributes(dpy, ev.xmap.window, &at) && at.width >= 300 && at.height >= 200) {
          win = ev.xmap.window;
          width = at.width;
          height = at.height;
          map_ms = ms_since_start();
          XSelectInput(dpy, win, StructureNotifyMask);
          if (!type.empty()) {
            XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
            type_text(dpy, type);
            typed_ms = ms_since_start();
          }
        }
      } else if (ev.type == ConfigureNotify && win && ev.xconfigure.window == win) {
        width = ev.xconfigure.width;
        height = ev.xconfigure.height;
      }
    }
    int status = 0;
    if (!exited && waitpid(child, &status, WNOHANG) == child) {
      exited = true;
      if (tree_of(child).size() <= 1) {
        outcome = "exited";
        break;
      }
    }
    double now = ms_since_start();
    if (now >= next_sample) {
      sample();
      next_sample = now + 100;
    }
    if (win) {
      Frame f = grab(grabber, win, width, height, previous);
      ++frames;
      double at = ms_since_start();
      if (f.ok && f.changed > kCaretPixels) {
        ++changes;
        last_change_ms = at;
        if (first_paint_ms < 0) {
          if (f.flat) {
            if (flats.empty() || flats.back().second != f.colour) flats.push_back({at, f.colour});
          } else {
            first_paint_ms = at;
          }
        }
      }
      if (first_paint_ms >= 0 && reached && at - last_change_ms >= settle_ms) {
        settled_ms = std::max(last_change_ms, reached_ms);
        outcome = "settled";
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  if (settled_ms >= 0 && after_settle_ms > 0) {
    double until = ms_since_start() + after_settle_ms;
    while (ms_since_start() < until) {
      sample();
      read_errors();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  read_errors();
  // The memory now (settled), and each process's peak.
  std::vector<std::pair<int, ProcMemory>> now;
  for (int pid : tree_of(child)) {
    ProcMemory m = memory_of(pid);
    if (!m.name.empty()) now.push_back({pid, m});
  }
  end_tree(child);

  std::ostringstream out;
  out << "{\"outcome\":" << json_text(outcome) << ",\"map\":" << map_ms
      << ",\"firstPaint\":" << first_paint_ms << ",\"settled\":" << settled_ms
      << ",\"typed\":" << typed_ms << ",\"frames\":" << frames << ",\"changes\":" << changes
      << ",\"flats\":[";
  for (size_t k = 0; k < flats.size(); ++k) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06x", flats[k].second);
    out << (k ? "," : "") << "{\"at\":" << flats[k].first << ",\"colour\":\"#" << hex << "\"}";
  }
  out << "],\"processes\":[";
  for (size_t k = 0; k < now.size(); ++k) {
    const ProcMemory& m = now[k].second;
    long peak_rss = std::max(m.rss_kib, peak[now[k].first].rss_kib);
    out << (k ? "," : "") << "{\"name\":" << json_text(m.name) << ",\"rss\":" << m.rss_kib
        << ",\"pss\":" << m.pss_kib << ",\"uss\":" << m.uss_kib << ",\"peakRss\":" << peak_rss
        << ",\"cpuMs\":" << m.cpu_ms
        << ",\"hwm\":" << std::max(m.hwm_kib, peak[now[k].first].hwm_kib) << "}";
  }
  out << "]}";
  std::printf("%s\n", out.str().c_str());
  std::fflush(stdout);
  grabber.drop();
  XCloseDisplay(dpy);
  return 0;
}
