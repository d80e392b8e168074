/*
 * Drives the command dispatcher from a text stream. Each input line is parsed as a JSON request,
 * turned into a CommandMessage whose reply goes to a LineSink, and dispatched. Every sink writes
 * through one shared Output, which serialises lines across task threads and counts the requests
 * still unanswered, so the run can wait for all of them. Events the App emits go through the same
 * Output as event lines.
 */
#include "app/invoke_runner.h"

#include <condition_variable>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "app/command.h"
#include "app/dispatcher.h"
#include "app/startup.h"
#include "core/json_write.h"
#include "core/sha256.h"
#include "pdf/pdfium_binding.h"

namespace qm {

namespace {

// Serialises output lines and counts outstanding answers.
class Output {
 public:
  Output(std::ostream& out, std::optional<std::filesystem::path> save_dir)
      : out_(out), save_dir_(std::move(save_dir)) {}

  void line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    out_ << text << '\n';
    out_.flush();
  }

  // Called before the request is dispatched, so the count already includes a request whose task
  // answers at once.
  void expect() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++pending_;
  }

  // Writing the line and decrementing the count under one lock means wait_all cannot return before
  // this answer's line is written.
  void answered(const std::string& text) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      out_ << text << '\n';
      out_.flush();
      --pending_;
    }
    done_.notify_all();
  }

  void wait_all() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
  }

  const std::optional<std::filesystem::path>& save_dir() const { return save_dir_; }

 private:
  std::ostream& out_;
  std::optional<std::filesystem::path> save_dir_;
  std::mutex mutex_;
  std::condition_variable done_;
  // Only answers change this count; event lines do not.
  long pending_ = 0;
};

class LineSink : public ReplySink {
 public:
  LineSink(std::shared_ptr<Output> output, long id) : output_(std::move(output)), id_(id) {}

  void json(std::string text) override { output_->answered(invoke_line::ok(id_, text)); }
  // When a save folder is set, the raw bytes are also written to <id>.bin there; the answer line
  // carries only the size and the SHA-256 digest.
  void bytes(Bytes data) override {
    std::string_view view(reinterpret_cast<const char*>(data.data()), data.size());
    if (const auto& dir = output_->save_dir()) {
      std::ofstream f(*dir / (std::to_string(id_) + ".bin"), std::ios::binary);
      f.write(view.data(), static_cast<std::streamsize>(view.size()));
    }
    output_->answered(invoke_line::bytes(id_, data.size(), sha256_hex(view)));
  }
  void error(std::string text) override { output_->answered(invoke_line::error(id_, text)); }

 private:
  std::shared_ptr<Output> output_;
  long id_;
};

// Standard base64 alphabet; decoding stops at the first '=' and drops leftover bits that do not
// fill a byte. For "TWE=": T and W give 12 bits and emit 77 ('M'); E brings the total to 10 bits
// and emits 97 ('a'); '=' ends it, giving "Ma".
std::optional<Bytes> decode_base64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  Bytes out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    int v = value(c);
    // Any other character, whitespace included, fails the whole request.
    if (v < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace

namespace invoke_line {

std::string ok(long id, std::string_view answer_json) {
  std::string out;
  json::Writer(out, json::Writer::Layout::spaced)
      .begin_object()
      .key("id")
      .i64(id)
      .key("ok")
      .raw(answer_json)
      .end_object();
  return out;
}

std::string bytes(long id, std::size_t size, std::string_view digest_hex) {
  std::string out;
  json::Writer(out, json::Writer::Layout::spaced)
      .begin_object()
      .key("id")
      .i64(id)
      .key("bytes")
      .u64(size)
      .key("sha256")
      .string(digest_hex)
      .end_object();
  return out;
}

std::string error(long id, std::string_view text) {
  std::string out;
  json::Writer(out, json::Writer::Layout::spaced).begin_object().key("id").i64(id).key("err").string(text).end_object();
  return out;
}

std::string event(std::string_view name, std::string_view payload_json) {
  std::string out;
  json::Writer(out, json::Writer::Layout::spaced)
      .begin_object()
      .key("event")
      .string(name)
      .key("payload")
      .raw(payload_json)
      .end_object();
  return out;
}

}  // namespace invoke_line

int run_invoke(std::istream& in, std::ostream& out, const InvokeOptions& options) {
  auto app = std::make_shared<App>();
  app->set_resource_dir(pdf::default_resource_dir());
  auto output = std::make_shared<Output>(out, options.save_bytes_dir);
  app->set_event_sink(
      [output](std::string_view name, std::string payload) { output->line(invoke_line::event(name, payload)); });

  Result<void> started = setup(*app);
  if (!started.ok()) {
    out << started.error() << '\n';
    out.flush();
    return 1;
  }

  std::string line;
  long id = 0;
  while (std::getline(in, line)) {
    // Every input line takes an id, malformed ones too, so the ids are the 1-based line numbers.
    ++id;
    // Counted before any answer path, including the error replies below, each of which decrements
    // it.
    output->expect();
    auto sink = std::make_shared<LineSink>(output, id);
    auto request = json::parse(line);
    if (!request || !request->is_object() || !request->contains("cmd") || !(*request)["cmd"].is_string()) {
      sink->error("invalid request line: expected {\"cmd\": \"...\", \"args\": ...}");
      continue;
    }
    CommandMessage msg;
    msg.name = (*request)["cmd"].get<std::string>();
    msg.app = app;
    // "bytes" takes precedence over "args"; when neither is present, the body is an empty object.
    if (request->contains("bytes")) {
      const json::Value& b = (*request)["bytes"];
      auto decoded = b.is_string() ? decode_base64(b.get<std::string>()) : std::nullopt;
      if (!decoded) {
        sink->error("invalid request line: \"bytes\" must be base64 text");
        continue;
      }
      msg.body = std::move(*decoded);
    } else if (request->contains("args")) {
      msg.body = (*request)["args"];
    } else {
      msg.body = json::Value::object();
    }
    msg.reply = Responder(sink);
    // When dispatch returns false, the message was left untouched, so its name and reply can still
    // be used here.
    if (!dispatch_command(std::move(msg))) msg.reply.error(not_found_text(msg.name));
    if (options.serial) output->wait_all();
  }
  // Input has ended; every answer line is written before the exit status is returned.
  output->wait_all();
  return 0;
}

}  // namespace qm
