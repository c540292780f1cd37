#include "pdf/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <semaphore>
#include <set>
#include <thread>

#include "orvel_base/own_env.h"

namespace ruvivudod::pdf {
namespace {

// The groups of the browsers running now. Held while a browser is spawned,
// so the watchdog's sweep sees every group that exists; a group leaves the
// set before its leader is reaped, so a number in the set always names a
// live group (a zombie leader still holds it).
struct Groups {
  std::mutex mutex;
  std::set<pid_t> live;
  bool ending = false;
};

Groups& groups() {
  static auto* g = new Groups;  // never destroyed: the watchdog may sweep during exit
  return *g;
}

std::counting_semaphore<kBrowsersAtOnce>& places() {
  static auto* s = new std::counting_semaphore<kBrowsersAtOnce>(kBrowsersAtOnce);
  return *s;
}

class Place {
 public:
  Place() { places().acquire(); }
  ~Place() { places().release(); }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
};

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

void keep_tail(std::string& errors, const char* data, std::size_t n) {
  errors.append(data, n);
  if (errors.size() > kErrorCap) errors.erase(0, errors.size() - kErrorCap);
}

// Reads what is there now; false once the pipe is closed or broken.
bool drain(int fd, std::string& errors) {
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      keep_tail(errors, buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

bool has_ended(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return errno == ECHILD;
  return info.si_pid == pid;
}

}  // namespace

BrowserRun run_browser(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& folder, std::chrono::milliseconds limit) {
  BrowserRun run;
  Place place;
  const auto deadline = std::chrono::steady_clock::now() + limit;

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return run;
  int read_end = pipe_fds[0];
  // The working folder changes before exec, so a relative program would be
  // looked up from there.
  std::string exe = std::filesystem::absolute(program).string();
  std::vector<std::string> words;
  words.push_back(exe);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, pipe_fds[1], 2);
  posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setpgroup(&setup.attr, 0);
  posix_spawnattr_setflags(&setup.attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  orvel_base::ChildEnvironment env;
  {
    std::lock_guard lock(groups().mutex);
    if (!groups().ending &&
        ::posix_spawn(&pid, exe.c_str(), &setup.actions, &setup.attr, argv.data(), env.get()) == 0)
      groups().live.insert(pid);
    else
      pid = -1;
  }
  ::close(pipe_fds[1]);
  if (pid < 0) {
    ::close(read_end);
    return run;
  }
  run.started = true;
  ::fcntl(read_end, F_SETFL, O_NONBLOCK);

  bool open = true;
  for (;;) {
    if (has_ended(pid)) break;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      run.timed_out = true;
      break;
    }
    auto wait = std::min<std::chrono::milliseconds>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
            std::chrono::milliseconds(1),
        std::chrono::milliseconds(50));
    if (open) {
      pollfd p{read_end, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(wait.count())) > 0) open = drain(read_end, run.errors);
    } else {
      std::this_thread::sleep_for(wait);
    }
  }
  if (open) drain(read_end, run.errors);
  ::close(read_end);

  {
    std::lock_guard lock(groups().mutex);
    ::kill(-pid, SIGKILL);
    groups().live.erase(pid);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return run;
}

void end_all_browsers() {
  std::lock_guard lock(groups().mutex);
  groups().ending = true;
  for (pid_t group : groups().live) ::kill(-group, SIGKILL);
}

}  // namespace ruvivudod::pdf
