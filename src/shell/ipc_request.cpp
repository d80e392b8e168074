#include "shell/ipc_request.h"

#include <cstring>

#include "shell/app_config.h"

namespace qm::shell {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> command_from_address(std::string_view address) {
  const std::string prefix = std::string(kIpcOrigin) + "/";
  if (address.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view encoded = address.substr(prefix.size());
  encoded = encoded.substr(0, encoded.find_first_of("?#"));
  std::string name;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%') {
      if (i + 2 >= encoded.size() || hex_value(encoded[i + 1]) < 0 || hex_value(encoded[i + 2]) < 0) return std::nullopt;
      name += static_cast<char>(hex_value(encoded[i + 1]) * 16 + hex_value(encoded[i + 2]));
      i += 2;
    } else {
      name += encoded[i];
    }
  }
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  return name;
}

bool is_app_origin(const char* origin_header) {
  return origin_header != nullptr && std::string_view(origin_header) == kAppOrigin;
}

Result<std::variant<json::Value, Bytes>> read_body(std::string_view content_type, Bytes body) {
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
