#include "app/opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/file_write.h"
#include "core/path_text.h"

extern char** environ;

namespace qm {

namespace {

struct Outcome {
  int spawn_error = 0;  // errno of a failed start
  int status = 0;       // waitpid status when started
};

// Starts `argv` found through PATH with stdin and stdout on /dev/null (a handler writing to
// our stdout would corrupt the headless runner's answer lines) and waits for it.
Outcome run_and_wait(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  Outcome out;
  pid_t pid = 0;
  out.spawn_error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (out.spawn_error != 0) return out;
  while (::waitpid(pid, &out.status, 0) < 0) {
    if (errno != EINTR) {
      out.spawn_error = errno;
      return out;
    }
  }
  return out;
}

std::string status_text(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

}  // namespace

Result<void> open_with_default_handler(std::string_view target) {
  const std::string what = "Failed to open " + std::string(target) + ": ";
  if (target.empty()) return fail(what + "nothing to open");
  if (holds_nul(target)) return fail(what + "the address holds a NUL byte");

  // GIO hands the target to the desktop's handler and returns; "--" ends its options, so a
  // target starting with "-" is still a target.
  Outcome gio = run_and_wait({"gio", "open", "--", std::string(target)});
  if (gio.spawn_error == 0) {
    if (WIFEXITED(gio.status) && WEXITSTATUS(gio.status) == 0) return {};
    return fail(what + "gio open ended with " + status_text(gio.status));
  }
  if (gio.spawn_error != ENOENT) return fail(what + "could not start gio: " + os_error_text(gio.spawn_error));

  // No GIO tools installed: xdg-open, which takes no "--" and reads a leading "-" as an
  // option, so such a target is refused rather than passed.
  if (target.front() == '-') return fail(what + "gio is not installed");
  Outcome xdg = run_and_wait({"xdg-open", std::string(target)});
  if (xdg.spawn_error != 0) return fail(what + "could not start gio or xdg-open: " + os_error_text(xdg.spawn_error));
  if (WIFEXITED(xdg.status) && WEXITSTATUS(xdg.status) == 0) return {};
  return fail(what + "xdg-open ended with " + status_text(xdg.status));
}

void open_in_background(std::string target, Responder reply) {
  try {
    std::thread([target = std::move(target), reply = std::move(reply)]() mutable {
      Result<void> done = open_with_default_handler(target);
      if (!done.ok()) return reply.error(done.error());
      reply.null();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the reply went down with the unstarted task and has answered that
    // the command ended without an answer. Callers may be toolkit callbacks, which nothing
    // may be thrown through.
  }
}

}  // namespace qm
