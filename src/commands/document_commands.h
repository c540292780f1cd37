// The commands that go through the package component: opening and saving the
// native package, and the HTML export with its generator stamp.
#pragma once

#include "commands/command_table.h"

namespace ruvivudod {

void open_document_command(Call& call);
void save_document_command(Call& call);
void export_html_command(Call& call);

}  // namespace ruvivudod
