// The process-wide conversion flag: set once at start when a headless
// conversion job is accepted. While it is set, opening and saving a package
// and remembering a document leave the recent lists alone.
#pragma once

#include <atomic>

namespace ruvivudod::convert {

extern std::atomic<bool> CONVERTING;

}  // namespace ruvivudod::convert
