// Citations as layout and saving reach them. This build renders no citation
// and keeps the citations part as the file had it, so both do nothing.

// Renders the document's citations again after a layout (`now` skips the
// pause; `pagesOnly` when only page numbers may have moved).
function scheduleCitations() {}

// Brings the carried citations part up to date before a save.
function refreshCitationsPart() {
  return Promise.resolve();
}
