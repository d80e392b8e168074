/*
 * Classifies the install as "store" or "direct" from the executable's path. Only Linux reads a
 * path, through the /proc/self/exe link, so on every other platform the answer is "direct". The
 * result is computed once and cached.
 */
#include "telemetry/install_channel.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/text.h"

namespace qm {

namespace {

std::optional<std::string> executable_path() {
#if defined(__linux__)
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe.native();
#else
  return std::nullopt;
#endif
}

}  // namespace

std::string_view channel_for_executable_path(std::string_view path) {
  std::string text = lossy_utf8(path);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Only ASCII letters were lowered, so "C:\Program Files\WindowsApps\x\app.exe" matches. The
  // returned views point at literals, not at text.
  return text.find("\\windowsapps\\") != std::string::npos ? "store" : "direct";
}

std::string_view install_channel() {
  static const std::string_view channel = [] {
    std::optional<std::string> exe = executable_path();
    return exe ? channel_for_executable_path(*exe) : std::string_view("direct");
  }();
  return channel;
}

}  // namespace qm
