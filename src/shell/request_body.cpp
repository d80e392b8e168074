/*
 * Drains a GIO input stream into a byte vector, using blocking reads of up to 16 KiB until a read
 * returns zero.
 */
#include "shell/request_body.h"

#include <string>

#include "shell/glib_handles.h"

namespace qm::shell {

Result<Bytes> read_request_stream(GInputStream* stream) {
  Bytes out;
  if (!stream) return out;
  std::uint8_t buffer[16384];
  for (;;) {
    GError* raw_error = nullptr;
    const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &raw_error);
    // Wrapping the error at once frees it on every path out of this iteration.
    const ErrorPtr error(raw_error);
    if (n == 0) return out;
    if (n < 0) return fail(error && error->message ? error->message : "the stream ended with an unknown error");
    out.insert(out.end(), buffer, buffer + n);
  }
}

}  // namespace qm::shell
