/*
 * Tests read_request_stream with a hand-made GObject input stream that supplies a chosen number of
 * bytes and then ends or fails. A failed read must come back as an error carrying the stream's
 * message, not as a shorter body. A stream that ends, or a null stream, must read as the whole
 * body.
 */
#include "shell/request_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// An input stream that gives `ok_bytes` bytes of 'a', a few at a time, then fails every read
// (or, with `fails` false, ends): a request body cut off by a broken read.
struct BrokenStream {
  // The parent instance comes first so that a pointer to this struct is also a valid GInputStream
  // pointer.
  GInputStream parent;
  gsize ok_bytes;
  gsize given;
  gboolean fails;
};
struct BrokenStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(BrokenStream, broken_stream, G_TYPE_INPUT_STREAM)

gssize broken_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* self = reinterpret_cast<BrokenStream*>(stream);
  // Once all ok_bytes are given, every later read returns 0 for end of stream, or -1 with a
  // connection-closed error when fails is set.
  if (self->given == self->ok_bytes) {
    if (!self->fails) return 0;
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, "Connection closed by the peer");
    return -1;
  }
  // Each call gives at most 1000 bytes, so the 40000-byte cases take 40 reads before the end or
  // the failure.
  const gsize n = std::min<gsize>({count, self->ok_bytes - self->given, 1000});
  std::fill_n(static_cast<char*>(buffer), n, 'a');
  self->given += n;
  return static_cast<gssize>(n);
}

void broken_stream_class_init(BrokenStreamClass* klass) { G_INPUT_STREAM_CLASS(klass)->read_fn = broken_stream_read; }
void broken_stream_init(BrokenStream*) {}

GInputStream* broken_stream(gsize ok_bytes, bool fails) {
  // GObject zero-fills a new instance, so given starts at 0.
  auto* s = static_cast<BrokenStream*>(g_object_new(broken_stream_get_type(), nullptr));
  s->ok_bytes = ok_bytes;
  s->fails = fails;
  return G_INPUT_STREAM(s);
}

TEST(ReadRequestStream, AFailedReadIsAnErrorNotAShorterBody) {
  struct Case {
    gsize ok_bytes;
    bool fails;
  } cases[] = {{0, true}, {5, true}, {40000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ok_bytes);
    GInputStream* stream = broken_stream(c.ok_bytes, c.fails);
    qm::Result<qm::Bytes> body = qm::shell::read_request_stream(stream);
    g_object_unref(stream);
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error(), "Connection closed by the peer");
  }
}

TEST(ReadRequestStream, AWholeBodyIsReadToItsEnd) {
  for (gsize size : {gsize{0}, gsize{5}, gsize{40000}}) {
    SCOPED_TRACE(size);
    GInputStream* stream = broken_stream(size, false);
    qm::Result<qm::Bytes> body = qm::shell::read_request_stream(stream);
    g_object_unref(stream);
    ASSERT_TRUE(body.ok()) << body.error();
    EXPECT_EQ(std::string(body->begin(), body->end()), std::string(size, 'a'));
  }
  // A request without a body.
  qm::Result<qm::Bytes> none = qm::shell::read_request_stream(nullptr);
  // A null stream is accepted and gives a successful, empty body.
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

}  // namespace
