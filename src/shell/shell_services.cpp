// The shell's own operations for the page, reached after the capability check: application
// information, events, read-only window queries, file dialogs and the opener.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/args.h"
#include "app/dispatcher.h"
#include "app/opener.h"
#include "core/text.h"
#include "shell/app_config.h"
#include "shell/glib_handles.h"
#include "shell/shell.h"
#include "shell/shell_answers.h"

namespace qm::shell {

namespace {

using Operation = std::function<void(Shell&, CommandMessage&)>;

// Returns null when the body holds a non-JSON alternative, such as raw bytes, or a JSON value that
// is not an object.
const json::Value* body_object(const CommandMessage& msg) {
  const json::Value* v = std::get_if<json::Value>(&msg.body);
  return v && v->is_object() ? v : nullptr;
}

// An optional member of the argument object; absent, null or of another type counts as absent.
template <class T>
std::optional<T> option(const CommandMessage& msg, const char* key) {
  const json::Value* body = body_object(msg);
  if (!body || !body->contains(key)) return std::nullopt;
  const json::Value& v = (*body)[key];
  // For bool, only a JSON boolean counts, so the string "true" reads as absent. Every other T
  // takes the string branch.
  if constexpr (std::is_same_v<T, bool>) {
    if (v.is_boolean()) return v.get<bool>();
  } else {
    if (v.is_string()) return v.get<std::string>();
  }
  return std::nullopt;
}

// ---- application and window --------------------------------------------------------------

GdkWindowState window_state(Shell& shell) {
  // Before the window is realised it has no GdkWindow, and the state then reads as no flags set.
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(shell.window()));
  return w ? gdk_window_get_state(w) : static_cast<GdkWindowState>(0);
}

void reply_bool(CommandMessage& msg, bool value) { msg.reply.json(boolean_json(value)); }

// ---- events ------------------------------------------------------------------------------

void listen_op(Shell& shell, CommandMessage& msg, bool on) {
  // Serves both listen and unlisten. Both arguments are checked before the subscription table
  // changes, so a bad call leaves the table as it was.
  auto event = arg_string(msg, "event");
  if (!event.ok()) return msg.reply.error(event.error());
  auto id = arg(msg, "id", [](const json::Value& v) -> Result<std::int64_t> {
    // The id must be a JSON integer; 3.5 or "3" is refused with a type error.
    if (!v.is_number_integer()) return fail(json::invalid_type(v, "i64"));
    return v.get<std::int64_t>();
  });
  if (!id.ok()) return msg.reply.error(id.error());
  if (on) {
    shell.listen(*event, *id);
  } else {
    shell.unlisten(*event, *id);
  }
  // The null answer resolves the bridge's awaited invoke. The bridge removes its local handler if
  // this call fails.
  msg.reply.null();
}

void emit_op(Shell& shell, CommandMessage& msg) {
  auto event = arg_string(msg, "event");
  if (!event.ok()) return msg.reply.error(event.error());
  const json::Value* body = body_object(msg);
  // The payload is serialised again with dump. A missing payload member sends null to the
  // listeners.
  std::string payload = body->contains("payload") ? (*body)["payload"].dump() : "null";
  // Delivered at once rather than queued like emit. Only events the page subscribed to reach it.
  shell.emit_on_main(*event, payload);
  msg.reply.null();
}

// ---- dialogs -----------------------------------------------------------------------------

void add_filters(GtkFileChooser* chooser, const CommandMessage& msg) {
  const json::Value* body = body_object(msg);
  // Each object in "filters" becomes one GTK filter. Entries of the wrong type, and a missing or
  // non-array list, are skipped without failing the dialog.
  if (!body || !body->contains("filters") || !(*body)["filters"].is_array()) return;
  for (const json::Value& f : (*body)["filters"]) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    if (f.contains("name") && f["name"].is_string())
      gtk_file_filter_set_name(filter, f["name"].get<std::string>().c_str());
    if (f.contains("extensions") && f["extensions"].is_array()) {
      for (const json::Value& e : f["extensions"]) {
        if (!e.is_string()) continue;
        // Extensions match in any letter case: "pdf" becomes "*.[pP][dD][fF]".
        std::string pattern = "*.";
        for (char c : e.get<std::string>()) {
          if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += g_ascii_tolower(c);
            pattern += g_ascii_toupper(c);
            pattern += ']';
          } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            pattern += '[';
            pattern += c;
            pattern += ']';
          } else {
            pattern += c;
          }
        }
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// The chooser stays alive until the person answers; it is dropped with the pending answer.
struct PendingChoice {
  // Answered exactly once, from the response handler.
  Responder reply;
  // Decides the shape of the answer. It stays false for save dialogs.
  bool multiple = false;
  ObjectPtr<GtkFileChooserNative> chooser;
};

void file_dialog(Shell& shell, CommandMessage& msg, GtkFileChooserAction action) {
  // directory turns only an open dialog into a folder chooser. For a save dialog it changes
  // nothing but dropping the filters.
  const bool directory = option<bool>(msg, "directory").value_or(false);
  if (action == GTK_FILE_CHOOSER_ACTION_OPEN && directory) action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  // Default titles: "Save" for saving, "Choose a folder" for a folder chooser, and "Open"
  // otherwise.
  const std::string title = option<std::string>(msg, "title")
                                .value_or(action == GTK_FILE_CHOOSER_ACTION_SAVE ? "Save"
                                          : directory                            ? "Choose a folder"
                                                                                 : "Open");
  // The reply moves into the pending answer. From here on, only the response handler answers the
  // request.
  auto* pending = new PendingChoice{std::move(msg.reply), false,
                                    ObjectPtr<GtkFileChooserNative>(gtk_file_chooser_native_new(
                                        title.c_str(), shell.window(), action,
                                        action == GTK_FILE_CHOOSER_ACTION_SAVE ? "_Save" : "_Open", "_Cancel"))};
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->chooser.get());
  // Save dialogs always take one name and ask before overwriting a file.
  if (action != GTK_FILE_CHOOSER_ACTION_SAVE) {
    pending->multiple = option<bool>(msg, "multiple").value_or(false);
    gtk_file_chooser_set_select_multiple(chooser, pending->multiple);
  } else {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  }
  // An existing directory becomes the start folder. For save, a file path is split into folder and
  // name: "/tmp/out.pdf" gives "/tmp", used only if it exists, and "out.pdf". For open, it
  // preselects that file.
  if (auto start = option<std::string>(msg, "defaultPath")) {
    if (g_file_test(start->c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, start->c_str());
    } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      const CharPtr base(g_path_get_basename(start->c_str()));
      const CharPtr dir(g_path_get_dirname(start->c_str()));
      if (g_file_test(dir.get(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir.get());
      gtk_file_chooser_set_current_name(chooser, base.get());
    } else {
      gtk_file_chooser_set_filename(chooser, start->c_str());
    }
  }
  if (!directory) add_filters(chooser, msg);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // The handler takes back ownership of the pending answer. Cancel, closing the dialog, or any
  // response other than accept answers null.
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                     // The chooser's last reference goes with the pending answer when this
                     // handler ends.
                     const std::unique_ptr<PendingChoice> p(static_cast<PendingChoice*>(data));
                     if (response != GTK_RESPONSE_ACCEPT) return p->reply.null();
                     const StringSListPtr files(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d)));
                     std::vector<std::string> paths;
                     // Each path goes through lossy_utf8 before it is written into the JSON
                     // answer.
                     for (GSList* f = files.get(); f; f = f->next) {
                       paths.push_back(lossy_utf8(static_cast<const char*>(f->data)));
                     }
                     p->reply.json(chosen_files_json(paths, p->multiple));
                   }),
                   pending);
  // Returns at once; the request stays open until the response handler runs.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void message_dialog(Shell& shell, CommandMessage& msg) {
  auto text = arg_string(msg, "message");
  if (!text.ok()) return msg.reply.error(text.error());
  // Unknown kind values fall back to an info dialog, and unknown buttons values to a single OK.
  const std::string kind = option<std::string>(msg, "kind").value_or("info");
  const std::string buttons = option<std::string>(msg, "buttons").value_or("ok");
  GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                        : kind == "error" ? GTK_MESSAGE_ERROR
                                          : GTK_MESSAGE_INFO;
  GtkButtonsType kinds = buttons == "okcancel" ? GTK_BUTTONS_OK_CANCEL
                         : buttons == "yesno"  ? GTK_BUTTONS_YES_NO
                                               : GTK_BUTTONS_OK;
  GtkWidget* dialog = gtk_message_dialog_new(
      shell.window(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type, kinds, "%s",
      text->c_str());
  const std::string title = option<std::string>(msg, "title").value_or(shell.context().config.product.name);
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  // The reply moves to the heap here, and the response handler answers it.
  auto* pending = new Responder(std::move(msg.reply));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     const std::unique_ptr<Responder> reply(static_cast<Responder*>(data));
                     // The answer is true only for OK or Yes. Cancel, No or closing the dialog
                     // answer false.
                     reply->json(boolean_json(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES));
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   pending);
  gtk_widget_show(dialog);
}

