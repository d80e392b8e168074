/*
 * Keeps a growing run of bytes in an unnamed temporary file. `create` opens it in the given
 * folder, or else in the system temporary folder; `append` writes each chunk at the current end
 * and returns where it landed; `read` streams such a range back block by block. Both calls pass
 * explicit offsets, so the descriptor's file position is never used and `size_` alone records the
 * end. The object owns its descriptor, and a move hands it over and leaves -1 behind, so one
 * object at most closes it.
 */
#include "core/spool_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "core/file_write.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// One `pread` asks for at most this many bytes (65536), which is also the size of the buffer
// `read` allocates per call.
constexpr std::size_t kReadBlock = 1 << 16;

// An unnamed file in `folder`: O_TMPFILE where the file system has it, else a named one
// unlinked at once.
int open_unnamed(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // `mkostemp` fills in the trailing XXXXXX in place, so the name must be a writable buffer;
  // unlinking it right after leaves the file reachable only through the descriptor.
  std::string name = (folder / ".quillmark-spool-XXXXXX").string();
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named < 0) return -1;
  ::unlink(name.c_str());
  return named;
}

}  // namespace

Result<SpoolFile> SpoolFile::create(const fs::path& folder) {
  // A path holding a NUL byte would be cut short by the C call, so such a folder is skipped and
  // the fallback is used.
  int fd = folder.native().find('\0') == std::string::npos ? open_unnamed(folder) : -1;
  if (fd < 0) {
    std::error_code ignored;
    // The `error_code` overload does not throw; on failure it yields an empty path, and /tmp is
    // tried instead.
    const fs::path temp = fs::temp_directory_path(ignored);
    fd = open_unnamed(temp.empty() ? fs::path("/tmp") : temp);
  }
  // `errno` here comes from the last open attempt, the fallback folder.
  if (fd < 0) return fail(os_error_text(errno));
  return SpoolFile(fd);
}

SpoolFile::SpoolFile(SpoolFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

SpoolFile& SpoolFile::operator=(SpoolFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

SpoolFile::~SpoolFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<SpoolFile::Range> SpoolFile::append(std::string_view bytes) {
  // The range is fixed before writing: its offset is the old end and its size the whole request.
  // An empty view returns {size_, 0} without touching the file.
  const Range range{size_, bytes.size()};
  std::uint64_t at = size_;
  while (!bytes.empty()) {
    // `pwrite` may write fewer bytes than asked, so the loop resumes at the advanced offset until
    // the view is used up.
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    // A write of zero bytes would make no progress and loop forever, so it is reported as a
    // failure.
    if (n == 0) return fail(std::string(kWriteZeroText));
    bytes.remove_prefix(static_cast<std::size_t>(n));
    at += static_cast<std::uint64_t>(n);
  }
  // `size_` moves only once every byte is written, so a failed append leaves the recorded end
  // where it was.
  size_ = at;
  return range;
}

Result<void> SpoolFile::read(Range range, const std::function<void(std::string_view)>& take) const {
  std::vector<char> block(kReadBlock);
  while (range.size > 0) {
    // Example: a 100000-byte range is read as 65536 bytes, then 34464.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(range.size, block.size()));
    const ssize_t n = ::pread(fd_, block.data(), want, static_cast<off_t>(range.offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    // End of file reached before the range was filled; the blocks already handed to `take` stay
    // handed.
    if (n == 0) return fail("the spool file ends before the bytes asked for");
    take(std::string_view(block.data(), static_cast<std::size_t>(n)));
    range.offset += static_cast<std::uint64_t>(n);
    range.size -= static_cast<std::uint64_t>(n);
  }
  return {};
}

}  // namespace qm
