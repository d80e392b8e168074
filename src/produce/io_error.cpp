#include "produce/io_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qm::produce {

std::string os_error_text(int errno_value) {
  char buffer[256];
  // The GNU form returns a pointer that may or may not be the buffer.
  const char* message = strerror_r(errno_value, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(errno_value) + ")";
}

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now so that a failure of the close itself is seen.
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

}  // namespace

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  // The system would read the path cut at the NUL byte and write another file.
  if (path.native().find('\0') != std::string::npos) return fail(os_error_text(EINVAL));
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return fail(os_error_text(errno));
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (n == 0) return fail(std::string(kWriteZeroText));
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (fd.close() != 0 && errno != EINTR) return fail(os_error_text(errno));
  return {};
}

}  // namespace qm::produce
