#pragma once
// Writing a produced file or log under the first free name of the naming rules.

#include <filesystem>
#include <functional>
#include <string_view>

#include "core/file_write.h"
#include "core/result.h"

namespace qm::produce {

// Where write_new_file put a file, or on failure the name it was to have, and how it went.
struct NewFile {
  std::filesystem::path path;
  Result<void> written;
};

// Writes `bytes` as a new file inside `folder` under the first free name of the naming rules
// (`base`, then `base (2)`, `base (3)`, ..., each followed by "." + `extension` when that is
// not empty; permission bits 0666 before the file-creation mask). The bytes go to a temporary
// file in the same folder and take the name only once they are all written and flushed to
// the disk; an entry that took the name meanwhile is never replaced, the next free name is
// used instead. Once it has its name the folder is flushed, so that the name outlasts a power
// cut. A failure gives the I/O error's text alone and removes the temporary file, so no file
// carries the name; only a failed flush of the folder leaves the file under the name, `path`.
NewFile write_new_file(const std::filesystem::path& folder, std::string_view base, std::string_view extension,
                       std::string_view bytes);

// The same for bytes made while they are written: `fill` hands them to the sink in order (see
// WrittenFile::write_from); a failure of `fill` is given as its text, like an I/O error's.
NewFile write_new_file(const std::filesystem::path& folder, std::string_view base, std::string_view extension,
                       const std::function<Result<void>(const ByteSink&)>& fill);

}  // namespace qm::produce
