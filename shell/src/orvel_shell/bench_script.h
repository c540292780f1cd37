// The page's side of the start-up stages, for the bench switch only.
#pragma once

namespace orvel_shell {

// A script run at document start in the top frame; it posts the page's
// stages to the script message handler "orvelStages".
const char* bench_stages_script();

}  // namespace orvel_shell
