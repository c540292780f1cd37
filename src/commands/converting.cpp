/*
 * Defines the process-wide conversion flag, which is false until something sets it.
 */
#include "commands/converting.h"

namespace ruvivudod::convert {

std::atomic<bool> CONVERTING{false};

}  // namespace ruvivudod::convert
