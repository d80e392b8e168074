#pragma once
// Writing a file so that under its name it is either whole or not there: every byte written
// or a failure, flushed to the disk, and only then named. And an operating-system error as
// the user reads it.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace qm {

// The system's message for an error number followed by " (os error N)".
std::string os_error_text(int errno_value);

// The text of a write that made no progress although bytes were left.
inline constexpr std::string_view kWriteZeroText = "failed to write whole buffer";

// Writes every byte of `bytes` to `fd`, again after an interrupted write. A write that takes
// no byte is a failure (kWriteZeroText), never tried again: the next one would take none
// either. Any other failure is the os_error_text of its errno.
Result<void> write_all(int fd, std::string_view bytes);

// Gives `from` the name `to` unless an entry holds that name already, falling back to a link
// or, last, a look and a rename where the file system has no exclusive rename. 0, or the
// errno: EEXIST when the name is taken.
int rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates the folder and every missing folder above it (0777 before the file-creation mask);
// an existing folder is no error. The folder holding each one made is flushed to the disk
// after it, so that the new entries outlast a power cut. 0, or the errno of the failure (of
// a flush too: the folder is then there but may not outlast a power cut).
int create_folder_all(const std::filesystem::path& path);

// Creates `path` itself as a new folder (missing folders above it too), flushed into its
// parent as create_folder_all does. EEXIST when it is already there, so that two callers
// never share one folder.
int create_new_folder(const std::filesystem::path& path);

// Takes the bytes of a file being written, in order; a failure is the write's error text.
using ByteSink = std::function<Result<void>(std::string_view bytes)>;

// A file whose bytes are all written and flushed to the disk under a passing name in the
// folder of the name it is to take. Removed when it ends without having taken a name.
class WrittenFile {
 public:
  // Makes a new file (never an existing one; permission bits 0666 before the file-creation
  // mask) at the first path of `temp_name()` not taken (a few tries), writes `bytes` to it,
  // flushes them to the disk and closes it. A failure is the I/O error's text alone and
  // leaves no file behind.
  static Result<WrittenFile> write(const std::function<std::filesystem::path()>& temp_name, std::string_view bytes);

  // The same for bytes made while they are written: `fill` hands them to the sink in order,
  // and they reach the file in large blocks. A failure of the sink ends the write with its
  // text; `fill` passes it on, or fails with a text of its own. Either way no file is left.
  static Result<WrittenFile> write_from(const std::function<std::filesystem::path()>& temp_name,
                                        const std::function<Result<void>(const ByteSink&)>& fill);

  WrittenFile(WrittenFile&& other) noexcept;
  WrittenFile& operator=(WrittenFile&& other) noexcept;
  WrittenFile(const WrittenFile&) = delete;
  WrittenFile& operator=(const WrittenFile&) = delete;
  ~WrittenFile();

  // The passing name; empty once the file has taken its own.
  const std::filesystem::path& temp_path() const { return temp_; }

  // Renames the file over `target`, then flushes the folder so that the rename itself
  // outlasts a power cut. 0, or the errno of the failed rename or of the failed flush (the
  // file then has its name, which may not outlast a power cut; temp_path() is empty).
  int replace(const std::filesystem::path& target);

  // Gives the file the name `target` unless an entry holds it, then flushes the folder as
  // replace does. 0, or the errno (EEXIST when taken, the file then still waiting under its
  // passing name; a failed flush as for replace).
  int take_new_name(const std::filesystem::path& target);

 private:
  explicit WrittenFile(std::filesystem::path temp) : temp_(std::move(temp)) {}
  void remove();
  std::filesystem::path temp_;
};

}  // namespace qm
