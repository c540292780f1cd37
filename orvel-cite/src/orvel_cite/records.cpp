#include "orvel_cite/entry.h"
#include "orvel_cite/library.h"

namespace orvel_cite {
orvel_base::Result<Marker> Marker::parse(std::string_view) { return orvel_base::fail("todo"); }
namespace entry {
orvel_base::Result<Entry> Entry::read_line(std::string_view) { return orvel_base::fail("todo"); }
}  // namespace entry
}  // namespace orvel_cite
