/*
 * Reduces the identifying members of a work to strings that can be compared byte for byte.
 * keys_for drives it: it reads the DOI, number, arxiv and ISBN members, passes them through their
 * normalisers, and adds two keys built from the folded title and first author. A normaliser that
 * returns nothing just leaves its key out, and the others still go in. normalise_text folds titles
 * and names alike, so a change there alters both title keys. preprint_doi stands apart: it
 * classifies a DOI and builds no key.
 */
#include "orvel_cite/identity.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "orvel_base/text.h"
#include "orvel_cite/text.h"

namespace orvel_cite::identity {
namespace {

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An empty string does not count as digits. normalise_arxiv relies on that to keep a closing "v"
// with nothing after it, and preprint_doi to turn down an empty number.
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!ascii_digit(c)) return false;
  return true;
}

// Combining marks that folding drops without ending a word.
bool dropped_mark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

// ASCII is settled without asking ICU. Past it, numbers count as well as letters, so "²", which
// canonical decomposition leaves alone, stays part of "m²" instead of ending the word.
bool alphanumeric(char32_t c) {
  if (c < 0x80) return ascii_letter(static_cast<char>(c)) || ascii_digit(static_cast<char>(c));
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The first author's family name, else literal name, folded; empty when the
// work has no usable first author.
std::string first_author(const Object& work) {
  auto it = work.find("author");
  // An empty result here makes both title keys give nothing, so works without an author never
  // match on title alone.
  if (it == work.end() || !it->second.is_array() || it->second.empty()) return {};
  const Json& first = it->second.front();
  if (!first.is_object()) return {};
  const Object& name = first.get_ref<const Object&>();
  const std::string* family = string_member(name, "family");
  if (!family) family = string_member(name, "literal");
  return family ? normalise_text(*family) : std::string();
}

// Counts the spaces plus one, which is right only for the output of normalise_text: single spaces
// and none at the ends.
std::size_t word_count(std::string_view folded) {
  if (folded.empty()) return 0;
  std::size_t n = 1;
  for (char c : folded) n += c == ' ';
  return n;
}

}  // namespace

std::optional<std::string> normalise_doi(std::string_view in) {
  std::string_view s = orvel_base::trim_white_space(in);
  static constexpr std::string_view kPrefixes[] = {"https://doi.org/",
                                                   "http://doi.org/",
                                                   "https://dx.doi.org/",
                                                   "http://dx.doi.org/",
                                                   "doi:",
                                                   "DOI:"};
  for (std::string_view prefix : kPrefixes) {
    if (s.starts_with(prefix)) s = orvel_base::trim_white_space(s.substr(prefix.size()));
  }
  while (!s.empty() && (s.back() == ';' || s.back() == ',' || s.back() == '.')) s.remove_suffix(1);
  std::string doi = text::to_lower(s);
  // "doi:10.1000/ABC.," arrives here as "10.1000/abc" and passes; a bare "10.1000" has no slash
  // after the "10." and gives nothing.
  if (!doi.starts_with("10.") || doi.find('/', 3) == std::string::npos) return std::nullopt;
  return doi;
}

