#pragma once
// Serving the embedded page: which file a request address names, its content type, and the
// content-security policy of HTML pages (the configured policy plus the script hashes).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command.h"
#include "shell/embedded_assets.h"

namespace qm::shell {

struct ServedFile {
  int status = 200;
  std::string content_type;
  Bytes body;
  std::optional<std::string> policy;  // the Content-Security-Policy header, HTML only
};

// The path a request address names: up to the first "?" or "#", the part after the app's
// origin (empty for any other origin), one trailing "/" dropped, percent escapes decoded, one
// leading "/" dropped; empty means "index.html".
std::string request_path(std::string_view address);

// The key served for a path: the path itself, then path + ".html", then path + "/index.html",
// then "/index.html"; nothing when even that is missing.
std::optional<std::string> resolve_key(std::string_view path, const EmbeddedAssets& assets);

// The content type: from the bytes where they are recognisable, else from the extension.
std::string content_type_for(std::string_view key, const Bytes& body);

// The configured policy with "script-src" made of "'self'" and the hashes.
std::string page_policy(std::string_view configured, const std::vector<std::string>& script_hashes);

ServedFile serve(const EmbeddedAssets& assets, std::string_view configured_policy, std::string_view address);

}  // namespace qm::shell
