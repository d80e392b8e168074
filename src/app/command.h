#pragma once
// The seam between a shell (the desktop window, the headless runner, tests) and the command
// dispatcher: a message with its name, body and a reply channel answered exactly once.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json_read.h"

namespace qm {

class Store;

using Bytes = std::vector<std::uint8_t>;

// What a shell does with an answer. Implementations may be called from any thread.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void json(std::string text) = 0;   // a success value, serialised JSON
  virtual void bytes(Bytes data) = 0;        // a success value, raw bytes
  virtual void error(std::string text) = 0;  // an error text shown to the user unchanged
};

// Answers exactly once. A Responder dropped without an answer (a bug) answers a failure
// text rather than leaving the page's call open forever.
class Responder {
 public:
  Responder() = default;
  explicit Responder(std::shared_ptr<ReplySink> sink);
  Responder(Responder&&) noexcept;
  Responder& operator=(Responder&&) noexcept;
  ~Responder();

  void json(std::string text);
  void bytes(Bytes data);
  void error(std::string text);
  // Answers a text as a JSON string.
  void text(std::string_view value);
  void null() { json("null"); }
  bool answered() const { return !sink_; }

 private:
  std::shared_ptr<ReplySink> take();
  std::shared_ptr<ReplySink> sink_;
};

// The shell's application handle as the core sees it: managed state, events and folders.
class App {
 public:
  // Registers the Store; a Store already registered stays. Returns whether this one was taken.
  bool manage(std::shared_ptr<Store> store);
  std::shared_ptr<Store> store() const;

  using EventSink = std::function<void(std::string_view name, std::string payload_json)>;
  void set_event_sink(EventSink sink);
  void emit(std::string_view name, std::string payload_json) const;

  // The application's resource folder; none when it cannot be had.
  void set_resource_dir(std::optional<std::filesystem::path> dir);
  std::optional<std::filesystem::path> resource_dir() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<Store> store_;
  EventSink events_;
  std::optional<std::filesystem::path> resource_dir_;
};

struct CommandMessage {
  std::string name;
  // A parsed JSON value (normally the object of named arguments) or a raw byte payload.
  std::variant<json::Value, Bytes> body;
  Responder reply;
  std::shared_ptr<App> app;
};

}  // namespace qm
