/*
 * Delivers each command's answer and holds the shell's shared state. A Responder keeps its sink
 * until the first answer, which take() moves out so that later answers do nothing. A sink still
 * held at destruction, or replaced by move assignment, gets a failure text. App guards its store,
 * event sink and resource folder with one mutex.
 */
#include "app/command.h"

#include "core/json_write.h"

namespace qm {

Responder::Responder(std::shared_ptr<ReplySink> sink) : sink_(std::move(sink)) {}

Responder::Responder(Responder&& other) noexcept : sink_(std::move(other.sink_)) {}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // The unanswered call being replaced still gets its failure text instead of staying open.
    if (sink_) sink_->error("The command ended without an answer.");
    sink_ = std::move(other.sink_);
  }
  return *this;
}

Responder::~Responder() {
  if (sink_) sink_->error("The command ended without an answer.");
}

std::shared_ptr<ReplySink> Responder::take() { return std::move(sink_); }

void Responder::json(std::string text) {
  if (auto s = take()) s->json(std::move(text));
}

void Responder::bytes(Bytes data) {
  if (auto s = take()) s->bytes(std::move(data));
}

void Responder::error(std::string text) {
  if (auto s = take()) s->error(std::move(text));
}

void Responder::text(std::string_view value) {
  std::string out;
  json::write_string(out, value);
  json(std::move(out));
}

bool App::manage(std::shared_ptr<Store> store) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (store_) return false;
  store_ = std::move(store);
  return true;
}

std::shared_ptr<Store> App::store() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return store_;
}

void App::set_event_sink(EventSink sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_ = std::move(sink);
}

void App::emit(std::string_view name, std::string payload_json) const {
  EventSink sink;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The sink is copied under the lock and called outside it, so a sink that calls back into App
    // does not block on the non-recursive mutex.
    sink = events_;
  }
  if (sink) sink(name, std::move(payload_json));
}

void App::set_resource_dir(std::optional<std::filesystem::path> dir) {
  std::lock_guard<std::mutex> lock(mutex_);
  resource_dir_ = std::move(dir);
}

std::optional<std::filesystem::path> App::resource_dir() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return resource_dir_;
}

}  // namespace qm
