/*
 * Finds the home folder, the temporary folder and the state file's location from environment
 * variables, falling back on the user database and fixed paths. An environment value that is not
 * valid UTF-8 counts as unset.
 */
#include "core/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/text.h"

namespace qm {

namespace {

bool valid_utf8(const char* s) {
  std::string_view v(s);
  // A text is valid when the lossy conversion changes nothing.
  return lossy_utf8(v) == v;
}

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

}  // namespace

std::optional<std::filesystem::path> home_dir() {
  if (auto home = env_text("HOME"); home && !home->empty()) return std::filesystem::path(*home);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may give -1 when there is no fixed limit, so 16384 bytes are used then.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw;
  struct passwd* result = nullptr;
  // A zero return with a null result means there is no entry for this user.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir &&
      result->pw_dir[0] != '\0') {
    return std::filesystem::path(result->pw_dir);
  }
  return std::nullopt;
}

std::filesystem::path temp_dir() {
  if (auto tmp = env_text("TMPDIR")) return std::filesystem::path(*tmp);
  return "/tmp";
}

std::filesystem::path state_file_path() {
  std::filesystem::path base;
  auto xdg = env_text("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, and the home or temporary fallback is used instead.
  if (xdg && std::filesystem::path(*xdg).is_absolute()) {
    base = *xdg;
  } else if (auto home = home_dir()) {
    base = *home / ".local/share";
  } else {
    base = temp_dir();
  }
  return base / "Quillmark" / "state.json";
}

}  // namespace qm
