#pragma once
// Bytes set aside on disk while a larger whole is assembled, and read back by range when it
// is written: an unnamed temporary file that the system removes when it is closed, whatever
// way the process ends.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/result.h"

namespace qm {

class SpoolFile {
 public:
  // Where appended bytes lie in the file.
  struct Range {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
  };

  // A new spool file in `folder` (so that it takes room on the disk that the result goes to),
  // else in the system's temporary folder. A failure is the I/O error's text.
  static Result<SpoolFile> create(const std::filesystem::path& folder);

  SpoolFile(SpoolFile&& other) noexcept;
  SpoolFile& operator=(SpoolFile&& other) noexcept;
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;
  ~SpoolFile();

  // Writes `bytes` at the end of the file.
  Result<Range> append(std::string_view bytes);

  // Hands the bytes of `range` to `take` in order, a block at a time. Fails when the file
  // holds fewer bytes than the range asks for.
  Result<void> read(Range range, const std::function<void(std::string_view)>& take) const;

 private:
  explicit SpoolFile(int fd) : fd_(fd) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace qm
