// Identity keys of works: DOI, arXiv identifier, ISBN, and title with year
// and first author, normalised so that two records of one publication made
// apart come out with equal keys. Pure functions: no state, no failure other
// than giving no key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_cite/csl.h"
#include "orvel_cite/document.h"

namespace orvel_cite::identity {

// The keys of a work in the order doi, arxiv, isbn, title-year-author,
// title-author, at most one of each, every one with keying 2.
std::vector<Key> keys_for(const Object& work);

// Lower-cased DOI without resolver prefixes or trailing ";,.": "10.x/...".
std::optional<std::string> normalise_doi(std::string_view text);
// Lower-cased arXiv identifier without the "arXiv:" or abstract-page prefix
// and without a version suffix.
std::optional<std::string> normalise_arxiv(std::string_view text);
// True when a normalised arXiv identifier has the arXiv grammar: YYMM.NNNN or
// YYMM.NNNNN, or archive(.class)/YYMMNNN.
bool arxiv_grammar(std::string_view normalised);
// The 13-digit ISBN of an ISBN-10 or ISBN-13 text.
std::optional<std::string> normalise_isbn(std::string_view text);
// Words of the text lower-cased and without accents, joined by single spaces.
std::string normalise_text(std::string_view text);
// "{title}|{year}|{author}" and "{title}|{author}", folded.
std::optional<std::string> title_year_author(const Object& work);
std::optional<std::string> title_author(const Object& work);
// True for the DOI of a preprint server's record.
bool preprint_doi(std::string_view text);

}  // namespace orvel_cite::identity
