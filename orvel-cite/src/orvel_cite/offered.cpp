// The citation styles offered, apart from the processor that renders them,
// so that readers which only ask whether a style is offered need nothing
// else of the citation library.
#include <algorithm>

#include "orvel_cite/style.h"

namespace orvel_cite::style {

// Each row pairs the id that is_offered compares with a label it ignores. The array size is fixed
// by hand and must change with the rows: one row too many fails to compile, but one too few
// compiles and leaves a final element that no row filled, which the search would still visit. Ids
// must stay distinct, since the search can't tell two equal ones apart.
const std::array<OfferedStyle, 32> kOfferedStyles = {{
    {"apa", "APA 7th edition"},
    {"modern-language-association", "MLA Handbook 9th edition"},
    {"chicago-author-date", "Chicago 17th edition (author-date)"},
    {"chicago-notes", "Chicago 17th edition (notes and bibliography)"},
    {"harvard-cite-them-right", "Cite Them Right 12th edition (Harvard)"},
    {"ieee", "IEEE"},
    {"vancouver", "Vancouver"},
    {"nature", "Nature"},
    {"american-medical-association", "AMA 11th edition"},
    {"american-chemical-society", "ACS Guide 2022"},
    {"american-political-science-association", "APSA Style Manual"},
    {"american-sociological-association", "ASA Style Guide"},
    {"american-anthropological-association", "American Anthropological Association"},
    {"association-for-computing-machinery", "Association for Computing Machinery"},
    {"cse-name-year", "CSE 9th edition (name-year)"},
    {"cse-citation-sequence-brackets-8th-edition", "CSE 8th edition (citation sequence)"},
    {"iso-690-author-date", "ISO 690 (author-date)"},
    {"iso-690-numeric", "ISO 690 (numeric)"},
    {"elsevier-harvard", "Elsevier Harvard"},
    {"elsevier-vancouver", "Elsevier Vancouver"},
    {"bmj", "BMJ"},
    {"cell", "Cell"},
    {"plos", "Public Library of Science"},
    {"royal-society-of-chemistry", "Royal Society of Chemistry"},
    {"springer-basic", "Springer Basic (numeric)"},
    {"springer-basic-author-date", "Springer Basic (author-date)"},
    {"springer-lecture-notes-in-computer-science", "Springer Lecture Notes in Computer Science"},
    {"taylor-and-francis-chicago-author-date", "Taylor & Francis Chicago (author-date)"},
    {"nlm-citation-sequence-superscript", "NLM/Vancouver (superscript)"},
    {"turabian-author-date", "Turabian (author-date)"},
    {"journal-of-hydrology", "Journal of Hydrology (Elsevier Harvard)"},
    {"environmental-modelling-and-software",
     "Environmental Modelling & Software (Elsevier Harvard)"},
}};

bool is_offered(std::string_view id) {
  // The whole id must match, with case: "ieee" is offered, while the label "IEEE" and the partial
  // id "cse-name" are not. The scan stops at the first match, and with 32 rows a linear search
  // needs no index or sorted order, so rows can be rearranged without changing the answer.
  return std::any_of(kOfferedStyles.begin(), kOfferedStyles.end(),
                     [&](const OfferedStyle& s) { return s.id == id; });
}

}  // namespace orvel_cite::style
