// app://localhost/: the embedded page, with its content-security policy on HTML.

#include "shell/asset_server.h"
#include "shell/glib_handles.h"
#include "shell/shell.h"

namespace qm::shell {

namespace {

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const AppContext& context = shell->context();
  ServedFile file = serve(context.assets, context.config.policy, webkit_uri_scheme_request_get_uri(request));

  // The body moves to the heap and the GBytes owns it, deleting it through the free function once
  // the stream and the response drop their references.
  auto* body = new Bytes(std::move(file.body));
  BytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer b) { delete static_cast<Bytes*>(b); }, body));
  ObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  ObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(file.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), file.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", file.content_type.c_str());
  // Only HTML responses carry a policy; nosniff tells the web view to keep the content type set
  // here instead of guessing one.
  if (file.policy) soup_message_headers_append(headers, "Content-Security-Policy", file.policy->c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void install_app_scheme(Shell& shell, WebKitWebContext* context) {
  // The shell's address is the handler's data, so the Shell must outlive any request made through
  // this scheme.
  webkit_web_context_register_uri_scheme(context, std::string(kAppScheme).c_str(), on_app_request, &shell, nullptr);
}

}  // namespace qm::shell
