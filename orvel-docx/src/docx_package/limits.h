// The fixed size limits of a Word import: every package and every part the
// Word reader looks at is held to them, so no single part and no badly
// compressed part can exhaust memory.
#pragma once

#include "orvel_base/bounded.h"

namespace orvel_docx::docx_import {

// The import limits: parts unpack to at most 128 MiB, media, embeddings and
// fonts to at most 512 MiB, the package to at most 2 GiB in at most 20,000
// entries; an entry that unpacks to more than 1 MiB may be at most 200 times
// its packed size. No part name has a limit of its own.
const orvel_base::Limits& import_limits();

// The limits add-in parts are read under before they may be kept: 24 MiB a
// part, otherwise as the import limits.
const orvel_base::Limits& addin_limits();

}  // namespace orvel_docx::docx_import
