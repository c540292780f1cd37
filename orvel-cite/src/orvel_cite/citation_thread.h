// The one citation thread: it owns the JavaScriptCore context citeproc runs
// in for the process's life, and runs the citation commands one at a time in
// the order they were posted, so the event loop never waits on a render.
#pragma once

#include <functional>
#include <string>

#include "orvel_base/result.h"
#include "orvel_cite/csl.h"

namespace orvel_cite::citation_thread {

// Queues `work` to run on the citation thread after everything queued before.
void post(std::function<void()> work);

// Runs `work` on the citation thread and waits for it; runs it at once when
// called on that thread.
void run(const std::function<void()>& work);

// True on the citation thread.
bool here();

// Calls the driver's run function with `args` (a JSON value, never script
// text) and answers its JSON reply, or the processor's error text. Must be
// called on the citation thread.
orvel_base::Result<Json> citeproc_run(const Json& args);

}  // namespace orvel_cite::citation_thread
