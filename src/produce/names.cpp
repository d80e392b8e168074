#include "produce/names.h"

#include <sys/stat.h>

#include <vector>

#include "core/path_text.h"
#include "core/text.h"

namespace qm::produce {

namespace {

std::string format_time(const std::tm& time, const char* pattern) {
  char buffer[64];
  std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &time);
  return std::string(buffer, n);
}

bool entry_exists(const std::filesystem::path& path) {
  // The system would ask about the path cut at a NUL byte, which may well exist whatever the
  // counter says; such a path cannot be asked about, so it counts as free.
  if (holds_nul(path.native())) return false;
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string production_folder_name(const std::tm& local_start) {
  return "Production " + format_time(local_start, "%Y-%m-%d %H%M");
}

std::string created_text(const std::tm& local_start) { return format_time(local_start, "%Y-%m-%d %H:%M"); }

std::filesystem::path numbered_output_path(const std::filesystem::path& folder, std::string_view base,
                                           std::string_view extension, std::int64_t counter) {
  std::string name(base);
  if (counter > 1) name += " (" + std::to_string(counter) + ")";
  if (!extension.empty()) {
    name += '.';
    name += extension;
  }
  return folder / name;
}

std::filesystem::path unique_output_path(const std::filesystem::path& folder, std::string_view base,
                                         std::string_view extension) {
  std::int64_t counter = 1;
  std::filesystem::path candidate = numbered_output_path(folder, base, extension, counter);
  // Any failed status query counts as free: the creation that follows reports the real error.
  while (entry_exists(candidate)) candidate = numbered_output_path(folder, base, extension, ++counter);
  return candidate;
}

std::string file_stem(std::string_view file_name) {
  if (file_name == "..") return std::string(file_name);
  std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(file_name);
  return std::string(file_name.substr(0, dot));
}

std::string output_file_name(bool by_bates, std::string_view first, std::string_view last, std::uint32_t source_pages,
                             std::string_view source_file_name) {
  std::string name;
  if (by_bates) {
    name = std::string(first);
    if (source_pages > 1) {
      name += '-';
      name += last;
    }
  } else {
    name = file_stem(source_file_name) + " (produced)";
  }
  // Characters that no common file system takes in a name, and NUL, which would cut the name
  // short where the system reads it; they are ASCII, so a byte-wise replacement never touches
  // part of a multi-byte character.
  for (char& c : name) {
    switch (c) {
      case '\\':
      case '/':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
      case '\0':
        c = '_';
        break;
      default:
        break;
    }
  }
  return name;
}

}  // namespace qm::produce
