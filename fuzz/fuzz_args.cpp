// Command argument decoding through the dispatcher. Input: the command name on the first
// line, then the argument body; a body that is not JSON is sent as a raw byte payload. A name
// starting with "!" is sent to an application without a registered Store.
//
// The commands here decode the argument lists of the application's table with the same
// decoders and answer what they decoded; every dispatched message must be answered exactly
// once, with the decoded values or one of the command channel's own texts.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/args.h"
#include "app/dispatcher.h"
#include "app/runtime.h"
#include "core/json_read.h"
#include "core/json_write.h"
#include "fuzz_check.h"
#include "produce/job.h"
#include "state/store.h"

namespace {

using namespace qm;

// A reply sink that counts every answer it gets and keeps only the kind and text of the latest
// one. The mutex and condition variable let the fuzz entry block until the dispatched handler
// answers, whichever thread records that answer.
class CountingSink : public ReplySink {
 public:
  void json(std::string text) override { record(false, std::move(text)); }
  // A raw byte reply is stored as text byte for byte and counts as a non-error answer, like a JSON
  // one.
  void bytes(Bytes data) override { record(false, std::string(data.begin(), data.end())); }
  void error(std::string text) override { record(true, std::move(text)); }

  // Waits for the first answer; a second one would still be counted.
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return count_ > 0; });
  }
  int count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }
  bool is_error() {
    std::lock_guard<std::mutex> lock(mutex_);
    return is_error_;
  }
  std::string text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  // Each answer raises the count and overwrites the previous kind and text, so a second answer
  // shows up as a count of 2 rather than vanishing.
  void record(bool is_error, std::string text) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
      is_error_ = is_error;
      text_ = std::move(text);
    }
    // Notifying after the lock is released lets the woken waiter take the mutex at once.
    done_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable done_;
  int count_ = 0;
  bool is_error_ = false;
  std::string text_;
};

// Decodes the arguments in order and answers them as one JSON object; the first failure is
// answered as it stands.
struct Decoded {
  // Replies go through this message's responder, so a Decoded must not outlive the message it was
  // built on.
  CommandMessage& msg;
  std::string out;
  // The writer appends into `out`, which works only because `out` is declared, and so constructed,
  // before `writer`.
  json::Writer writer{out};
  bool failed = false;

  // The object is opened here, so `answer` only has to close it. A command with no arguments, such
  // as "history", answers `{}`.
  explicit Decoded(CommandMessage& m) : msg(m) { writer.begin_object(); }

  template <class R, class Write>
  Decoded& take(std::string_view key, R result, Write write) {
    // After the first failure every later take is skipped. For example, a bad "page" for
    // page_image sends one error and never decodes "width", so no JSON reply follows.
    if (failed) return *this;
    if (!result.ok()) {
      failed = true;
      // The decoder's error text is forwarded unchanged; the fuzz entry later requires it to be
      // the invalid-args text naming the command.
      msg.reply.error(result.error());
      return *this;
    }
    writer.key(key);
    write(*result);
    return *this;
  }
  Decoded& text(std::string_view key) {
    return take(key, arg_string(msg, key), [&](const std::string& s) { writer.string(s); });
  }
  Decoded& boolean(std::string_view key) {
    return take(key, arg_bool(msg, key), [&](bool b) { writer.boolean(b); });
  }
  Decoded& u16(std::string_view key) {
    // The 16-bit value is widened and written as an unsigned 64-bit number.
    return take(key, arg_u16(msg, key), [&](std::uint16_t v) { writer.u64(v); });
  }
  Decoded& i32(std::string_view key) {
    return take(key, arg_i32(msg, key), [&](std::int32_t v) { writer.i64(v); });
  }
  Decoded& strings(std::string_view key) {
    return take(key, arg_strings(msg, key), [&](const std::vector<std::string>& list) {
      writer.begin_array();
      for (const std::string& s : list) writer.string(s);
      writer.end_array();
    });
  }
  // The map itself is not echoed: only its size is written, or null when the argument is absent.
  Decoded& optional_map(std::string_view key) {
    return take(key, arg_optional_map(msg, key), [&](const std::optional<json::Value>& map) {
      if (map)
        writer.u64(map->size());
      else
        writer.null();
    });
  }
  Decoded& job(std::string_view key) {
    // A decoded job is answered with its count of documents only.
    return take(key, arg(msg, key, Job::deserialize), [&](const Job& job) { writer.u64(job.docs.size()); });
  }
  // On failure the error has already been sent, so nothing more is written. Otherwise the object
  // is closed and sent as the single answer.
  void answer() {
    if (failed) return;
    writer.end_object();
    msg.reply.json(std::move(out));
  }
};

using Decoding = void (*)(Decoded&);

// `document` chooses the handler slot: document commands get a handler without a Store, and the
// others get one that takes the Store.
struct TestCommand {
  const char* name;
  bool document;
  Decoding decode;
};