// ---- opener ------------------------------------------------------------------------------

std::string file_uri(const std::string& path) {
  const ObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  return take_string(g_file_get_uri(file.get()));
}

// No existence check is made here. The opener answers when it has run.
void open_path(Shell&, CommandMessage& msg) {
  auto path = arg_string(msg, "path");
  if (!path.ok()) return msg.reply.error(path.error());
  open_in_background(file_uri(*path), std::move(msg.reply));
}

void open_url(Shell& shell, CommandMessage& msg) {
  auto url = arg_string(msg, "url");
  if (!url.ok()) return msg.reply.error(url.error());
  // The URL must be within the capability scope and also be a syntactically valid URI. The refusal
  // names the URL.
  if (!url_in_scope(shell.context().config.capability, *url) ||
      !g_uri_is_valid(url->c_str(), G_URI_FLAGS_NONE, nullptr)) {
    return msg.reply.error("Not allowed to open url " + *url);
  }
  open_in_background(*url, std::move(msg.reply));
}

// The file manager's ShowItems over D-Bus selects the file; without one, the folder opens.
// Every step answers later from the main loop or from the opener's thread: the window never
// waits for the bus or for the file manager.
struct PendingReveal {
  std::string path;
  Responder reply;
};

// Opens the parent folder without selecting the file, so "/tmp/a.pdf" opens "/tmp".
void open_containing_folder(std::unique_ptr<PendingReveal> pending) {
  const std::string folder = take_string(g_path_get_dirname(pending->path.c_str()));
  open_in_background(file_uri(folder), std::move(pending->reply));
}

