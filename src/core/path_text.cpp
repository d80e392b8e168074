/*
 * Turns paths into display text with invalid UTF-8 replaced, and picks out the last real component
 * of a slash-separated path.
 */
#include "core/path_text.h"

#include "core/text.h"

namespace qm {

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

std::string file_name_text(std::string_view path) {
  std::string_view last;
  bool any = false;
  std::size_t pos = 0;
  // The "<=" also examines the part after the last slash, so "a/b/./" yields "b".
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    if (!part.empty() && part != ".") {
      last = part;
      any = true;
    }
    pos = end + 1;
  }
  // "a/.." gives empty.
  if (!any || last == "..") return {};
  return lossy_utf8(last);
}

}  // namespace qm