// The argument lists of the application's commands, in their decoding order.
const TestCommand kCommands[] = {
    {"doc_info", true, [](Decoded& d) { d.text("path").answer(); }},
    {"page_image", true, [](Decoded& d) { d.text("path").u16("page").i32("width").answer(); }},
    {"page_words", true, [](Decoded& d) { d.text("path").u16("page").answer(); }},
    {"scan", true, [](Decoded& d) { d.text("path").strings("kinds").strings("terms").answer(); }},
    {"produce", true, [](Decoded& d) { d.job("job").answer(); }},
    {"sample_pdf", true, [](Decoded& d) { d.answer(); }},
    {"track", false, [](Decoded& d) { d.text("event").optional_map("props").answer(); }},
    {"history", false, [](Decoded& d) { d.answer(); }},
    {"output_root", false, [](Decoded& d) { d.answer(); }},
    {"set_settings", false, [](Decoded& d) { d.boolean("telemetry").answer(); }},
    {"set_output_root", false, [](Decoded& d) { d.text("path").answer(); }},
    {"forget_production", false, [](Decoded& d) { d.text("folder").answer(); }},
    {"settings", false, [](Decoded& d) { d.answer(); }},
    {"rating_offer", false, [](Decoded& d) { d.answer(); }},
    {"rate_app", false, [](Decoded& d) { d.boolean("rate").answer(); }},
};

// The dispatcher is built once, on first use, and shared by every fuzz input.
const Dispatcher& dispatcher() {
  static const Dispatcher d = [] {
    std::vector<CommandSpec> specs;
    for (const TestCommand& c : kCommands) {
      Decoding decode = c.decode;
      if (c.document) {
        // Document commands fill the last slot and leave the Store slot null; store commands do
        // the reverse. The decode function pointer is captured by value into each handler.
        specs.push_back({c.name, nullptr, [decode](CommandMessage& msg) {
                           Decoded decoded(msg);
                           decode(decoded);
                         }});
      } else {
        specs.push_back({c.name,
                         [decode](CommandMessage& msg, Store&) {
                           Decoded decoded(msg);
                           decode(decoded);
                         },
                         nullptr});
      }
    }
    return Dispatcher(std::move(specs));
  }();
  return d;
}

// A linear search by name, used only to predict whether the dispatcher will take a message.
const TestCommand* find(std::string_view name) {
  for (const TestCommand& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Without a line feed, the whole input is the name and the body is empty. For example,
  // "!track\n{}" gives the name "track" with no Store.
  const std::size_t eol = input.find('\n');
  std::string_view name = input.substr(0, eol);
  const std::string_view body = eol == std::string_view::npos ? std::string_view() : input.substr(eol + 1);
  const bool with_store = !(name.size() > 0 && name[0] == '!');
  if (!with_store) name.remove_prefix(1);

  // One Store is shared across inputs. A fresh App is made for each input and manages the Store
  // only when the name has no "!" prefix.
  static const auto store = std::make_shared<Store>("/nonexistent/state.json", State{});
  auto app = std::make_shared<App>();
  if (with_store) app->manage(store);

  CommandMessage msg;
  msg.name = std::string(name);
  // A body that parses as JSON is sent as that value; anything else is sent as the raw bytes of
  // the body.
  if (auto value = json::parse(body)) {
    msg.body = std::move(*value);
  } else {
    msg.body = Bytes(body.begin(), body.end());
  }
  msg.app = app;
  auto sink = std::make_shared<CountingSink>();
  msg.reply = Responder(sink);

  // The lookup runs before dispatch because `msg` is moved into it.
  const TestCommand* command = find(name);
  const bool taken = dispatcher().dispatch(std::move(msg));
  QM_FUZZ_CHECK(taken == (command != nullptr), "exactly the table's names are taken");
  if (!taken) {
    QM_FUZZ_CHECK(sink->count() == 0, "a refused message is not answered by the dispatcher");
    return 0;
  }
  // The count is checked only once the first answer has arrived.
  sink->wait();
  QM_FUZZ_CHECK(sink->count() == 1, "a taken message is answered once");
  const std::string text = sink->text();
  // A successful answer is possible only for a document command or when a Store is managed.
  // Duplicate keys are rejected, so each argument must be written once.
  if (!sink->is_error()) {
    QM_FUZZ_CHECK(command->document || with_store, "a store command without a Store fails");
    auto reply = json::parse(text, {.reject_duplicate_keys = true});
    QM_FUZZ_CHECK(reply && reply->is_object(), "a decoded answer is one JSON object");
    return 0;
  }
  // A store command without a Store must fail with exactly the missing-Store text for its name.
  if (!command->document && !with_store) {
    QM_FUZZ_CHECK(text == state_not_managed_text(name), "the missing Store text");
    return 0;
  }
  // Every other error must be the invalid-args text naming this command.
  const std::string prefix = "invalid args `";
  const std::string for_command = "` for command `" + std::string(name) + "`: ";
  QM_FUZZ_CHECK(qm::fuzz::starts_with(text, prefix) && text.find(for_command) != std::string::npos,
                "a decoding failure is the invalid-args text");
  return 0;
}
