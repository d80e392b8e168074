// Files dragged over the window are reported to the page as "drag-drop" events with their
// paths; WebKit's own handling of file drops is stopped, so the page never navigates to a
// dropped file. Other drags (text inside the page) are left to WebKit.

#include <string>
#include <vector>

#include "core/text.h"
#include "shell/glib_handles.h"
#include "shell/shell.h"
#include "shell/shell_answers.h"

namespace qm::shell {

namespace {

// The drag target that lists URIs. A drag offering it is treated as a file drag; any other drag is
// left to WebKit.
constexpr const char* kUriList = "text/uri-list";

// Walks the targets the drag source offers and stops at the first whose atom name is the URI list.
// The name is an owned string, freed by CharPtr.
bool carries_files(GdkDragContext* context) {
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    const CharPtr name(gdk_atom_name(GDK_POINTER_TO_ATOM(t->data)));
    if (g_strcmp0(name.get(), kUriList) == 0) return true;
  }
  return false;
}

// URIs that g_filename_from_uri rejects are skipped silently, so the result can be shorter than
// the URI list or empty.
std::vector<std::string> dropped_paths(GtkSelectionData* data) {
  std::vector<std::string> out;
  const StrvPtr uris(gtk_selection_data_get_uris(data));
  if (!uris) return out;
  for (gchar** u = uris.get(); *u; ++u) {
    const CharPtr path(g_filename_from_uri(*u, nullptr, nullptr));  // local files only
    if (path) out.push_back(lossy_utf8(path.get()));
  }
  return out;
}

// The first motion of a file drag only requests the URI data. "enter" is emitted when that data
// arrives, and "over" is held back until then, so the page never sees "over" before "enter".
gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (!carries_files(context)) return FALSE;
  DragState& drag = shell->drag();
  drag.x = x;
  drag.y = y;
  if (!drag.inside) {
    drag.inside = true;
    drag.enter_pending = true;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
  } else if (!drag.enter_pending) {
    shell->emit_on_main("drag-drop", drag_payload("over", {}, x, y));
  }
  // Answering COPY accepts the drag, and returning TRUE keeps WebKit from handling the motion.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void on_leave(GtkWidget*, GdkDragContext* context, guint, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  // A leave for a drag never marked inside, or for a drag without files, is ignored.
  if (!carries_files(context) || !shell->drag().inside) return;
  shell->drag().inside = false;
  // GTK sends a leave just before a drop: decide once the drop, if any, has been seen.
  g_idle_add(
      [](gpointer d) -> gboolean {
        auto* s = static_cast<Shell*>(d);
        // A drop, or a new motion that set inside again, cancels the leave. Otherwise any pending
        // enter is abandoned and "leave" goes out at the last known position.
        if (!s->drag().inside && !s->drag().dropping) {
          s->drag().enter_pending = false;
          s->emit_on_main("drag-drop", drag_payload("leave", {}, s->drag().x, s->drag().y));
        }
        return G_SOURCE_REMOVE;
      },
      shell);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (!carries_files(context)) return FALSE;
  // Setting dropping makes the data reply emit "drop" and stops the idle callback from sending
  // "leave".
  shell->drag().dropping = true;
  shell->drag().x = x;
  shell->drag().y = y;
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
  return TRUE;
}

// The signal also fires for data WebKit requested itself; only replies that dropping or
// enter_pending is waiting for are handled.
void on_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                      guint time, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  DragState& drag = shell->drag();
  if (!drag.dropping && !drag.enter_pending) return;  // not ours
  const std::vector<std::string> paths = dropped_paths(selection);
  if (drag.dropping) {
    // If the drop comes before the enter's data, the first reply sends both "enter" and "drop".
    // The reset below then makes the second reply return at the "not ours" check.
    if (drag.enter_pending) shell->emit_on_main("drag-drop", drag_payload("enter", paths, drag.x, drag.y));
    shell->emit_on_main("drag-drop", drag_payload("drop", paths, drag.x, drag.y));
    // Reports the drop as successful without deleting the source.
    gtk_drag_finish(context, TRUE, FALSE, time);
    drag = DragState{};
  } else {
    drag.enter_pending = false;
    shell->emit_on_main("drag-drop", drag_payload("enter", paths, drag.x, drag.y));
  }
  // Stops WebKit's own handler from receiving the URIs, so the page does not navigate to a dropped
  // file.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
}

}  // namespace

void install_drag_and_drop(Shell& shell) {
  GtkWidget* view = GTK_WIDGET(shell.view());
  // The Shell is passed as raw user data to all four handlers, so it must outlive the view.
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), &shell);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), &shell);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), &shell);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), &shell);
}

}  // namespace qm::shell
