#include "corpus/limited_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace qm::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QM_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QM_SANITIZED 1
#endif

RunLimits default_limits() {
  RunLimits limits;
#if defined(QM_SANITIZED)
  // The sanitizer reserves terabytes of address space up front, so RLIMIT_AS would stop it
  // at start-up: the resident size is watched instead, by the parent and by the sanitizer's
  // own background thread (hard_rss_limit_mb), which also catches a spike between polls.
  limits.per_call = std::chrono::milliseconds(120000);
  limits.max_rss_bytes = 3ull << 30;
  limits.address_space_bytes = 0;
  limits.sanitizer_rss_limit = true;
  limits.whole_document_pages = 40;
#else
  limits.per_call = std::chrono::milliseconds(30000);
  limits.whole_document_pages = 120;
  limits.max_rss_bytes = 2ull << 30;
  limits.address_space_bytes = 8ull << 30;
#endif
  return limits;
}

namespace {

std::uint64_t resident_bytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

void write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the child is gone; the read side reports it
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

LimitedRunner::LimitedRunner(const fs::path& sandbox, RunLimits limits, std::vector<std::string> command)
    : sandbox_(sandbox), limits_(limits) {
  // A child that dies while we write to it must not take this process with it.
  ::signal(SIGPIPE, SIG_IGN);
  fs::create_directories(sandbox_ / "data");
  fs::create_directories(sandbox_ / "tmp");
  fs::create_directories(sandbox_ / "bytes");

  // Everything the child needs is made before fork: after it only async-signal-safe calls.
  std::vector<std::string> args = std::move(command);
  if (args.empty()) args = {QM_INVOKE_PATH, "--serial", "--save-bytes", (sandbox_ / "bytes").string()};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("TMPDIR=", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back("XDG_DATA_HOME=" + (sandbox_ / "data").string());
  env.push_back("TMPDIR=" + (sandbox_ / "tmp").string());
  env.push_back("DO_NOT_TRACK=1");
  if (limits.sanitizer_rss_limit) {
    std::string options = "hard_rss_limit_mb=" + std::to_string(limits.max_rss_bytes >> 20);
    for (auto it = env.begin(); it != env.end(); ++it) {
      if (it->rfind("ASAN_OPTIONS=", 0) == 0) {
        options = it->substr(13) + ":" + options;
        env.erase(it);
        break;
      }
    }
    env.push_back("ASAN_OPTIONS=" + options);
  }
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // `started` is closed in the child by its exec (or its exit): until then the child is a copy
  // of this whole process, and its resident size is this process's, not its own.
  int in[2], out[2], started[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(started, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const int err = ::open((sandbox_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (err < 0) throw std::runtime_error("cannot create the child's error file");

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err, 2);
    struct rlimit no_core {
      0, 0
    };
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (limits.address_space_bytes) {
      struct rlimit as {
        limits.address_space_bytes, limits.address_space_bytes
      };
      ::setrlimit(RLIMIT_AS, &as);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err);
  ::close(started[1]);
  // The child is measured only once it runs its own program: whatever the scheduling, the
  // first look at its memory never sees the copy of this process.
  char ignored;
  while (::read(started[0], &ignored, 1) < 0 && errno == EINTR) {
  }
  ::close(started[0]);
  to_child_ = in[1];
  from_child_ = out[0];
}

LimitedRunner::~LimitedRunner() {
  if (to_child_ >= 0) ::close(to_child_);
  if (from_child_ >= 0) ::close(from_child_);
  kill_child();
}

void LimitedRunner::kill_child() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string LimitedRunner::stderr_tail() const {
  std::ifstream f(sandbox_ / "stderr.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (text.size() > 4000) text = "..." + text.substr(text.size() - 4000);
  return text;
}

std::string LimitedRunner::describe_end(int status) const {
  std::string what;
  if (WIFSIGNALED(status)) {
    what = "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  } else if (WIFEXITED(status)) {
    what = "exited with status " + std::to_string(WEXITSTATUS(status));
  } else {
    what = "ended with wait status " + std::to_string(status);
  }
  const std::string tail = stderr_tail();
  if (!tail.empty()) what += "; its error output ends:\n" + tail;
  return what;
}

bool LimitedRunner::sanitizer_hit_memory_limit() const {
  return stderr_tail().find("hard rss limit exhausted") != std::string::npos;
}

CallOutcome LimitedRunner::call(const std::string& command, const json::Value& args) {
  CallOutcome outcome;
  if (!dead_.empty()) {
    outcome.kind = CallOutcome::Kind::kCrashed;
    outcome.detail = "the runner was already gone: " + dead_;
    return outcome;
  }
  const long id = next_id_++;
  json::Value request = {{"cmd", command}, {"args", args}};
  const auto start = Clock::now();
  write_all(to_child_, request.dump() + "\n");

  // A call that reports progress (a production's page events) is not hung: each event gives
  // it the whole limit again.
  auto deadline = start + limits_.per_call;
  char buffer[65536];
  while (true) {
    // Complete lines first: events, then our answer.
    std::size_t eol;
    while ((eol = pending_.find('\n')) != std::string::npos) {
      const std::string line = pending_.substr(0, eol);
      pending_.erase(0, eol + 1);
      auto value = json::parse(line);
      if (value && value->is_object() && value->contains("event")) {
        outcome.events.push_back(std::move(*value));
        deadline = Clock::now() + limits_.per_call;
        continue;
      }
      outcome.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      if (!value || !value->is_object() || !value->contains("id") || (*value)["id"] != id) {
        outcome.kind = CallOutcome::Kind::kGarbled;
        outcome.detail = "unexpected output line: " + line;
        kill_child();
        dead_ = outcome.detail;
        return outcome;
      }
      outcome.answer = std::move(*value);
      const json::Value& a = outcome.answer;
      if (a.contains("ok")) {
        outcome.kind = CallOutcome::Kind::kOk;
      } else if (a.contains("bytes")) {
        outcome.kind = CallOutcome::Kind::kBytes;
      } else if (a.contains("err") && a["err"].is_string()) {
        outcome.kind = CallOutcome::Kind::kError;
      } else {
        outcome.detail = "answer of no known form: " + line;
      }
      return outcome;
    }

    const auto now = Clock::now();
    struct pollfd ready {
      from_child_, POLLIN, 0
    };
    // Output already waiting is read before the time is judged: a pause of this process is
    // none of the child's.
    if (now >= deadline && ::poll(&ready, 1, 0) <= 0) {
      kill_child();
      outcome.kind = CallOutcome::Kind::kHung;
      outcome.detail = "no answer within " + std::to_string(limits_.per_call.count()) + " ms";
      dead_ = outcome.detail;
      return outcome;
    }
    if (resident_bytes(pid_) > limits_.max_rss_bytes) {
      kill_child();
      outcome.kind = CallOutcome::Kind::kOverMemory;
      outcome.detail = "resident memory passed " + std::to_string(limits_.max_rss_bytes >> 20) + " MiB";
      dead_ = outcome.detail;
      return outcome;
    }
    struct pollfd p {
      from_child_, POLLIN, 0
    };
    const int wait_ms = static_cast<int>(std::clamp<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1, 0, 50));
    if (::poll(&p, 1, wait_ms) <= 0) continue;
    const ssize_t n = ::read(from_child_, buffer, sizeof buffer);
    if (n > 0) {
      pending_.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // End of output: the child is gone.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    outcome.kind = sanitizer_hit_memory_limit() ? CallOutcome::Kind::kOverMemory : CallOutcome::Kind::kCrashed;
    outcome.detail = describe_end(status);
    dead_ = outcome.detail;
    return outcome;
  }
}

std::string LimitedRunner::unexpected_lines() const {
  // Every request was answered before; anything but an event now is a second answer.
  std::stringstream lines(pending_);
  std::string line, extra;
  while (std::getline(lines, line)) {
    auto value = json::parse(line);
    if (value && value->is_object() && value->contains("event")) continue;
    extra += line + "\n";
  }
  if (extra.empty()) return {};
  return "the runner printed more after the last answer:\n" + extra;
}

std::vector<std::uint8_t> LimitedRunner::last_bytes() const {
  std::ifstream f(sandbox_ / "bytes" / (std::to_string(next_id_ - 1) + ".bin"), std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string LimitedRunner::finish() {
  if (!dead_.empty()) return dead_;
  ::close(to_child_);
  to_child_ = -1;
  const auto deadline = Clock::now() + limits_.per_call;
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      char rest[65536];
      ssize_t n;
      while ((n = ::read(from_child_, rest, sizeof rest)) > 0) pending_.append(rest, static_cast<std::size_t>(n));
      if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return describe_end(status);
      return unexpected_lines();
    }
    if (Clock::now() >= deadline) {
      kill_child();
      return "the runner did not end after its input was closed";
    }
    // Drain output so that the child never blocks on a full pipe while ending.
    char buffer[4096];
    struct pollfd p {
      from_child_, POLLIN, 0
    };
    if (::poll(&p, 1, 20) > 0) {
      const ssize_t n = ::read(from_child_, buffer, sizeof buffer);
      if (n > 0) {
        pending_.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
    }
    ::usleep(5000);
  }
}

}  // namespace qm::test