void show_items_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
  // Any D-Bus failure, including no owner for the name or the 3-second timeout, falls back to
  // opening the folder.
  const VariantPtr shown(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
  if (!shown) return open_containing_folder(std::move(pending));
  pending->reply.null();
}

void session_bus_ready(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
  // Without a session bus connection, it falls back to opening the folder.
  const ObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, nullptr));
  if (!bus) return open_containing_folder(std::move(pending));
  const std::string uri = file_uri(pending->path);
  const gchar* uris[] = {uri.c_str(), nullptr};
  // The call takes the floating argument tuple; the pending answer travels to its callback.
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, show_items_done, pending.release());
}

void reveal(Shell&, CommandMessage& msg) {
  auto path = arg_string(msg, "path");
  if (!path.ok()) return msg.reply.error(path.error());
  // The path must exist before any step starts. A missing path is answered at once.
  if (!g_file_test(path->c_str(), G_FILE_TEST_EXISTS)) return msg.reply.error("Path does not exist: " + *path);
  auto pending = std::make_unique<PendingReveal>(PendingReveal{std::move(*path), std::move(msg.reply)});
  // With no session bus address in the environment, the D-Bus attempt is skipped entirely.
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return open_containing_folder(std::move(pending));
  // release hands ownership to session_bus_ready, which wraps it again.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, session_bus_ready, pending.release());
}

// ---- the table ---------------------------------------------------------------------------

