#include "core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/path_text.h"

namespace qm {

namespace fs = std::filesystem;

std::string os_error_text(int errno_value) {
  char buffer[256];
  // The GNU form returns a pointer that may or may not be the buffer.
  const char* message = strerror_r(errno_value, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(errno_value) + ")";
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (n == 0) return fail(std::string(kWriteZeroText));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

int rename_without_replacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
  // The file system cannot rename exclusively: a second link, which is never made over an
  // existing entry, then the passing name dropped.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  error = errno;
  if (error != EPERM && error != ENOTSUP && error != ENOSYS) return error;
  // Neither exclusive renames nor links (some network and FUSE file systems): the name is
  // looked at and then taken, two steps an entry made in between could fall into.
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

namespace {

// Flushes the folder's entries to the disk. 0, or the errno of the failure.
int flush_folder(const fs::path& folder) {
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) {
    // A folder one may write in but not read cannot be opened to ask for the flush.
    return errno == EACCES ? 0 : errno;
  }
  // EINVAL: a file system that cannot flush folders, which keeps their entries as it does.
  const int error = ::fsync(folder_fd) != 0 && errno != EINVAL ? errno : 0;
  ::close(folder_fd);
  return error;
}

// A new entry lives in its folder's entries, which no flush of the entry itself reaches.
int flush_folder_of(const fs::path& named) { return flush_folder(named.has_parent_path() ? named.parent_path() : "."); }

}  // namespace

int create_folder_all(const fs::path& path) {
  if (path.empty()) return ENOENT;
  // The system would read the path cut at the NUL byte and make or find another folder.
  if (holds_nul(path.native())) return EINVAL;
  if (::mkdir(path.c_str(), 0777) == 0) return flush_folder_of(path);
  int error = errno;
  struct stat info;
  if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
  if (error != ENOENT) return error;
  fs::path parent = path.parent_path();
  if (parent.empty() || parent == path) return error;
  if (int up = create_folder_all(parent); up != 0) return up;
  if (::mkdir(path.c_str(), 0777) == 0) return flush_folder_of(path);
  error = errno;
  if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
  return error;
}

int create_new_folder(const fs::path& path) {
  if (holds_nul(path.native())) return EINVAL;
  if (::mkdir(path.c_str(), 0777) != 0) {
    if (errno != ENOENT) return errno;
    const fs::path parent = path.parent_path();
    if (parent.empty() || parent == path) return ENOENT;
    if (int up = create_folder_all(parent); up != 0) return up;
    if (::mkdir(path.c_str(), 0777) != 0) return errno;
  }
  return flush_folder_of(path);
}

namespace {

// Bytes made while they are written are gathered into blocks of this size before each
// system write.
constexpr std::size_t kWriteBlock = 1 << 20;

// Passing names are unique per process; one left behind by an earlier process may still
// hold the name, so a taken one is followed by the next.
constexpr int kTempNameTries = 100;

// Writes through `fill`, flushes and closes `fd`; the descriptor is closed however it ends,
// also when `fill` throws.
Result<void> write_and_flush(int fd, const std::function<Result<void>(const ByteSink&)>& fill) {
  struct CloseOnThrow {
    int fd;
    ~CloseOnThrow() {
      if (fd >= 0) ::close(fd);
    }
  } open_fd{fd};
  std::string block;
  const ByteSink sink = [fd, &block](std::string_view bytes) -> Result<void> {
    if (block.size() + bytes.size() < kWriteBlock) {
      block.append(bytes);
      return {};
    }
    QM_TRY_VOID(write_all(fd, block));
    block.clear();
    if (bytes.size() >= kWriteBlock) return write_all(fd, bytes);
    block.append(bytes);
    return {};
  };
  Result<void> written = fill(sink);
  if (written.ok()) written = write_all(fd, block);
  // EINVAL: a file that cannot be flushed, which only special files are.
  if (written.ok() && ::fsync(fd) != 0 && errno != EINVAL) written = fail(os_error_text(errno));
  // The close is checked too: some file systems report a failed write only there.
  open_fd.fd = -1;
  if (::close(fd) != 0 && errno != EINTR && written.ok()) written = fail(os_error_text(errno));
  return written;
}

}  // namespace

Result<WrittenFile> WrittenFile::write(const std::function<fs::path()>& temp_name, std::string_view bytes) {
  return write_from(temp_name, [bytes](const ByteSink& sink) { return sink(bytes); });
}

Result<WrittenFile> WrittenFile::write_from(const std::function<fs::path()>& temp_name,
                                            const std::function<Result<void>(const ByteSink&)>& fill) {
  int error = EEXIST;
  for (int attempt = 0; attempt < kTempNameTries && error == EEXIST; ++attempt) {
    WrittenFile file(temp_name());
    const int fd = ::open(file.temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = errno;
      file.temp_.clear();  // not ours to remove
      continue;
    }
    QM_TRY_VOID(write_and_flush(fd, fill));
    return file;
  }
  return fail(os_error_text(error));
}

WrittenFile::WrittenFile(WrittenFile&& other) noexcept : temp_(std::exchange(other.temp_, {})) {}

WrittenFile& WrittenFile::operator=(WrittenFile&& other) noexcept {
  if (this != &other) {
    remove();
    temp_ = std::exchange(other.temp_, {});
  }
  return *this;
}

WrittenFile::~WrittenFile() { remove(); }

void WrittenFile::remove() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

// A rename lives in the folder's entries, which a flush of the file does not reach: the
// folder is flushed too, or a power cut could take the name back from a file reported as
// written.
int WrittenFile::replace(const fs::path& target) {
  if (::rename(temp_.c_str(), target.c_str()) != 0) return errno;
  temp_.clear();
  return flush_folder_of(target);
}

int WrittenFile::take_new_name(const fs::path& target) {
  const int error = rename_without_replacing(temp_, target);
  if (error != 0) return error;
  temp_.clear();
  return flush_folder_of(target);
}

}  // namespace qm
