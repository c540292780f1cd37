// The layout's neighbours that this build does not have: section tidying and
// the imports below. Each does the least that is sound: section tidying
// changes nothing; an import says what is missing.

// Sections whose break is gone keep their manifest entry in this build.
function pruneSections() {}
