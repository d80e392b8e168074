#pragma once
// The managed holder of the state file's path and the State behind one lock.

#include <exception>
#include <filesystem>
#include <mutex>

#include "state/state.h"

namespace qm {

class Store {
 public:
  Store(std::filesystem::path path, State state);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Exclusive access to the State. A guard left by an exception marks the lock abandoned;
  // every later take then ends the process, since the State may be half-changed.
  class Guard {
   public:
    explicit Guard(Store& store);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    State& state() { return store_.state_; }
    State* operator->() { return &store_.state_; }

   private:
    Store& store_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  Guard lock() { return Guard(*this); }

  // Writes the State in its indented form; every failure is ignored. The file is replaced
  // atomically (temporary file, flush, rename), so an interrupted save never leaves a
  // truncated state file.
  void save();

  // A deep copy of the State, taken under the lock.
  State snapshot();

  const std::filesystem::path& path() const { return path_; }

 private:
  const std::filesystem::path path_;
  std::mutex mutex_;
  bool abandoned_ = false;
  State state_;
};

// Replaces `path` by `content` through a temporary file in the same folder: written,
// flushed to disk and renamed over the old file. False when any step failed; the old file
// is then untouched.
bool write_file_atomically(const std::filesystem::path& path, std::string_view content);

// Removes the temporary files that saves of `path` ended before their rename (a killed
// process, a power cut) left in its folder: regular files named exactly as
// write_file_atomically names them and older than a few minutes, nothing else. Failures are
// ignored.
void remove_unfinished_saves(const std::filesystem::path& path);

}  // namespace qm
