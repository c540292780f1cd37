// Joining printed runs of pages into one PDF, and trimming and counting the
// pages of a finished one. All through qpdf.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "orvel_base/result.h"
#include "orvel_convert/pages.h"

namespace ruvivudod::pdf {

// Joins the PDFs at `paths` into one at `out`: every run's pages in run order
// under one new page tree; each page carries the MediaBox, CropBox, Resources
// and Rotate it inherited (the nearest ancestor's) and loses StructParents;
// the catalogue is new, with the first run's Lang and every run's named
// places (/Dests; the first run to name a place keeps it), and a link whose
// address is "https://elsewhere.ruvivudod.invalid/#" and a place's name leads
// to that place, or is dropped when no run names it; the trailer keeps the first
// run's Info. Structure trees are left behind, so the result is untagged.
// Unreachable objects are dropped and streams compressed. Failures: "cannot
// read a printed run of pages: {}", "a printed page could not be read: {}",
// "cannot write the joined PDF: {}".
orvel_base::Status join_pdfs(const std::vector<std::filesystem::path>& paths,
                             const std::filesystem::path& out);

// Keeps the pages whose 1-based numbers fall in at least one range and gives
// how many are left. When every page is kept the file is not touched; else
// the pages left out are emptied (no contents, resources or annotations, so
// their text does not stay behind in a structure tree that still names them)
// and removed, and the file is replaced atomically. Failures: "cannot read
// the PDF to cut its pages: {}", "none of the pages asked for is in the
// document, which has {N} page{s}", "cannot write the PDF with its pages cut:
// {}", "cannot put the cut PDF in place: {}".
orvel_base::Result<std::uint32_t> keep_pages(const std::filesystem::path& path,
                                             const std::vector<orvel_convert::PageRange>& ranges);

// The number of pages; failure: "cannot read the PDF to count its pages: {}".
orvel_base::Result<std::uint32_t> count_pages(const std::filesystem::path& path);

}  // namespace ruvivudod::pdf