std::optional<std::string> normalise_arxiv(std::string_view in) {
  std::string s = text::to_lower(orvel_base::trim_white_space(in));
  if (s.size() >= 6 && s.starts_with("arxiv:")) s.erase(0, 6);
  s = std::string(orvel_base::trim_white_space(s));
  static constexpr std::string_view kAbstracts = "https://arxiv.org/abs/";
  if (s.size() >= kAbstracts.size() && s.starts_with(kAbstracts)) s.erase(0, kAbstracts.size());
  // Only a last "v" followed by nothing but digits is a version: "2101.00001v2" becomes
  // "2101.00001", while "solv-int/9901001" keeps its "v" because "-int/9901001" is not a number.
  const std::size_t v = s.rfind('v');
  if (v != std::string::npos && v != 0 && all_digits(std::string_view(s).substr(v + 1))) s.erase(v);
  // This tests the characters and asks for one digit, not the shape, so "12" passes. A caller that
  // needs a real identifier must also ask arxiv_grammar.
  bool digit = false;
  for (char c : s) {
    if (ascii_digit(c)) {
      digit = true;
    } else if (!ascii_letter(c) && c != '-' && c != '.' && c != '/') {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  return s;
}

// Expects the output of normalise_arxiv; with a version suffix left on, the digit tests fail. The
// length is tested first so that id[4] exists.
bool arxiv_grammar(std::string_view id) {
  // New style: YYMM.NNNN (2007 to 2014) or YYMM.NNNNN (from 2015).
  if (id.size() >= 9 && id[4] == '.' && all_digits(id.substr(0, 4)) &&
      (id.size() == 9 || id.size() == 10) && all_digits(id.substr(5)))
    return true;
  // Old style: an archive name, an optional subject class, "/", YYMMNNN.
  const std::size_t slash = id.find('/');
  // For "math.gt/0309136" the slash is at 7 and 15 - 7 - 1 leaves the seven digits required.
  if (slash == std::string_view::npos || slash == 0 || id.size() - slash - 1 != 7 ||
      !all_digits(id.substr(slash + 1)))
    return false;
  const std::string_view archive = id.substr(0, slash);
  const std::size_t dot = archive.find('.');
  // Hyphens are allowed after the first letter, as in "hep-th". A dot is not, so an archive with
  // two dots fails on its second part.
  auto name = [](std::string_view part) {
    if (part.empty() || !ascii_letter(part.front())) return false;
    for (char c : part)
      if (!ascii_letter(c) && c != '-') return false;
    return true;
  };
  if (dot == std::string_view::npos) return name(archive);
  return name(archive.substr(0, dot)) && name(archive.substr(dot + 1));
}

std::optional<std::string> normalise_isbn(std::string_view in) {
  std::string s;
  for (char c : in) {
    if (ascii_digit(c)) {
      s += c;
    } else if (ascii_letter(c)) {
      // Letters are kept, in upper case, so that the X closing "080442957X" still counts towards
      // the ten characters. Hyphens and spaces fall away.
      s += static_cast<char>(c >= 'a' ? c - 32 : c);
    }
  }
  if (s.size() == 10) {
    if (!all_digits(std::string_view(s).substr(0, 9))) return std::nullopt;
    // The old check character is dropped and a new one computed, since ISBN-13 weighs digits 1 and
    // 3 in turn. "0306406152" gives "978030640615", whose sum is 27 + 3 * 22 = 93, so the check
    // digit is 7 and the result "9780306406157".
    std::string isbn = "978" + s.substr(0, 9);
    int sum = 0;
    for (std::size_t i = 0; i < 12; ++i) sum += (isbn[i] - '0') * (i % 2 == 0 ? 1 : 3);
    // The outer modulo turns 10 into 0 when the sum is a multiple of ten; without it the character
    // after '9' would be appended.
    isbn += static_cast<char>('0' + (10 - sum % 10) % 10);
    return isbn;
  }
  if (s.size() == 13 && all_digits(s)) return s;
  return std::nullopt;
}

std::string normalise_text(std::string_view in) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  std::string decomposed;
  if (U_SUCCESS(status)) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(in.data(), static_cast<std::int32_t>(in.size())));
    icu::UnicodeString d = nfd->normalize(u, status);
    if (U_SUCCESS(status)) d.toUTF8String(decomposed);
  }
  // When ICU fails, the text is folded undecomposed: precomposed letters then keep their accents,
  // but a key can still be made.
  if (!U_SUCCESS(status)) decomposed.assign(in);

  std::string out;
  bool separator = false;
  std::size_t pos = 0;
  while (pos < decomposed.size()) {
    const char32_t c = text::next(decomposed, pos);
    // Skipped before the separator flag is touched: "é" is by now "e" and U+0301, and "Café" has
    // to stay one word.
    if (dropped_mark(c)) continue;
    if (alphanumeric(c)) {
      // The space is written only once another word begins, so none is doubled or left at either
      // end: "The Café's Menu!" folds to "the cafe s menu".
      if (separator && !out.empty()) out += ' ';
      separator = false;
      text::append_lower(out, c);
    } else {
      separator = true;
    }
  }
  return out;
}

