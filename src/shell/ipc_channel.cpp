#include "shell/ipc_channel.h"

#include <exception>
#include <iostream>
#include <thread>

#include "app/dispatcher.h"
#include "shell/app_config.h"
#include "shell/glib_handles.h"
#include "shell/ipc_request.h"
#include "shell/request_body.h"
#include "shell/shell.h"

namespace qm::shell {

namespace {

Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Status of an error answer: the page reads the text from the body.
constexpr int kErrorStatus = 400;

// Carries one answer to the main loop. It owns the request reference and the body, and is deleted
// by the destroy notify passed with it.
struct PendingAnswer {
  ObjectPtr<WebKitURISchemeRequest> request;
  int status;
  const char* content_type;
  Bytes body;
};

Result<Bytes> read_request_body(WebKitURISchemeRequest* request) {
  // The body stream is held in ObjectPtr, and its reference is dropped after reading.
  ObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  return read_request_stream(stream.get());
}

// For tests driven by WebDriver only: an event emitted from a worker thread of its own, the
// way a production reports progress.
void emit_from_worker(Shell& shell, CommandMessage&& msg) {
  const json::Value* body = std::get_if<json::Value>(&msg.body);
  // The body must be a JSON object with a string "event". The payload is re-serialised, and an
  // absent payload becomes "null".
  if (!body || !body->is_object() || !body->contains("event") || !(*body)["event"].is_string()) {
    msg.reply.error("expected {event, payload}");
    return;
  }
  std::string event = (*body)["event"].get<std::string>();
  std::string payload = body->contains("payload") ? (*body)["payload"].dump() : "null";
  std::shared_ptr<App> app = shell.app();
  // The thread holds its own App pointer and the moved reply, so the event and the answer both
  // come from a thread other than the main one.
  std::thread([app, event = std::move(event), payload = std::move(payload), reply = std::move(msg.reply)]() mutable {
    app->emit(event, payload);
    reply.null();
  }).detach();
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  // A missing method becomes empty and, after the origin check, gets the 405 answer.
  const std::string_view method =
      webkit_uri_scheme_request_get_http_method(request) ? webkit_uri_scheme_request_get_http_method(request) : "";
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;

  // Nothing runs for another page, another web view or another origin.
  if (!is_app_origin(origin) || webkit_uri_scheme_request_get_web_view(request) != shell->view()) {
    // Refusals are finished directly, with no IpcReply, so they never pass through the main-loop
    // hand-off.
    IpcReply::finish(request, 403, "text/plain; charset=utf-8", to_bytes(foreign_origin_text()));
    return;
  }
  if (method == "OPTIONS") {
    // The preflight gets 204 with an empty body; finish adds the CORS headers.
    IpcReply::finish(request, 204, "text/plain", {});
    return;
  }
  if (method != "POST") {
    IpcReply::finish(request, 405, "text/plain; charset=utf-8", to_bytes("Commands are sent with POST"));
    return;
  }

  // From here on every answer goes through the Responder, and IpcReply keeps its own reference to
  // the request.
  Responder reply(std::make_shared<IpcReply>(request));
  const char* address = webkit_uri_scheme_request_get_uri(request);
  std::optional<std::string> name = command_from_address(address ? address : "");
  if (!name) {
    reply.error(not_found_text(address ? address : ""));
    return;
  }
  // A command never runs on part of its arguments.
  Result<Bytes> raw = read_request_body(request);
  if (!raw.ok()) {
    reply.error("Could not read the arguments of command " + *name + ": " + raw.error());
    return;
  }
  const char* type = headers ? soup_message_headers_get_content_type(headers, nullptr) : nullptr;
  // A missing Content-Type is read as JSON, so an empty body becomes {}.
  auto body = read_body(type ? type : "application/json", std::move(*raw));
  if (!body.ok()) {
    reply.error(body.error());
    return;
  }

  CommandMessage msg{*name, std::move(*body), std::move(reply), shell->app()};
  try {
    // rfind with position 0 is a prefix test for "plugin:". The capability check uses this
    // window's label.
    if (name->rfind("plugin:", 0) == 0) {
      if (!capability_allows(shell->context().config.capability, shell->window_config().label, *name)) {
        msg.reply.error(not_allowed_text(*name, shell->window_config().label));
        return;
      }
      call_shell_operation(*shell, std::move(msg));
      return;
    }
    // This name is special only with the automation option; otherwise it goes to the handler like
    // any other name.
    if (shell->options().automation && *name == "automation:emit_from_worker") {
      emit_from_worker(*shell, std::move(msg));
      return;
    }
    if (!shell->handler()(std::move(msg))) msg.reply.error(not_found_text(msg.name));
  } catch (const std::exception& e) {
    // A store command's broken invariant: the page's call is answered by the dropped reply;
    // the process keeps serving.
    std::cerr << "command " << *name << " panicked: " << e.what() << std::endl;
  }
}

void add_channel_headers(SoupMessageHeaders* headers) {
  // Only the app origin is named, never "*".
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kAppOrigin).c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
  soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type");
  // no-store keeps command answers out of any cache, and nosniff makes the page use the declared
  // type.
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
}

}  // namespace

// The request gets its own reference, so it stays valid until an answer is sent, whichever thread
// sends it.
IpcReply::IpcReply(WebKitURISchemeRequest* request) : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}

IpcReply::~IpcReply() {
  // Only reached without an answer if a Responder was never made from this sink; the last
  // reference of a WebKit object is still dropped on the main thread.
  if (request_) answer(500, "text/plain; charset=utf-8", to_bytes("The command ended without an answer."));
}

void IpcReply::json(std::string text) { answer(200, "application/json", to_bytes(text)); }

void IpcReply::bytes(Bytes data) { answer(200, "application/octet-stream", std::move(data)); }

void IpcReply::error(std::string text) { answer(kErrorStatus, "text/plain; charset=utf-8", to_bytes(text)); }

void IpcReply::answer(int status, const char* content_type, Bytes body) {
  // request_ is emptied by the move below, so only the first answer is sent and later calls return
  // here.
  if (!request_) return;
  // The reference travels to the main loop and is dropped there with the pending answer.
  auto* pending = new PendingAnswer{std::move(request_), status, content_type, std::move(body)};
  // The destroy notify frees PendingAnswer, which drops the request reference.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<PendingAnswer*>(data);
        finish(p->request.get(), p->status, p->content_type, std::move(p->body));
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<PendingAnswer*>(data); });
}

void IpcReply::finish(WebKitURISchemeRequest* request, int status, const char* content_type, Bytes body) {
  // The body moves to the heap and GBytes wraps it without a copy. The free func deletes it when
  // the last GBytes reference is dropped.
  auto* owned = new Bytes(std::move(body));
  BytesPtr bytes(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer b) { delete static_cast<Bytes*>(b); }, owned));
  ObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  ObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  add_channel_headers(headers);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void install_ipc_channel(Shell& shell, WebKitWebContext* context) {
  // No destroy notify is given, so the Shell must outlive the web context.
  webkit_web_context_register_uri_scheme(context, std::string(kIpcScheme).c_str(), on_ipc_request, &shell, nullptr);
}

}  // namespace qm::shell
