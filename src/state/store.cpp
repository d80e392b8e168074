#include "state/store.h"

#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/file_write.h"
#include "core/panic.h"

namespace qm {

Store::Store(std::filesystem::path path, State state) : path_(std::move(path)), state_(std::move(state)) {}

Store::Guard::Guard(Store& store)
    : store_(store), lock_(store.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {
  if (store_.abandoned_) fatal("the state lock was abandoned by a failed holder");
}

Store::Guard::~Guard() {
  if (std::uncaught_exceptions() > exceptions_at_entry_) store_.abandoned_ = true;
}

namespace {

// A save writes "<name>.tmp-<suffix>" beside the file and renames it over the file.
constexpr std::string_view kTempMark = ".tmp-";

// A save lasts milliseconds; a temporary file this old was left by a save that never finished.
constexpr std::chrono::minutes kUnfinishedSaveAge{10};

// Twelve lowercase hex digits of random bytes, or the process id in decimal when the random
// source fails.
std::string random_suffix() {
  unsigned char b[6];
  if (RAND_bytes(b, sizeof b) != 1) {
    return std::to_string(::getpid());
  }
  char out[13];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
  return out;
}

bool is_temp_suffix(std::string_view suffix) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto hex = [&](char c) { return digit(c) || (c >= 'a' && c <= 'f'); };
  if (suffix.size() == 12 && std::all_of(suffix.begin(), suffix.end(), hex)) return true;
  return !suffix.empty() && suffix.size() <= 10 && std::all_of(suffix.begin(), suffix.end(), digit);
}

}  // namespace

void remove_unfinished_saves(const std::filesystem::path& path) {
  const std::string prefix = path.filename().string() + std::string(kTempMark);
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix) || !is_temp_suffix(std::string_view(name).substr(prefix.size()))) continue;
    std::error_code ignored;
    if (it->symlink_status(ignored).type() != std::filesystem::file_type::regular) continue;
    // A recent one may belong to a save of another running copy of the program.
    const auto written = it->last_write_time(ignored);
    if (ignored || std::filesystem::file_time_type::clock::now() - written < kUnfinishedSaveAge) continue;
    std::filesystem::remove(it->path(), ignored);
  }
}

bool write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  const std::string temp_prefix = path.string() + std::string(kTempMark);
  Result<WrittenFile> file = WrittenFile::write([&] { return temp_prefix + random_suffix(); }, content);
  return file.ok() && file->replace(path) == 0;
}

void Store::save() {
  if (path_.has_parent_path() && !path_.parent_path().empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(path_.parent_path(), ignored);
  }
  Guard guard(*this);
  const std::string text = guard.state().to_indented_json();
  (void)write_file_atomically(path_, text);
}

State Store::snapshot() {
  Guard guard(*this);
  return guard.state();
}

}  // namespace qm
