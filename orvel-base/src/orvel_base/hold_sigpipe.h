// A write to a pipe or socket whose reader has gone raises SIGPIPE, which
// would end the program. HoldSigpipe holds the signal back on this thread
// while it lives, and takes one left pending before the old mask returns
// (ignoring it for the whole process is unsafe beside other threads).
#pragma once

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace orvel_base {

class HoldSigpipe {
 public:
  HoldSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~HoldSigpipe() {
    if (sigismember(&old_, SIGPIPE)) return;
    const timespec none{0, 0};
    while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  HoldSigpipe(const HoldSigpipe&) = delete;
  HoldSigpipe& operator=(const HoldSigpipe&) = delete;

 private:
  sigset_t pipe_, old_;
};

}  // namespace orvel_base
