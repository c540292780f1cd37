// The field classifier's view of reference managers' instructions; the
// tests themselves live in fields.h.
#pragma once

#include "docx_cite/fields.h"
