/*
 * Builds the fixed application configuration and answers the shell's two permission questions:
 * whether a window may call an operation, and whether an address lies within the opener's scopes.
 * Operations are spelled "plugin:<group>|<name>" and are sorted once when built, which the binary
 * search in capability_allows relies on.
 */
#include "shell/app_config.h"

#include <algorithm>

namespace qm::shell {

namespace {

// What the page may call, by group. Window operations are read-only queries, plus the shell's
// own maximize toggle; nothing that resizes, moves, retitles or closes the window. The shell
// has no menus or tray, so those groups are not listed.
std::vector<std::string> granted_operations() {
  const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> groups = {
      {"app",
       {"name", "version", "identifier", "shell_version", "package_type", "register_listener", "remove_listener",
        "supports_multiple_windows"}},
      {"event", {"listen", "unlisten", "emit", "emit_to"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"path",
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute",
        "resolve_sidecar"}},
      {"resources", {"close"}},
      {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"window",
       {"get_all_windows",
        "inner_position",
        "outer_position",
        "inner_size",
        "outer_size",
        "scale_factor",
        "current_monitor",
        "primary_monitor",
        "available_monitors",
        "monitor_from_point",
        "cursor_position",
        "title",
        "theme",
        "is_visible",
        "is_focused",
        "is_enabled",
        "is_decorated",
        "is_resizable",
        "is_maximizable",
        "is_minimizable",
        "is_closable",
        "is_maximized",
        "is_minimized",
        "is_fullscreen",
        "is_always_on_top",
        "activity_name",
        "scene_identifier",
        "internal_toggle_maximize"}},
      {"dialog", {"message", "open", "save"}},
      {"opener", {"open_path", "open_url", "reveal_item_in_dir"}},
  };
  std::vector<std::string> out;
  // Flattens each group into full names: group "window" with "title" becomes
  // "plugin:window|title".
  for (const auto& [group, names] : groups) {
    for (std::string_view name : names) out.push_back("plugin:" + std::string(group) + "|" + std::string(name));
  }
  // The list must be sorted because capability_allows finds names by binary search, and that
  // search would miss granted operations in an unsorted list.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

AppConfig make_app_config() {
  AppConfig c;
  // The three integer fields repeat the parts of the version string, in order.
  c.product = ProductInfo{"Quillmark",
                          "quillmark",
                          "0.1.7",
                          0,
                          1,
                          7,
                          "Prepares legal document productions offline: redaction, Bates numbering and logs",
                          "com.quillmark.desktop"};
  WindowConfig w;
  w.label = "main";
  w.page = "index.html";
  w.title = "Quillmark";
  w.width = 1280;
  w.height = 820;
  w.min_width = 800;
  w.min_height = 600;
  w.centered = true;
  c.windows.push_back(w);
  // There is no script-src here: page_policy adds one with 'self' and the page's script hashes
  // whenever an HTML page is served.
  c.policy =
      "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; "
      "connect-src ipc: http://ipc.localhost";
  c.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};
  // Grants the operations to the window labelled "main" alone, and lets the opener open mail,
  // telephone and web addresses.
  c.capability = Capability{"main", granted_operations(), {"mailto:*", "tel:*", "http://*", "https://*"}};
  return c;
}

bool capability_allows(const Capability& capability, std::string_view window, std::string_view operation) {
  // The window label must match exactly; any other window is refused every operation.
  if (window != capability.window) return false;
  return std::binary_search(capability.operations.begin(), capability.operations.end(), operation);
}

bool url_in_scope(const Capability& capability, std::string_view url) {
  for (const std::string& pattern : capability.open_url_scopes) {
    // Every scope is a fixed prefix followed by one "*".
    std::string_view prefix = std::string_view(pattern).substr(0, pattern.size() - 1);
    if (url.size() > prefix.size() && url.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

std::string not_allowed_text(std::string_view operation, std::string_view window) {
  // For operation plugin:window|close on window main, the text names both, with the window in
  // quotes.
  return std::string(operation) + " not allowed on window \"" + std::string(window) +
         "\": the application's capability does not grant it";
}

}  // namespace qm::shell
