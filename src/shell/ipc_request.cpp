/*
 * Parses one command request: the command name from its address, the exact Origin check, and the
 * argument body as raw bytes or JSON.
 */
#include "shell/ipc_request.h"

#include <cstring>

#include "core/path_text.h"
#include "shell/app_config.h"
#include "shell/percent_decode.h"

namespace qm::shell {

std::optional<std::string> command_from_address(std::string_view address) {
  const std::string prefix = std::string(kIpcOrigin) + "/";
  if (address.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view encoded = address.substr(prefix.size());
  encoded = encoded.substr(0, encoded.find_first_of("?#"));
  std::optional<std::string> name = percent_decode_strict(encoded);
  // A strict decode failure, an empty name or a name containing NUL yields nothing.
  if (!name || name->empty() || holds_nul(*name)) return std::nullopt;
  return name;
}

bool is_app_origin(const char* origin_header) {
  return origin_header != nullptr && std::string_view(origin_header) == kAppOrigin;
}

Result<std::variant<json::Value, Bytes>> read_body(std::string_view content_type, Bytes body) {
  // Parameters after ';' are ignored, so "application/octet-stream; x=y" is still raw bytes. Every
  // other type is parsed as JSON.
  const std::string_view type = content_type.substr(0, content_type.find(';'));
  if (type == "application/octet-stream") return std::variant<json::Value, Bytes>(std::move(body));
  if (body.empty()) return std::variant<json::Value, Bytes>(json::Value::object());
  std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  std::optional<json::Value> value = json::parse(text);
  if (!value) return fail("the command's arguments are not valid JSON");
  return std::variant<json::Value, Bytes>(std::move(*value));
}

std::string foreign_origin_text() {
  return "Commands are accepted only from the application's own page (" + std::string(kAppOrigin) + ")";
}

}  // namespace qm::shell
