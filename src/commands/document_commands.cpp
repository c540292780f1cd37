#include "commands/document_commands.h"

namespace ruvivudod {

// Until the package reader and writer are merged these say so.
void open_document_command(Call& call) {
  call.reply.error("Opening Ruze documents is not available yet in this build.");
}

void save_document_command(Call& call) {
  call.reply.error("Saving Ruze documents is not available yet in this build.");
}

void export_html_command(Call& call) {
  call.reply.error("Exporting to HTML is not available yet in this build.");
}

}  // namespace ruvivudod
