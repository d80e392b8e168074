#include "produce/new_file.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include "core/file_write.h"
#include "core/path_text.h"
#include "produce/names.h"

namespace qm::produce {

namespace fs = std::filesystem;

namespace {

// A hidden name inside `folder` that no other write of this process uses.
fs::path passing_name(const fs::path& folder) {
  static std::atomic<unsigned> made{0};
  return folder / (".quillmark-" + std::to_string(::getpid()) + "-" + std::to_string(made.fetch_add(1)) + ".part");
}

}  // namespace

NewFile write_new_file(const fs::path& folder, std::string_view base, std::string_view extension,
                       std::string_view bytes) {
  return write_new_file(folder, base, extension, [bytes](const ByteSink& sink) { return sink(bytes); });
}

NewFile write_new_file(const fs::path& folder, std::string_view base, std::string_view extension,
                       const std::function<Result<void>(const ByteSink&)>& fill) {
  NewFile out{unique_output_path(folder, base, extension), {}};
  // The system would read the path cut at the NUL byte and write another file.
  if (holds_nul(out.path.native())) {
    out.written = fail(os_error_text(EINVAL));
    return out;
  }
  Result<WrittenFile> file = WrittenFile::write_from([&] { return passing_name(folder); }, fill);
  if (!file.ok()) {
    out.written = std::move(file).take_error();
    return out;
  }
  // The first free name now; the one looked up above may have been taken in between.
  for (std::int64_t counter = 1;; ++counter) {
    const fs::path name = numbered_output_path(folder, base, extension, counter);
    const int error = file->take_new_name(name);
    if (error == EEXIST) continue;
    if (error != 0) {
      // A failed flush of the folder comes after the file took its name.
      if (file->temp_path().empty()) out.path = name;
      out.written = fail(os_error_text(error));
      return out;
    }
    out.path = name;
    return out;
  }
}

}  // namespace qm::produce
