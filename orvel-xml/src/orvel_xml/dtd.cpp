#include "orvel_xml/dtd.h"

#include <string>

#include "orvel_base/text.h"

namespace orvel_xml {

bool declares_dtd(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes)
    if (c != '\0') text.push_back(orvel_base::ascii_lower(c));
  if (text.find("<!entity") != std::string::npos) return true;
  for (std::size_t at = text.find("<!doctype"); at != std::string::npos;
       at = text.find("<!doctype", at + 1)) {
    // The subset opens before the declaration closes; quoted names may hold
    // neither, so a "[" anywhere before the ">" counts.
    const std::size_t close = text.find('>', at);
    const std::size_t open = text.find('[', at);
    if (open != std::string::npos && (close == std::string::npos || open < close)) return true;
  }
  return false;
}

}  // namespace orvel_xml
