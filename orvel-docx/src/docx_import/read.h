// The Word reader's main pass: one .docx file in, the interchange Document
// out, or one sentence saying why not. The pass runs on the caller's thread
// from start to end; it starts no threads and takes no locks, and it claims
// the thread's import stores (stores.h) while it runs, so a second import on
// the same thread at the same time is refused.
//
// The only texts that end an import are the package's refusal ("{file} was
// not opened: ..."), "no word/document.xml: this is not a Word document" and
// "{file} is not readable: {XML error}" for a main part the XML reader
// cannot read. Everything else the editor cannot show is left out or
// approximated and said in Document.importNotes.
#pragma once

#include <string>

#include "docx_model/records.h"
#include "orvel_base/result.h"

namespace orvel_docx::docx_import {

orvel_base::Result<docx_model::Document> read(const std::string& path);

// The same for a package held in memory, which stands as `name` in texts.
orvel_base::Result<docx_model::Document> read_bytes_package(std::string bytes,
                                                            const std::string& name);

}  // namespace orvel_docx::docx_import
