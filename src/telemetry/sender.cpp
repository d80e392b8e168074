#include "telemetry/sender.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/text.h"

namespace qm {

namespace {

std::atomic<int> senders_alive{0};

std::mutex seam_mutex;
std::function<void(AnalyticsRequest)> sender_seam;

std::optional<std::string> first_env(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* v = std::getenv(name);
    if (!v || *v == '\0') continue;
    std::string_view text(v);
    if (lossy_utf8(text) != text) continue;
    return std::string(text);
  }
  return std::nullopt;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// libcurl's global set-up is not safe to race with the first easy handle; run it once on
// the caller's thread before any sender starts.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::optional<std::string> proxy_from_environment() {
  return first_env({"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"});
}

std::optional<std::string> no_proxy_from_environment() { return first_env({"NO_PROXY", "no_proxy"}); }

void send_analytics(const AnalyticsRequest& request) {
  init_curl_once();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return;
  std::unique_ptr<curl_slist, SlistDeleter> headers(
      curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"));
  if (!headers) return;
  // The proxy is chosen here from the environment, so libcurl's own reading of it (which
  // differs in order and in which names it honours) does not apply. A plain-http endpoint
  // is reached without any proxy: its address carries the API secret, which a proxy would
  // read in the clear.
  const bool encrypted = request.url.rfind("https://", 0) == 0;
  const std::string proxy = encrypted ? proxy_from_environment().value_or("") : "";
  const std::string no_proxy = encrypted ? no_proxy_from_environment().value_or("") : "*";

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(c, CURLOPT_NOPROXY, no_proxy.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Quillmark/" QM_VERSION);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
  // Whatever happens is dropped: a usage count never retries, queues or reports.
  (void)curl_easy_perform(c);
}

void start_sender(AnalyticsRequest request) {
  init_curl_once();
  senders_alive.fetch_add(1);
  try {
    std::thread([request = std::move(request)] {
      send_analytics(request);
      senders_alive.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    senders_alive.fetch_sub(1);
  }
}

int live_senders() { return senders_alive.load(); }

void set_sender_for_testing(std::function<void(AnalyticsRequest)> sender) {
  std::lock_guard lock(seam_mutex);
  sender_seam = std::move(sender);
}

void hand_to_sender(AnalyticsRequest request) {
  std::function<void(AnalyticsRequest)> seam;
  {
    std::lock_guard lock(seam_mutex);
    seam = sender_seam;
  }
  if (seam) return seam(std::move(request));
  start_sender(std::move(request));
}

}  // namespace qm
