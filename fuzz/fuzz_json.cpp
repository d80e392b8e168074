// JSON reading and writing: the parser on any bytes, the typed readers on what it gives, and
// the writer's string and float forms read back unchanged.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json_read.h"
#include "core/json_write.h"
#include "fuzz_check.h"

namespace {

using qm::fuzz::starts_with;
using qm::json::Value;

bool is_reader_error(std::string_view text) {
  return starts_with(text, "invalid type: ") || starts_with(text, "invalid value: ");
}

// Every typed reader on one value: each succeeds exactly for its own type and range, or
// fails with one of its two texts.
void check_readers(const Value& v) {
  QM_FUZZ_CHECK(!qm::json::describe(v).empty(), "every value has a description");

  auto s = qm::json::read_string(v);
  QM_FUZZ_CHECK(s.ok() == v.is_string(), "read_string accepts exactly strings");
  if (!s.ok()) QM_FUZZ_CHECK(is_reader_error(s.error()), "read_string error text");
  if (s.ok()) {
    // The writer's string form reads back as the same text.
    std::string written;
    qm::json::write_string(written, *s);
    auto back = qm::json::parse(written);
    QM_FUZZ_CHECK(back && back->is_string() && back->get<std::string>() == *s, "write_string round trip");
  }

  auto b = qm::json::read_bool(v);
  QM_FUZZ_CHECK(b.ok() == v.is_boolean(), "read_bool accepts exactly booleans");

  const bool integer = v.is_number_integer();  // signed or unsigned integer token
  auto u16 = qm::json::read_u16(v);
  if (u16.ok())
    QM_FUZZ_CHECK(integer && v == Value(*u16), "read_u16 keeps the value");
  else
    QM_FUZZ_CHECK(is_reader_error(u16.error()), "read_u16 error text");
  auto i32 = qm::json::read_i32(v);
  if (i32.ok())
    QM_FUZZ_CHECK(integer && v == Value(*i32), "read_i32 keeps the value");
  else
    QM_FUZZ_CHECK(is_reader_error(i32.error()), "read_i32 error text");
  auto u32 = qm::json::read_u32(v);
  if (u32.ok())
    QM_FUZZ_CHECK(integer && v == Value(*u32), "read_u32 keeps the value");
  else
    QM_FUZZ_CHECK(is_reader_error(u32.error()), "read_u32 error text");
  auto u64 = qm::json::read_u64(v);
  if (u64.ok())
    QM_FUZZ_CHECK(integer && v == Value(*u64), "read_u64 keeps the value");
  else
    QM_FUZZ_CHECK(is_reader_error(u64.error()), "read_u64 error text");
  if (integer && v.is_number_unsigned()) QM_FUZZ_CHECK(u64.ok(), "read_u64 takes every unsigned integer");

  auto f = qm::json::read_f32(v);
  QM_FUZZ_CHECK(f.ok() == v.is_number(), "read_f32 accepts exactly numbers");
  if (f.ok() && std::isfinite(*f)) {
    // The shortest float form reads back as the same 32-bit float.
    std::string written;
    qm::json::write_f32(written, *f);
    auto back = qm::json::parse(written);
    QM_FUZZ_CHECK(back.has_value(), "write_f32 writes JSON");
    auto again = qm::json::read_f32(*back);
    QM_FUZZ_CHECK(again.ok() && *again == *f && std::signbit(*again) == std::signbit(*f), "write_f32 round trip");
  }

  auto opt = qm::json::read_optional_string(v);
  QM_FUZZ_CHECK(opt.ok() == (v.is_string() || v.is_null()), "read_optional_string accepts strings and null");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto loose = qm::json::parse(text);
  auto strict = qm::json::parse(text, {.reject_duplicate_keys = true});
  QM_FUZZ_CHECK(!strict || loose, "a text without repeated keys is also read without the check");
  if (strict) QM_FUZZ_CHECK(*strict == *loose, "both readings agree");
  if (!loose) return 0;

  auto again = qm::json::parse(loose->dump());
  QM_FUZZ_CHECK(again && *again == *loose, "a value reads back from its JSON text");
  check_readers(*loose);
  if (loose->is_structured()) {
    for (const Value& element : *loose) check_readers(element);
  }
  return 0;
}
