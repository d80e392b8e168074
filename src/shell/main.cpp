// The process entry: hands the shell its services, the command handler, the start-up hook and
// the application context (built on a thread of its own with an 8 MiB stack), then gives the
// main thread to the shell's event loop.

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "app/dispatcher.h"
#include "app/startup.h"
#include "shell/app_context.h"
#include "shell/shell.h"

namespace qm::shell {

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;
// The status of a process ended by a broken invariant.
constexpr int kPanicStatus = 101;

struct ContextBuild {
  std::unique_ptr<AppContext> context;
  std::string failure;
};

void* build_context_thread(void* data) {
  auto* build = static_cast<ContextBuild*>(data);
  try {
    build->context = build_app_context();
  } catch (const std::exception& e) {
    build->failure = e.what();
  } catch (...) {
    build->failure = "unknown failure";
  }
  return nullptr;
}

std::unique_ptr<AppContext> build_context_on_own_thread() {
  ContextBuild build;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, build_context_thread, &build);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << std::endl;
    std::exit(kPanicStatus);
  }
  pthread_join(thread, nullptr);
  if (!build.context) {
    std::cerr << build.failure << "\n"
              << "the generated application context panicked during creation" << std::endl;
    std::exit(kPanicStatus);
  }
  return std::move(build.context);
}

ShellOptions parse_options(int argc, char** argv) {
  ShellOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--automation") options.automation = true;
    if (a.substr(0, 13) == "--screenshot=") options.screenshot = std::string(a.substr(13));
  }
  return options;
}

}  // namespace

int run(int argc, char** argv) {
  // The shell's services (opener with its link handling, file and message dialogs) are part
  // of the shell itself; the handler and the hook are handed to it with the context.
  ShellOptions options = parse_options(argc, argv);
  CommandHandler handler = [](CommandMessage&& msg) { return dispatch_command(std::move(msg)); };
  SetupHook hook = [](App& app) { return setup(app); };
  std::unique_ptr<AppContext> context = build_context_on_own_thread();
  // The context lives as long as the process: the event loop never hands it back.
  const AppContext& ctx = *context.release();
  return run_shell(ctx, std::move(options), std::move(handler), std::move(hook), argc, argv);
}

}  // namespace qm::shell

int main(int argc, char** argv) { return qm::shell::run(argc, argv); }
