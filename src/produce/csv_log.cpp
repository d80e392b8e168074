/*
 * Builds and writes the CSV logs. csv_row joins fields with commas and quotes a field only when it
 * holds a comma, quotation mark or line feed; write_csv_file stores the text under a free name in
 * the folder and gives back that path; cannot_write_message words a failed write.
 */
#include "produce/csv_log.h"

#include "core/path_text.h"
#include "produce/new_file.h"

namespace qm::produce {

std::string csv_row(const std::vector<std::string_view>& fields) {
  std::string line;
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) line += ',';
    first = false;
    if (field.find_first_of(",\"\n") == std::string_view::npos) {
      line += field;
      continue;
    }
    line += '"';
    for (char c : field) {
      // Each quotation mark inside a quoted field is doubled, so the field a"b is written as
      // "a""b".
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  line += '\n';
  return line;
}

Result<std::string> write_csv_file(const std::filesystem::path& folder, std::string_view base,
                                   std::string_view content) {
  NewFile file = write_new_file(folder, base, "csv", content);
  if (!file.written.ok()) return std::move(file.written).take_error();
  return path_text(file.path);
}

std::string cannot_write_message(const std::filesystem::path& path, std::string_view io_error_text) {
  return "Cannot write " + path_text(path) + ": " + std::string(io_error_text);
}

}  // namespace qm::produce
