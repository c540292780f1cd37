// The report of the parts of a Word package that no reader of the import
// looked at and the keeper did not keep: they will be missing from the file
// when the document is saved. Package bookkeeping parts that the Word writer
// makes afresh, relationship parts, macro and ActiveX parts (named by the
// keeper's note) and pictures no longer referenced are not named.
//
// These functions read USED and COVERED_FALLBACK and book nothing: the
// parts they read themselves go through metered_read under the import
// limits (XML parts but .rels through usual_prefixes), neither marked read
// nor recorded when refused.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "docx_package/package.h"

namespace orvel_docx::docx_import {

// The note "{n} parts of the file were not read, so they are not in the
// saved file: a, b" (the first 12 names in byte order, then ", and {k}
// more"; "1 part ... was ... it is" for one), or nothing when every part
// counts as read. Run after the keeper.
std::optional<std::string> unread_parts(const Package& package,
                                        const std::vector<std::string>& names);

// The pictures under word/media/ (the first 4,000 unread ones in byte order)
// whose every reference lies in a part the import read and that no longer
// names them: a relationship id that is not among the quoted values of its
// source part (word/document.xml without its covered fallback spans), or a
// picture bullet no list uses. A reference from a part nobody read, a part
// that cannot be read, or a source beyond the first 64 keeps its picture in
// use; a relationships part that cannot be read makes no picture unused.
std::set<std::string> unused_media(const Package& package, const std::vector<std::string>& names);

// The relationship ids of the picture bullets of word/numbering.xml that some
// list definition in use shows: used by a num id that the styles, the
// document, the notes, the comments or a header or footer name (the first
// 64 such parts), or linked to a numbering style when some definition links
// to one. When one of those parts cannot be read, every bullet's id counts.
std::set<std::string> shown_picture_bullets(const Package& package,
                                            const std::vector<std::string>& names);

}  // namespace orvel_docx::docx_import