std::optional<std::string> title_year_author(const Object& work) {
  const std::string* title = string_member(work, "title");
  if (!title) return std::nullopt;
  std::string folded = normalise_text(text::without_rich_tags(*title));
  if (folded.empty()) return std::nullopt;

  auto issued = work.find("issued");
  if (issued == work.end() || !issued->second.is_object()) return std::nullopt;
  auto parts = issued->second.find("date-parts");
  if (parts == issued->second.end() || !parts->is_array() || parts->empty()) return std::nullopt;
  const Json& first = parts->front();
  if (!first.is_array() || first.empty()) return std::nullopt;
  const Json& year = first.front();
  std::string year_text;
  // The unsigned test comes first because is_number_integer is true for unsigned values too;
  // negative years reach the second branch. A year held as a string gives no key.
  if (year.is_number_unsigned()) {
    if (year.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    year_text = std::to_string(year.get<std::uint64_t>());
  } else if (year.is_number_integer()) {
    year_text = std::to_string(year.get<std::int64_t>());
  } else {
    return std::nullopt;
  }

  std::string author = first_author(work);
  if (author.empty()) return std::nullopt;
  // normalise_text turns "|" into a word break, so the bar cannot occur inside a part and the
  // three parts stay distinct.
  return folded + "|" + year_text + "|" + author;
}

std::optional<std::string> title_author(const Object& work) {
  const std::string* title = string_member(work, "title");
  if (!title) return std::nullopt;
  std::string folded = normalise_text(text::without_rich_tags(*title));
  // With no year to tell works apart, a title of one or two words, such as "Annual Report", would
  // too easily match another work by an author of the same name.
  if (word_count(folded) < 3) return std::nullopt;
  std::string author = first_author(work);
  if (author.empty()) return std::nullopt;
  return folded + "|" + author;
}

bool preprint_doi(std::string_view in) {
  const auto doi = normalise_doi(in);
  if (!doi) return false;
  // Entries that run on past the slash, such as "10.2139/ssrn", accept only part of the DOIs under
  // that registrant.
  static constexpr std::string_view kServers[] = {
      "10.48550/",          "10.1101/",     "10.21203/", "10.31223/",         "10.31219/",
      "10.20944/preprints", "10.2139/ssrn", "10.22541/", "10.5194/egusphere-"};
  for (std::string_view prefix : kServers)
    if (doi->starts_with(prefix)) return true;
  // Copernicus discussion papers: 10.5194/{journal}-{year}-{number}.
  static constexpr std::string_view kCopernicus = "10.5194/";
  if (!doi->starts_with(kCopernicus)) return false;
  const std::string_view rest = std::string_view(*doi).substr(kCopernicus.size());
  // Exactly two hyphens are required. "10.5194/acp-2020-123" has them at 3 and 8, giving the year
  // "2020" and number "123"; "10.5194/acp-20-1-2020" has a third and is no preprint.
  const std::size_t a = rest.find('-');
  if (a == std::string_view::npos) return false;
  const std::size_t b = rest.find('-', a + 1);
  if (b == std::string_view::npos || rest.find('-', b + 1) != std::string_view::npos) return false;
  const std::string_view journal = rest.substr(0, a);
  const std::string_view year = rest.substr(a + 1, b - a - 1);
  const std::string_view number = rest.substr(b + 1);
  if (journal.empty()) return false;
  // Testing a to z is enough because normalise_doi has already lower-cased the text.
  for (char c : journal)
    if (c < 'a' || c > 'z') return false;
  return year.size() == 4 && all_digits(year) &&
         (year.starts_with("19") || year.starts_with("20")) && all_digits(number);
}

std::vector<Key> keys_for(const Object& work) {
  std::vector<Key> keys;
  if (const std::string* doi = string_member(work, "DOI")) {
    if (auto v = normalise_doi(*doi)) keys.push_back({"doi", *v, 2});
  }
  // An eprint number counts only when it is an arXiv identifier: a report
  // number such as "12" would otherwise make a key that another work shares.
  std::optional<std::string> arxiv;
  if (const std::string* number = string_member(work, "number")) {
    arxiv = normalise_arxiv(*number);
    if (arxiv && !arxiv_grammar(*arxiv)) arxiv.reset();
  }
  // Reached also when the number was reset above, so a report number does not hide an identifier
  // in this field. What comes from here is not put through arxiv_grammar.
  if (!arxiv) {
    if (const std::string* field = string_member(work, "arxiv")) arxiv = normalise_arxiv(*field);
  }
  if (arxiv) keys.push_back({"arxiv", *arxiv, 2});

  const std::string* isbn = string_member(work, "ISBN");
  if (!isbn) {
    auto it = work.find("ISBN");
    // In a list of ISBNs only the first element is looked at, which keeps the key to one per work.
    if (it != work.end() && it->second.is_array() && !it->second.empty() &&
        it->second.front().is_string())
      isbn = it->second.front().get_ptr<const std::string*>();
  }
  if (isbn) {
    if (auto v = normalise_isbn(*isbn)) keys.push_back({"isbn", *v, 2});
  }
  if (auto v = title_year_author(work)) keys.push_back({"title-year-author", *v, 2});
  if (auto v = title_author(work)) keys.push_back({"title-author", *v, 2});
  return keys;
}

}  // namespace orvel_cite::identity
