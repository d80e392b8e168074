// A stand-in for the desktop's file manager on a private D-Bus session bus, for the
// end-to-end tests: it owns org.freedesktop.FileManager1 and holds every ShowItems call until
// the test lets it go.
//
// Usage: file_manager_stand_in <folder>
// Prints "ready" once the name is owned. A ShowItems call writes its addresses, one a line,
// to <folder>/show-items, then waits until <folder>/release exists: the call succeeds, or
// fails when that file holds "fail". Both files are removed when the call is answered.

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* kInterface =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startup_id' direction='in'/></method>"
    "</interface></node>";

std::string folder;

struct HeldCall {
  GDBusMethodInvocation* invocation;
};

gboolean check_release(gpointer data) {
  auto* held = static_cast<HeldCall*>(data);
  const std::string release = folder + "/release";
  if (!g_file_test(release.c_str(), G_FILE_TEST_EXISTS)) return G_SOURCE_CONTINUE;
  std::ifstream in(release);
  const std::string word((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  g_remove(release.c_str());
  g_remove((folder + "/show-items").c_str());
  if (word.rfind("fail", 0) == 0) {
    g_dbus_method_invocation_return_dbus_error(held->invocation, "org.freedesktop.DBus.Error.Failed",
                                               "the stand-in was told to fail");
  } else {
    g_dbus_method_invocation_return_value(held->invocation, nullptr);
  }
  delete held;
  return G_SOURCE_REMOVE;
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "ShowItems") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    return;
  }
  GVariantIter* uris = nullptr;
  const gchar* startup = nullptr;
  g_variant_get(parameters, "(as&s)", &uris, &startup);
  std::string lines;
  const gchar* uri = nullptr;
  while (g_variant_iter_next(uris, "&s", &uri)) lines += std::string(uri) + "\n";
  g_variant_iter_free(uris);
  // Written whole under another name first, so the test never reads half of it.
  const std::string partial = folder + "/show-items.partial";
  g_file_set_contents(partial.c_str(), lines.c_str(), static_cast<gssize>(lines.size()), nullptr);
  g_rename(partial.c_str(), (folder + "/show-items").c_str());
  g_timeout_add(20, check_release, new HeldCall{invocation});
}

void on_bus(GDBusConnection* bus, const gchar*, gpointer) {
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", info->interfaces[0], &vtable, nullptr,
                                    nullptr, nullptr);
  g_dbus_node_info_unref(info);
}

void on_name(GDBusConnection*, const gchar*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: file_manager_stand_in <folder>\n");
    return 2;
  }
  folder = argv[1];
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_bus,
                 on_name, on_name_lost, loop, nullptr);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 1;
}
