// The PDF and headless conversion commands: export_pdf, pdf_available,
// convert_job, convert_finish_pdf, convert_done.
#pragma once

#include "commands/command_table.h"

namespace ruvivudod {

// Resolves the target id on the main loop, prints, joins and stamps on the
// blocking pool (the window keeps painting), and replies from the main loop
// with the target's path text.
void export_pdf_command(Call& call);

// True when a browser for printing is found; never fails.
void pdf_available_command(Call& call);

// Null outside a conversion; else {job, input, output} with both paths
// permitted under new ids.
void convert_job_command(Call& call);

// The page count of the job's output PDF, after keeping only the job's
// `options.pages` when it names some.
void convert_finish_pdf_command(Call& call);

// Writes the outcome and ends the process: status 0 when it is ok, else 1.
// When the outcome cannot be written: one line on standard error, status 1.
void convert_done_command(Call& call);

}  // namespace ruvivudod
