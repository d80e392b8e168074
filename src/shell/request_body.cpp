#include "shell/request_body.h"

#include <string>

namespace qm::shell {

Result<Bytes> read_request_stream(GInputStream* stream) {
  Bytes out;
  if (!stream) return out;
  std::uint8_t buffer[16384];
  for (;;) {
    GError* error = nullptr;
    const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &error);
    if (n == 0) return out;
    if (n < 0) {
      std::string text = error && error->message ? error->message : "the stream ended with an unknown error";
      if (error) g_error_free(error);
      return fail(std::move(text));
    }
    out.insert(out.end(), buffer, buffer + n);
  }
}

}  // namespace qm::shell
