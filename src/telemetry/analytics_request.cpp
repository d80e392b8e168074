/*
 * Turns the settings and one event into the request's two parts. collection_url checks the host's
 * scheme and builds the address, and analytics_body writes the JSON body with the params in map
 * order.
 */
#include "telemetry/analytics_request.h"

#include "core/json_write.h"

namespace qm {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The host of "http://host[:port][/...]" is a loopback name or address.
bool is_loopback_base(std::string_view rest) {
  // The authority ends at the first '/', '?' or '#', or runs to the end when there is none, and
  // any '@' is refused. E.g. "localhost:8080/x" gives host "localhost", while "127.0.0.1.example"
  // is compared whole and fails.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host;
  if (starts_with(authority, "[")) {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

void write_param(json::Writer& w, const json::Value& v) {
  // Unsigned is tested before signed, so a value held as unsigned goes out through u64 rather than
  // being read as int64.
  if (v.is_number_unsigned()) {
    w.u64(v.get<std::uint64_t>());
  } else if (v.is_number_integer()) {
    w.i64(v.get<std::int64_t>());
  } else if (v.is_number_float()) {
    w.raw(json::describe_f64(v.get<double>()));
  } else {
    w.string(v.get<std::string>());
  }
}

}  // namespace

std::optional<std::string> collection_url(const AnalyticsConfig& config) {
  std::string_view host = config.host;
  if (host.empty()) return std::nullopt;
  std::string base;
  if (starts_with(host, "https://")) {
    base = host;
  } else if (starts_with(host, "http://")) {
    if (!is_loopback_base(host.substr(7))) return std::nullopt;
    base = host;
  } else if (host.find("://") != std::string_view::npos) {
    return std::nullopt;
  } else {
    base = "https://" + std::string(host);
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/mp/collect?measurement_id=" + config.measurement_id + "&api_secret=" + config.api_secret;
}

std::string analytics_body(std::string_view client_id, std::string_view event, const EventParams& params) {
  std::string out;
  json::Writer w(out, true);
  w.begin_object();
  w.key("client_id").string(client_id);
  w.key("events").begin_array();
  w.begin_object();
  w.key("name").string(event);
  w.key("params").begin_object();
  for (const auto& [name, value] : params) {
    w.key(name);
    write_param(w, value);
  }
  w.end_object();
  w.end_object();
  w.end_array();
  w.key("non_personalized_ads").boolean(true);
  w.end_object();
  return out;
}

}  // namespace qm
