/*
 * Builds and runs the single GTK window that hosts the web view. run_shell initialises GTK,
 * creates one Shell for the whole process and queues an idle callback. That callback runs
 * create_window, then the start-up hook, once the main loop turns. create_window sets up the
 * window, the web context with its two schemes, the injected bridge, the view settings and its
 * signal handlers, and then loads the start page unless a WebDriver drives the window. Page
 * subscriptions live in listeners_; the bridge's listen calls fill it, and each committed load
 * clears it. emit moves an event from any thread to the main loop, and emit_on_main evaluates the
 * dispatch script only for events that have a subscriber.
 */
#include "shell/shell.h"

#include <cstdio>
#include <iostream>

#include "pdf/pdfium_binding.h"
#include "shell/logo.h"
#include "shell/page_bridge.h"
#include "shell/webkit_handles.h"

namespace qm::shell {

namespace {

// Carries one event across to the main loop. g_main_context_invoke_full owns it, and its destroy
// notifier deletes it after the call.
struct PendingEvent {
  Shell* shell;
  std::string event;
  std::string payload;
};

void set_default_icon() {
  constexpr int kSize = 32;
  // The vector lives on the heap because the pixbuf uses the pixel data in place. The destroy
  // callback frees the vector when the pixbuf's last reference goes. Rows are 32 * 4 = 128 bytes,
  // one byte each for RGB plus alpha.
  auto* pixels = new std::vector<std::uint8_t>(draw_logo(kSize));
  ObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(
      pixels->data(), GDK_COLORSPACE_RGB, TRUE, 8, kSize, kSize, kSize * 4,
      [](guchar*, gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, pixels));
  gtk_window_set_default_icon(icon.get());
}

}  // namespace

Shell::Shell(const AppContext& context, ShellOptions options, CommandHandler handler)
    : context_(context), options_(std::move(options)), handler_(std::move(handler)), app_(std::make_shared<App>()) {
  // The sink may be called from any thread, because emit does the hop to the main loop. The lambda
  // holds a raw pointer to this Shell.
  app_->set_event_sink([this](std::string_view event, std::string payload) { emit(event, std::move(payload)); });
  app_->set_resource_dir(pdf::default_resource_dir());
}

void Shell::create_window() {
  // Only the first configured window is used, so the config must list at least one.
  const WindowConfig& config = window_config();
  set_default_icon();

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(config.width), static_cast<int>(config.height));
  // The zero-initialised hints carry only the minimum size, the one field GDK_HINT_MIN_SIZE reads.
  GdkGeometry hints{};
  hints.min_width = static_cast<int>(config.min_width);
  hints.min_height = static_cast<int>(config.min_height);
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (config.centered) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), config.decorations);
  // Destroying the window ends gtk_main, after which run_shell returns 0.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);

  // The view takes the web context at construction, so the context and its scheme handlers must
  // exist before the view is made.
  setup_web_context();

  ObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  const char* const allow[] = {"app://localhost/*", nullptr};
  const UserScriptPtr bridge(webkit_user_script_new(bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
  webkit_user_content_manager_add_script(content.get(), bridge.get());

  // The view takes its own reference to the content manager; the window takes the view's
  // floating one when it is added below.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(), "user-content-manager",
                                       content.get(), "is-controlled-by-automation", options_.automation ? TRUE : FALSE,
                                       nullptr));
  // The page is served by the shell itself: nothing needs the developer tools or plug-ins.
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  // A page's window.close() destroys the GTK window, and the destroy handler then quits the main
  // loop.
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                     gtk_widget_destroy(GTK_WIDGET(static_cast<Shell*>(data)->window()));
                   }),
                   this);
  // A new page load starts with no subscriptions.
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     auto* self = static_cast<Shell*>(data);
                     // The bridge numbers its ids from 1 again in each new page. Entries kept from
                     // the old page would otherwise receive events meant for the new page's
                     // listeners.
                     if (event == WEBKIT_LOAD_COMMITTED) self->listeners_.clear();
                   }),
                   this);

  // Both installers attach to view_, so they must run after the view exists.
  install_navigation_policy(*this);
  if (config.file_drop) install_drag_and_drop(*this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  if (options_.automation) setup_automation();
  if (options_.screenshot) setup_screenshot();

  // A driven window loads only what its driver asks for: a page of our own would still be
  // loading when the driver navigates, and its replacement would cancel the driver's first
  // commands.
  if (!options_.automation) {
    // The page "index.html" maps to the origin's root; any other page is appended to it. For
    // example, "help.html" gives kAppOrigin followed by "/help.html".
    webkit_web_view_load_uri(
        view_, (std::string(kAppOrigin) + "/" + (config.page == "index.html" ? "" : config.page)).c_str());
  }
  if (config.visible) gtk_widget_show_all(window_);
  // Presenting raises the window and gives it focus, after it has been shown.
  if (config.focused) gtk_window_present(GTK_WINDOW(window_));
}

void Shell::setup_web_context() {
  web_context_.reset(webkit_web_context_new());
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kIpcScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kIpcScheme).c_str());
  install_app_scheme(*this, web_context_.get());
  install_ipc_channel(*this, web_context_.get());
}

