#pragma once
// The desktop shell on GTK 3 + WebKitGTK 4.1: one window showing the embedded page, the
// command channel, events to the page and the shell's own services. Everything here runs on
// the main thread unless a function says otherwise.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/command.h"
#include "core/result.h"
#include "shell/app_context.h"
#include "shell/glib_handles.h"

namespace qm::shell {

struct ShellOptions {
  bool automation = false;                // driven by WebKitWebDriver
  std::optional<std::string> screenshot;  // save a PNG of the window once the page is shown, then quit
};

using CommandHandler = std::function<bool(CommandMessage&&)>;
using SetupHook = std::function<Result<void>(App&)>;

// Files dragged over the window: the native side reports them, the page never sees paths.
struct DragState {
  bool inside = false;
  bool dropping = false;
  bool enter_pending = false;
  double x = 0, y = 0;
};

class Shell {
 public:
  Shell(const AppContext& context, ShellOptions options, CommandHandler handler);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Creates the configured window with its web view and starts loading the page.
  void create_window();

  // Hands an event to the page's listeners of that name. Any thread.
  void emit(std::string_view event, std::string payload_json);

  const AppContext& context() const { return context_; }
  const ShellOptions& options() const { return options_; }
  const CommandHandler& handler() const { return handler_; }
  const std::shared_ptr<App>& app() const { return app_; }
  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }
  const WindowConfig& window_config() const { return context_.config.windows.front(); }

  // Page subscriptions, kept by the bridge's listen and unlisten.
  void listen(const std::string& event, std::int64_t id) { listeners_[event].insert(id); }
  void unlisten(const std::string& event, std::int64_t id);
  void emit_on_main(const std::string& event, const std::string& payload_json);

  DragState& drag() { return drag_; }

 private:
  void setup_web_context();
  void setup_automation();
  void setup_screenshot();

  const AppContext& context_;
  ShellOptions options_;
  CommandHandler handler_;
  std::shared_ptr<App> app_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  ObjectPtr<WebKitWebContext> web_context_;
  std::map<std::string, std::set<std::int64_t>> listeners_;
  DragState drag_;
};

// The scheme handlers, the navigation rules and the drag-and-drop reporting; each installs
// itself on the shell's web view or context.
void install_app_scheme(Shell& shell, WebKitWebContext* context);
void install_ipc_channel(Shell& shell, WebKitWebContext* context);
void install_navigation_policy(Shell& shell);
void install_drag_and_drop(Shell& shell);

// The shell's own operations ("plugin:<group>|<operation>"), after the capability check.
void call_shell_operation(Shell& shell, CommandMessage&& msg);

// Runs the shell: GTK, the window, then the start-up hook, then the event loop. Returns the
// process exit status.
int run_shell(const AppContext& context, ShellOptions options, CommandHandler handler, SetupHook setup, int& argc,
              char**& argv);

}  // namespace qm::shell
