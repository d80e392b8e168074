#pragma once
// The headless command runner: one JSON request per input line, one answer line per reply,
// through the real start-up hook, dispatcher and Store.

#include <filesystem>
#include <iosfwd>
#include <optional>

namespace qm {

struct InvokeOptions {
  bool serial = false;                                 // wait for each answer before the next request
  std::optional<std::filesystem::path> save_bytes_dir;  // also write raw answers to DIR/n.bin
};

// Runs start-up, then every request of `in`. Returns the process exit status: 0 when input
// ended and every request was answered, 1 when start-up failed (its text is printed).
int run_invoke(std::istream& in, std::ostream& out, const InvokeOptions& options);

}  // namespace qm