void Shell::setup_automation() {
  webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
  // When a driver session starts, it reports the product name and version. When the driver asks
  // for a view, it gets the existing one instead of a new view.
  g_signal_connect(web_context_.get(), "automation-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                     auto* self = static_cast<Shell*>(data);
                     const ProductInfo& product = self->context().config.product;
                     const ApplicationInfoPtr info(webkit_application_info_new());
                     webkit_application_info_set_name(info.get(), product.name.c_str());
                     webkit_application_info_set_version(info.get(), static_cast<guint64>(product.major),
                                                         static_cast<guint64>(product.minor),
                                                         static_cast<guint64>(product.patch));
                     webkit_automation_session_set_application_info(session, info.get());
                     g_signal_connect(session, "create-web-view",
                                      G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                                        return static_cast<Shell*>(d)->view();
                                      }),
                                      self);
                   }),
                   this);
}

void Shell::setup_screenshot() {
  g_signal_connect(
      view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        // Every finished load arms its own 2-second one-shot timer. The snapshot callback then
        // writes the PNG and destroys the window, which ends the program.
        if (event != WEBKIT_LOAD_FINISHED) return;
        // Give the page's script a moment to render its first screen.
        g_timeout_add(
            2000,
            [](gpointer d) -> gboolean {
              auto* self = static_cast<Shell*>(d);
              // WebKit draws the snapshot itself, so it does not depend on what the
              // X server kept of a composited window.
              webkit_web_view_get_snapshot(
                  self->view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                  [](GObject* source, GAsyncResult* result, gpointer user_data) {
                    auto* shell = static_cast<Shell*>(user_data);
                    // screenshot always holds a value here, because this handler is installed only
                    // when the option is set.
                    const std::string& path = *shell->options().screenshot;
                    GError* raw_error = nullptr;
                    const SurfacePtr shot(
                        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &raw_error));
                    const ErrorPtr error(raw_error);
                    if (shot && cairo_surface_write_to_png(shot.get(), path.c_str()) == CAIRO_STATUS_SUCCESS) {
                      std::cout << "Screenshot of the window saved to " << path << std::endl;
                    } else {
                      std::cerr << "Could not save the screenshot to " << path << ": "
                                << (error ? error->message : "the file cannot be written") << std::endl;
                    }
                    // The window is destroyed on success and on failure alike, so a screenshot run
                    // always ends.
                    gtk_widget_destroy(GTK_WIDGET(shell->window()));
                  },
                  self);
              return G_SOURCE_REMOVE;
            },
            data);
      }),
      this);
}

// An unknown event or id does nothing. Erasing the last id removes the event's entry, so the count
// test in emit_on_main still means "someone is listening".
void Shell::unlisten(const std::string& event, std::int64_t id) {
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  it->second.erase(id);
  if (it->second.empty()) listeners_.erase(it);
}

void Shell::emit(std::string_view event, std::string payload_json) {
  // The event name is copied into a std::string, because the string_view may not outlive this
  // call.
  auto* pending = new PendingEvent{this, std::string(event), std::move(payload_json)};
  // A null context means the default main context. The callback runs at once if this thread owns
  // that context, and is queued otherwise. The destroy notifier frees the PendingEvent in both
  // cases.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<PendingEvent*>(data);
        p->shell->emit_on_main(p->event, p->payload);
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<PendingEvent*>(data); });
}

void Shell::emit_on_main(const std::string& event, const std::string& payload_json) {
  // view_ is null before create_window runs. An event with no subscriber is dropped without
  // touching the page.
  if (!view_ || listeners_.count(event) == 0) return;
  const std::string script = event_dispatch_script(event, payload_json);
  // No completion callback is given, so the script's result and any error are not read.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

int run_shell(const AppContext& context, ShellOptions options, CommandHandler handler, SetupHook setup, int& argc,
              char**& argv) {
  g_set_prgname("quillmark");
  g_set_application_name(context.config.product.name.c_str());
  // gtk_init_check strips GTK's own options from argc and argv, which is why both are passed by
  // reference.
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "error while running Quillmark: cannot open the display (is DISPLAY set?)" << std::endl;
    return 1;
  }
  // Lives until the process ends: callbacks of WebKit and worker threads hold it.
  static Shell* shell = nullptr;
  shell = new Shell(context, std::move(options), std::move(handler));
  struct Start {
    Shell* shell;
    SetupHook setup;
  };
  auto* start = new Start{shell, std::move(setup)};
  // At high priority, this one-shot idle runs early in gtk_main, before default-priority work.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<Start*>(data);
        s->shell->create_window();
        // The hook receives the App only after the window, the view and the scheme handlers exist.
        Result<void> ready = s->setup(*s->shell->app());
        if (!ready.ok()) {
          std::cerr << "Failed to setup app: " << ready.error() << std::endl;
          // A failing hook ends the process at once with status 1, and the main loop stops with
          // it.
          std::exit(1);
        }
        return G_SOURCE_REMOVE;
      },
      start, [](gpointer data) { delete static_cast<Start*>(data); });
  gtk_main();
  return 0;
}

}  // namespace qm::shell
