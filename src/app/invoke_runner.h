#pragma once
// The headless command runner: one JSON request per input line, one answer line per reply,
// through the real start-up hook, dispatcher and Store.

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct InvokeOptions {
  bool serial = false;                                  // wait for each answer before the next request
  std::optional<std::filesystem::path> save_bytes_dir;  // also write raw answers to DIR/n.bin
};

// Runs start-up, then every request of `in`. Returns the process exit status: 0 when input
// ended and every request was answered, 1 when start-up failed (its text is printed).
int run_invoke(std::istream& in, std::ostream& out, const InvokeOptions& options);

// The runner's output lines, without their line break. Scripts read them as they stand, so
// their spacing is part of the form: {"id": 1, "ok": ...}.
namespace invoke_line {
std::string ok(long id, std::string_view answer_json);
std::string bytes(long id, std::size_t size, std::string_view digest_hex);
std::string error(long id, std::string_view text);
std::string event(std::string_view name, std::string_view payload_json);
}  // namespace invoke_line

}  // namespace qm
