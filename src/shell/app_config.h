#pragma once
// The fixed description of the application that the shell needs before it opens anything:
// identity, the one window, the page's content-security policy, icons and the capability set
// that decides which of the shell's own operations the page may call.

#include <string>
#include <string_view>
#include <vector>

namespace qm::shell {

// The page's origin and the command channel's.
inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kAppOrigin = "app://localhost";
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";

struct ProductInfo {
  std::string name;     // "Quillmark"
  std::string package;  // "quillmark"
  std::string version;  // "0.1.7"
  int major = 0, minor = 0, patch = 0;
  std::string description;
  std::string identifier;  // reverse-domain application identifier
};

struct WindowConfig {
  std::string label;  // "main"
  std::string page;   // embedded page the window shows
  std::string title;
  double width = 0, height = 0;
  double min_width = 0, min_height = 0;
  bool centered = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool focused = true, visible = true, decorations = true;
  bool file_drop = true;  // drags and drops of files reach the page as events
};

// One capability: the operations a window showing the app's own page may call, and the
// scopes of the opener's operations.
struct Capability {
  std::string window;                        // "main"
  std::vector<std::string> operations;       // "plugin:<group>|<operation>", sorted
  std::vector<std::string> open_url_scopes;  // glob patterns: "mailto:*", ...
};

struct AppConfig {
  ProductInfo product;
  std::vector<WindowConfig> windows;
  std::string policy;              // content-security policy before script hashes
  std::vector<std::string> icons;  // package icons, in order
  Capability capability;
};

AppConfig make_app_config();

// Whether the page shown in `window` may call the shell operation `operation`.
bool capability_allows(const Capability& capability, std::string_view window, std::string_view operation);

// Whether an address may be opened by the opener's open-address operation.
bool url_in_scope(const Capability& capability, std::string_view url);

// The error a refused shell operation answers.
std::string not_allowed_text(std::string_view operation, std::string_view window);

}  // namespace qm::shell
