/*
 * Builds an Io error from a path and strerror's text.
 */
#include "orvel_cite/error.h"

#include <cstring>

namespace orvel_cite {

Error Error::os(const std::string& what, int err) { return io(what + ": " + std::strerror(err)); }

}  // namespace orvel_cite
