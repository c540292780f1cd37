// The short texts the citation commands show of a work's CSL-JSON: a field as
// text, the year, the authors' family names and the author-date label. They
// never fail: what is missing or of another JSON type gives "".
#pragma once

#include <string>
#include <string_view>

#include "orvel_cite/csl.h"

namespace orvel_cite::read {

// A string member as it is, a number as its JSON text, anything else "".
std::string text(const Object& work, std::string_view field);
// The first date part of "issued", else the field "year".
std::string year(const Object& work);
// "A", "A and B" or "A et al." of the authors' family names.
std::string authors(const Object& work);
// "(Author, Year)", "(Author, no date)", "(Year)" or "(no author, no date)".
std::string inline_label(std::string_view authors, std::string_view year);

}  // namespace orvel_cite::read