const std::map<std::string, Operation, std::less<>>& operations() {
  // The map is built once, on first use. std::less<> lets find look keys up without building a
  // temporary std::string.
  static const std::map<std::string, Operation, std::less<>> table = {
      {"plugin:app|name", [](Shell& s, CommandMessage& m) { m.reply.text(s.context().config.product.name); }},
      {"plugin:app|version", [](Shell& s, CommandMessage& m) { m.reply.text(s.context().config.product.version); }},
      {"plugin:app|identifier",
       [](Shell& s, CommandMessage& m) { m.reply.text(s.context().config.product.identifier); }},
      {"plugin:app|shell_version",
       [](Shell&, CommandMessage& m) {
         // Major.minor.micro of the WebKit library loaded at run time.
         m.reply.text(std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
                      "." + std::to_string(webkit_get_micro_version()));
       }},
      {"plugin:app|supports_multiple_windows", [](Shell&, CommandMessage& m) { reply_bool(m, false); }},
      {"plugin:event|listen", [](Shell& s, CommandMessage& m) { listen_op(s, m, true); }},
      {"plugin:event|unlisten", [](Shell& s, CommandMessage& m) { listen_op(s, m, false); }},
      {"plugin:event|emit", emit_op},
      {"plugin:event|emit_to", emit_op},
      {"plugin:window|get_all_windows",
       [](Shell& s, CommandMessage& m) { m.reply.json(window_list_json(s.window_config().label)); }},
      {"plugin:window|title",
       [](Shell& s, CommandMessage& m) {
         const char* t = gtk_window_get_title(s.window());
         m.reply.text(t ? t : "");
       }},
      {"plugin:window|scale_factor",
       [](Shell& s, CommandMessage& m) {
         m.reply.json(integer_json(gtk_widget_get_scale_factor(GTK_WIDGET(s.window()))));
       }},
      {"plugin:window|inner_size",
       [](Shell& s, CommandMessage& m) {
         // GTK reports logical pixels. Multiplying by the scale gives device pixels, so 1280x820
         // at scale 2 answers 2560x1640.
         const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(s.window()));
         int w = 0, h = 0;
         gtk_window_get_size(s.window(), &w, &h);
         m.reply.json(size_json(w * scale, h * scale));
       }},
      {"plugin:window|outer_size",
       [](Shell& s, CommandMessage& m) {
         GdkRectangle frame{};
         // Before realisation there is no GdkWindow, and the frame stays 0x0.
         if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(s.window()))) gdk_window_get_frame_extents(w, &frame);
         const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(s.window()));
         m.reply.json(size_json(frame.width * scale, frame.height * scale));
       }},
      {"plugin:window|inner_position",
       [](Shell& s, CommandMessage& m) {
         int x = 0, y = 0;
         // The client area's screen origin; it stays 0,0 while the window is unrealised.
         if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(s.window()))) gdk_window_get_origin(w, &x, &y);
         m.reply.json(position_json(x, y));
       }},
      {"plugin:window|outer_position",
       [](Shell& s, CommandMessage& m) {
         int x = 0, y = 0;
         gtk_window_get_position(s.window(), &x, &y);
         m.reply.json(position_json(x, y));
       }},
      {"plugin:window|is_visible",
       [](Shell& s, CommandMessage& m) { reply_bool(m, gtk_widget_get_visible(GTK_WIDGET(s.window()))); }},
      {"plugin:window|is_focused",
       [](Shell& s, CommandMessage& m) { reply_bool(m, gtk_window_is_active(s.window())); }},
      {"plugin:window|is_enabled",
       [](Shell& s, CommandMessage& m) { reply_bool(m, gtk_widget_is_sensitive(GTK_WIDGET(s.window()))); }},
      {"plugin:window|is_decorated",
       [](Shell& s, CommandMessage& m) { reply_bool(m, gtk_window_get_decorated(s.window())); }},
      {"plugin:window|is_resizable",
       [](Shell& s, CommandMessage& m) { reply_bool(m, gtk_window_get_resizable(s.window())); }},
      {"plugin:window|is_maximizable",
       [](Shell& s, CommandMessage& m) { reply_bool(m, s.window_config().maximizable); }},
      {"plugin:window|is_minimizable",
       [](Shell& s, CommandMessage& m) { reply_bool(m, s.window_config().minimizable); }},
      {"plugin:window|is_closable", [](Shell& s, CommandMessage& m) { reply_bool(m, s.window_config().closable); }},
      {"plugin:window|is_maximized",
       [](Shell& s, CommandMessage& m) { reply_bool(m, gtk_window_is_maximized(s.window())); }},
      {"plugin:window|is_minimized",
       [](Shell& s, CommandMessage& m) { reply_bool(m, window_state(s) & GDK_WINDOW_STATE_ICONIFIED); }},
      {"plugin:window|is_fullscreen",
       [](Shell& s, CommandMessage& m) { reply_bool(m, window_state(s) & GDK_WINDOW_STATE_FULLSCREEN); }},
      {"plugin:window|is_always_on_top",
       [](Shell& s, CommandMessage& m) { reply_bool(m, window_state(s) & GDK_WINDOW_STATE_ABOVE); }},
      {"plugin:window|internal_toggle_maximize",
       [](Shell& s, CommandMessage& m) {
         // A toggle: the same call restores a maximised window and maximises any other.
         if (gtk_window_is_maximized(s.window())) {
           gtk_window_unmaximize(s.window());
         } else {
           gtk_window_maximize(s.window());
         }
         m.reply.null();
       }},
      {"plugin:dialog|open", [](Shell& s, CommandMessage& m) { file_dialog(s, m, GTK_FILE_CHOOSER_ACTION_OPEN); }},
      {"plugin:dialog|save", [](Shell& s, CommandMessage& m) { file_dialog(s, m, GTK_FILE_CHOOSER_ACTION_SAVE); }},
      {"plugin:dialog|message", message_dialog},
      {"plugin:opener|open_path", open_path},
      {"plugin:opener|open_url", open_url},
      {"plugin:opener|reveal_item_in_dir", reveal},
  };
  return table;
}

}  // namespace

void call_shell_operation(Shell& shell, CommandMessage&& msg) {
  // An unknown name gets an error naming the command. A known operation receives the message by
  // reference and answers through its reply, either now or later from a callback.
  auto it = operations().find(msg.name);
  if (it == operations().end()) {
    msg.reply.error(not_found_text(msg.name));
    return;
  }
  it->second(shell, msg);
}

}  // namespace qm::shell
