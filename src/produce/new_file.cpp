#include "produce/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "produce/names.h"

namespace qm::produce {

std::string os_error_text(int errno_value) {
  char buffer[256];
  // The GNU form returns a pointer that may or may not be the buffer.
  const char* message = strerror_r(errno_value, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(errno_value) + ")";
}

namespace {

namespace fs = std::filesystem;

bool holds_nul(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

// A file being written under a passing name, removed unless it was given its real one.
class TempFile {
 public:
  // Creates a fresh hidden file inside `folder`; errno is kept when it cannot be made.
  explicit TempFile(const fs::path& folder) {
    static std::atomic<unsigned> made{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = folder / (".quillmark-" + std::to_string(::getpid()) + "-" + std::to_string(made.fetch_add(1)) + ".part");
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0 || errno != EEXIST) return;
    }
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool made() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  // Closes now so that a failure of the close itself is seen.
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }
  // The file carries its real name now and is no longer removed.
  void keep() { path_.clear(); }

 private:
  fs::path path_;
  int fd_ = -1;
};

Result<void> write_all(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (n == 0) return fail(std::string(kWriteZeroText));
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

// Gives `from` the name `to` unless an entry holds that name already. 0, or the errno: EEXIST
// when the name is taken.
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

}  // namespace

NewFile write_new_file(const fs::path& folder, std::string_view base, std::string_view extension,
                       std::string_view bytes) {
  NewFile out{unique_output_path(folder, base, extension), {}};
  // The system would read the path cut at the NUL byte and write another file.
  if (holds_nul(out.path)) {
    out.written = fail(os_error_text(EINVAL));
    return out;
  }
  TempFile temp(folder);
  if (!temp.made()) {
    out.written = fail(os_error_text(errno));
    return out;
  }
  if (Result<void> written = write_all(temp.fd(), bytes); !written.ok()) {
    out.written = std::move(written);
    return out;
  }
  // EINVAL: a file that cannot be flushed, which only special files are.
  if (::fsync(temp.fd()) != 0 && errno != EINVAL) {
    out.written = fail(os_error_text(errno));
    return out;
  }
  if (temp.close() != 0 && errno != EINTR) {
    out.written = fail(os_error_text(errno));
    return out;
  }
  // The first free name now; the one looked up above may have been taken in between.
  for (std::int64_t counter = 1;; ++counter) {
    const fs::path name = numbered_output_path(folder, base, extension, counter);
    const int error = rename_without_replacing(temp.path(), name);
    if (error == EEXIST) continue;
    if (error != 0) {
      out.written = fail(os_error_text(error));
      return out;
    }
    temp.keep();
    out.path = name;
    return out;
  }
}

}  // namespace qm::produce
