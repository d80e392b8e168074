#pragma once
// The `produce` document command: runs a production and records it in the history.

#include "app/command.h"

namespace qm {

// Decodes `job`, fills a blank `out_dir` with the output folder in force, runs the production
// on the blocking pool and, on success, puts its Report first in the history, saves the state
// and answers the Report. A failed production changes neither history nor state file.
void produce_command(CommandMessage& msg);

}  // namespace qm
