#include "pdf/process.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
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

// The kernel's filter for the browser and everything it starts: socket()
// makes only local sockets (AF_UNIX, the browser's own channels); any other
// family (the internet's, netlink, raw packets) fails with EACCES, so the
// browser cannot open a network socket of any kind, not even the route
// probe it makes on its own. A filter is inherited by every child and
// cannot be lifted.
#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
#error "the browser's socket filter knows no audit arch for this processor"
#endif

// Installs the filter in the calling process; only system calls, so it is
// safe between fork and exec. False when the kernel refuses it.
bool local_sockets_only() {
  static sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),  // another ABI: never expected
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
  };
  static sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                               filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return ::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

[[noreturn]] void not_started(int report, int err) {
  (void)!::write(report, &err, sizeof err);
  ::_exit(127);
}

// The child's side of the start, between fork and exec: only calls that are
// safe there. Any failure is written to `report` as an errno and ends the
// child; a successful exec closes `report` (close-on-exec) without a word.
[[noreturn]] void become_browser(const char* exe, char* const* argv, char* const* envp,
                                 const char* folder, int errors_fd, int report,
                                 const int* channel = nullptr) {
  ::setpgid(0, 0);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &plain, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0) not_started(report, errno);
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(errors_fd, 2) < 0)
    not_started(report, errno);
  if (channel) {
    // The report's end moves above 4 too, where the pipe's places cannot
    // close it.
    if (report == 3 || report == 4) report = ::fcntl(report, F_DUPFD_CLOEXEC, 10);
    // The debugging pipe: the browser reads its commands from 3 and answers
    // on 4. Both ends are first moved above 4, so neither is overwritten by
    // the other's place.
    const int commands = ::fcntl(channel[0], F_DUPFD_CLOEXEC, 10);
    const int answers = ::fcntl(channel[1], F_DUPFD_CLOEXEC, 10);
    if (commands < 0 || answers < 0 || ::dup2(commands, 3) < 0 || ::dup2(answers, 4) < 0)
      not_started(report, errno);
  }
  if (::chdir(folder) != 0) not_started(report, errno);
  if (!local_sockets_only()) not_started(report, errno);
  ::execve(exe, argv, envp);
  not_started(report, errno);
}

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

// Starts `program` in a group of its own, its error output on `errors_fd`
// and, given `channel`, its debugging pipe on 3 and 4; the group is listed
// before this returns. -1 when it could not be started.
pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const std::filesystem::path& folder, int errors_fd, const int* channel) {
  // The working folder changes before exec, so a relative program would be
  // looked up from there.
  std::string exe = std::filesystem::absolute(program).string();
  std::vector<std::string> words;
  words.push_back(exe);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Told by the child when it could not become the browser.
  int report_fds[2];
  if (::pipe2(report_fds, O_CLOEXEC) != 0) return -1;
  const std::string where = folder.string();

  pid_t pid = -1;
  orvel_base::ChildEnvironment env;
  {
    std::lock_guard lock(groups().mutex);
    if (!groups().ending) {
      pid = ::fork();
      if (pid == 0)
        become_browser(exe.c_str(), argv.data(), env.get(), where.c_str(), errors_fd, report_fds[1],
                       channel);
      if (pid > 0) {
        // The group exists before it is listed, so a sweep never misses it.
        ::setpgid(pid, pid);
        groups().live.insert(pid);
      }
    }
  }
  ::close(report_fds[1]);
  if (pid > 0) {
    int err = 0;
    ssize_t n;
    while ((n = ::read(report_fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    if (n > 0) {
      // It never ran: reaped here, and not counted as started.
      {
        std::lock_guard lock(groups().mutex);
        groups().live.erase(pid);
      }
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      pid = -1;
    }
  }
  ::close(report_fds[0]);
  return pid;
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
  pid_t pid = spawn(program, args, folder, pipe_fds[1], nullptr);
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

std::optional<PipedBrowser> start_piped_browser(const std::string& program,
                                                const std::vector<std::string>& args,
                                                const std::filesystem::path& folder) {
  // Nobody reads what it says on its error output meanwhile: a pipe that
  // fills would stop it.
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet < 0) return std::nullopt;
  int commands[2];
  int answers[2];
  if (::pipe2(commands, O_CLOEXEC) != 0) {
    ::close(quiet);
    return std::nullopt;
  }
  if (::pipe2(answers, O_CLOEXEC) != 0) {
    for (int fd : {quiet, commands[0], commands[1]}) ::close(fd);
    return std::nullopt;
  }
  const int channel[2] = {commands[0], answers[1]};
  pid_t pid = spawn(program, args, folder, quiet, channel);
  for (int fd : {commands[0], answers[1], quiet}) ::close(fd);
  if (pid < 0) {
    for (int fd : {commands[1], answers[0]}) ::close(fd);
    return std::nullopt;
  }
  return PipedBrowser{pid, commands[1], answers[0]};
}

void end_piped_browser(PipedBrowser& browser) {
  if (browser.pid > 0) {
    {
      std::lock_guard lock(groups().mutex);
      ::kill(-browser.pid, SIGKILL);
      groups().live.erase(browser.pid);
    }
    while (::waitpid(browser.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    browser.pid = -1;
  }
  for (int* fd : {&browser.to, &browser.from}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void end_all_browsers() {
  std::lock_guard lock(groups().mutex);
  groups().ending = true;
  for (pid_t group : groups().live) ::kill(-group, SIGKILL);
}

}  // namespace ruvivudod::pdf
