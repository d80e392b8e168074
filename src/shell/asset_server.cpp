#include "shell/asset_server.h"

#include <algorithm>
#include <utility>

#include "shell/app_config.h"
#include "shell/percent_decode.h"

namespace qm::shell {

namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool starts_with_bytes(const Bytes& b, std::string_view magic, std::size_t at = 0) {
  if (b.size() < at + magic.size()) return false;
  // Compares byte by byte from offset `at`; a body shorter than `at` plus the magic never matches.
  return std::equal(magic.begin(), magic.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char m, std::uint8_t c) { return static_cast<std::uint8_t>(m) == c; });
}

// Directives in their written order, each with its sources.
using Directives = std::vector<std::pair<std::string, std::vector<std::string>>>;

Directives parse_policy(std::string_view text) {
  Directives out;
  std::size_t start = 0;
  // Splits on ';' and then on spaces; the <= also reads the empty part after a trailing ';', and
  // empty parts never become directives.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::vector<std::string> words;
    std::string_view part = text.substr(start, end - start);
    std::size_t i = 0;
    while (i < part.size()) {
      while (i < part.size() && part[i] == ' ') ++i;
      std::size_t j = i;
      while (j < part.size() && part[j] != ' ') ++j;
      if (j > i) words.emplace_back(part.substr(i, j - i));
      i = j;
    }
    if (!words.empty()) {
      // The first word is the directive's name and the rest are its sources: "img-src 'self'
      // blob:" gives img-src with two sources.
      std::string name = words.front();
      words.erase(words.begin());
      out.emplace_back(std::move(name), std::move(words));
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string request_path(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  std::string_view path;
  // Any other origin leaves the path empty, which serves index.html.
  if (address.substr(0, kAppOrigin.size()) == kAppOrigin) path = address.substr(kAppOrigin.size());
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (!decoded.empty() && decoded.front() == '/') decoded.erase(0, 1);
  if (decoded.empty()) decoded = "index.html";
  return decoded;
}

std::optional<std::string> resolve_key(std::string_view path, const EmbeddedAssets& assets) {
  const std::string base = "/" + std::string(path);
  // The last fallback sends any unknown path to the index page; "about" tries "/about",
  // "/about.html", "/about/index.html" and then "/index.html", and the first one present wins.
  for (std::string key : {base, base + ".html", base + "/index.html", std::string("/index.html")}) {
    if (assets.contains(key)) return key;
  }
  return std::nullopt;
}

std::string content_type_for(std::string_view key, const Bytes& body) {
  // Magic bytes win over the extension, so PNG data stored under .txt is served as image/png.
  if (starts_with_bytes(body, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts_with_bytes(body, "\xff\xd8\xff")) return "image/jpeg";
  if (starts_with_bytes(body, "GIF87a") || starts_with_bytes(body, "GIF89a")) return "image/gif";
  // WebP data starts with RIFF and has WEBP at byte 8.
  if (starts_with_bytes(body, "RIFF") && starts_with_bytes(body, "WEBP", 8)) return "image/webp";
  if (starts_with_bytes(body, "wOF2")) return "font/woff2";
  if (starts_with_bytes(body, "wOFF")) return "font/woff";
  static const std::pair<std::string_view, std::string_view> by_extension[] = {
      {".html", "text/html"},        {".js", "text/javascript"},
      {".mjs", "text/javascript"},   {".css", "text/css"},
      {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".ico", "image/vnd.microsoft.icon"},
      {".txt", "text/plain"},        {".woff2", "font/woff2"},
      {".woff", "font/woff"},        {".webmanifest", "application/manifest+json"},
  };
  for (const auto& [ext, type] : by_extension) {
    if (ends_with(key, ext)) return std::string(type);
  }
  return "application/octet-stream";
}

std::string page_policy(std::string_view configured, const std::vector<std::string>& script_hashes) {
  Directives directives = parse_policy(configured);
  auto script =
      std::find_if(directives.begin(), directives.end(), [](const auto& d) { return d.first == "script-src"; });
  // When there is no script-src, one is appended last, holding only 'self' and the hashes.
  if (script == directives.end()) {
    directives.emplace_back("script-src", std::vector<std::string>{});
    script = directives.end() - 1;
  }
  std::vector<std::string>& sources = script->second;
  // 'self' goes first unless it is already present; hashes keep their order and duplicates are
  // skipped.
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) sources.insert(sources.begin(), "'self'");
  for (const std::string& h : script_hashes) {
    if (std::find(sources.begin(), sources.end(), h) == sources.end()) sources.push_back(h);
  }
  std::string out;
  for (const auto& [name, values] : directives) {
    if (!out.empty()) out += "; ";
    out += name;
    for (const std::string& v : values) out += " " + v;
  }
  return out;
}

ServedFile serve(const EmbeddedAssets& assets, std::string_view configured_policy, std::string_view address) {
  ServedFile out;
  const std::string path = request_path(address);
  std::optional<std::string> key = resolve_key(path, assets);
  // When no key is found, the case is treated like an asset reported absent and ends in the same
  // 500 reply.
  Result<std::optional<Bytes>> bytes = key ? assets.get(*key) : Result<std::optional<Bytes>>(std::optional<Bytes>());
  if (!bytes.ok() || !*bytes) {
    std::string text =
        !bytes.ok() ? bytes.error() : "the page index.html is missing from the embedded files (asked for " + path + ")";
    out.status = 500;
    out.content_type = "text/plain";
    out.body.assign(text.begin(), text.end());
    return out;
  }
  out.body = std::move(**bytes);
  out.content_type = content_type_for(*key, out.body);
  // Only keys ending in .html get a policy, built from that file's own script hashes.
  if (ends_with(*key, ".html")) out.policy = page_policy(configured_policy, assets.hashes_for(*key));
  return out;
}

}  // namespace qm::shell
