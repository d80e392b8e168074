/*
 * Holds the shared state behind the interposed write: while stalled_writes_during runs its body,
 * stall_write tells the interposed write to report zero bytes written for files whose current path
 * contains the chosen text. A mutex guards the path text and the count, since writes may come from
 * any thread. fd_path resolves a descriptor through /proc.
 */
#include "support/interposed_io.h"

#include <filesystem>
#include <mutex>

namespace qm::test {

namespace {

// Once this many writes have been stalled, writes go through again, so a writer that keeps
// retrying finishes instead of looping forever.
constexpr int kMostStalledWrites = 100;

std::mutex stalled_mutex;
std::string stalled_path_part;  // empty: no write is stalled
int stalled_writes = 0;

}  // namespace

std::string fd_path(int fd) {
  std::error_code ec;
  const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  // Any failure, such as a closed descriptor or a system without /proc, gives an empty path, which
  // matches no non-empty path text.
  return ec ? std::string() : target.string();
}

int stalled_writes_during(std::string path_part, const std::function<void()>& body) {
  {
    std::lock_guard lock(stalled_mutex);
    stalled_path_part = std::move(path_part);
    stalled_writes = 0;
  }
  body();
  std::lock_guard lock(stalled_mutex);
  stalled_path_part.clear();
  return stalled_writes;
}

bool stall_write(int fd, size_t size) {
  // A write of zero bytes returns zero anyway, so it is never counted as stalled.
  if (size == 0) return false;
  std::lock_guard lock(stalled_mutex);
  if (stalled_path_part.empty() || stalled_writes >= kMostStalledWrites) return false;
  if (fd_path(fd).find(stalled_path_part) == std::string::npos) return false;
  ++stalled_writes;
  return true;
}

}  // namespace qm::test
