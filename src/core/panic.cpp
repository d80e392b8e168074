/*
 * Prints the message to standard error, flushes it, then aborts the process.
 */
#include "core/panic.h"

#include <cstdio>
#include <cstdlib>

namespace qm {

void fatal(const std::string& message) {
  std::fprintf(stderr, "fatal: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace qm
