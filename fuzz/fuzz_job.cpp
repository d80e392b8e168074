// The production job readers on any JSON: every failure is one of the four record texts, and
// a Job that was read reads back the same from both record forms (object and array).

#include <cstdint>
#include <string_view>

#include "core/json_read.h"
#include "fuzz_check.h"
#include "produce/job.h"

namespace {

using qm::json::Value;

// The record forms a page may send: an object keyed by member name, or an array of the
// members in declaration order.
Value rect_value(const qm::Rect& r, bool as_array) {
  if (as_array) return Value::array({r.x, r.y, r.w, r.h});
  return Value{{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
}

Value redaction_value(const qm::Redaction& r, bool as_array) {
  Value rects = Value::array();
  for (const qm::Rect& rect : r.rects) rects.push_back(rect_value(rect, as_array));
  if (as_array) return Value::array({r.page, rects, r.label});
  return Value{{"page", r.page}, {"rects", rects}, {"label", r.label}};
}

Value doc_value(const qm::JobDoc& d, bool as_array) {
  Value redactions = Value::array();
  for (const qm::Redaction& r : d.redactions) redactions.push_back(redaction_value(r, as_array));
  if (as_array) return Value::array({d.path, redactions, d.request, d.description});
  return Value{{"path", d.path}, {"redactions", redactions}, {"request", d.request}, {"description", d.description}};
}

Value bates_value(const qm::Bates& b, bool as_array) {
  if (as_array) {
    return Value::array({b.enabled, b.prefix, b.start, b.digits, b.suffix, b.position, b.size, b.margin, b.legend});
  }
  return Value{{"enabled", b.enabled}, {"prefix", b.prefix}, {"start", b.start},
               {"digits", b.digits},   {"suffix", b.suffix}, {"position", b.position},
               {"size", b.size},       {"margin", b.margin}, {"legend", b.legend}};
}

Value job_value(const qm::Job& j, bool as_array) {
  Value docs = Value::array();
  for (const qm::JobDoc& d : j.docs) docs.push_back(doc_value(d, as_array));
  if (as_array) return Value::array({docs, bates_value(j.bates, as_array), j.out_dir, j.name_by_bates, j.dpi});
  return Value{{"docs", docs},
               {"bates", bates_value(j.bates, as_array)},
               {"out_dir", j.out_dir},
               {"name_by_bates", j.name_by_bates},
               {"dpi", j.dpi}};
}

template <class R>
void check_failure_text(const R& result) {
  if (!result.ok()) QM_FUZZ_CHECK(qm::fuzz::is_record_error(result.error()), "a reader fails with a record text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = qm::json::parse(text);
  if (!value) return 0;

  // The inner readers get the same value, so the fuzzer reaches each of them directly.
  check_failure_text(qm::deserialize_rect_list(*value));
  check_failure_text(qm::Redaction::deserialize_list(*value));
  check_failure_text(qm::JobDoc::deserialize_list(*value));
  check_failure_text(qm::Bates::deserialize(*value));

  auto job = qm::Job::deserialize(*value);
  check_failure_text(job);
  if (!job.ok()) return 0;

  auto as_object = qm::Job::deserialize(job_value(*job, false));
  QM_FUZZ_CHECK(as_object.ok() && *as_object == *job, "a Job reads back from its object form");
  auto as_array = qm::Job::deserialize(job_value(*job, true));
  QM_FUZZ_CHECK(as_array.ok() && *as_array == *job, "a Job reads back from its array form");
  return 0;
}
