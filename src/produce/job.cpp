/*
 * Reads a production job from parsed JSON. A Job holds a JobDoc list and one Bates record, each
 * JobDoc holds a Redaction list, and each Redaction holds a rectangle list. Every record goes
 * through json::read_record with a table that pairs each member name with a flag, the field it
 * fills and the reader for its value. The two texts passed with each table name the record and its
 * element count, and each count equals the size of its table. Any reader's failure is returned
 * unchanged to the caller.
 */
#include "produce/job.h"

namespace qm {

namespace {

using json::member;
using json::Value;

// u64 and usize both wrap read_u64 and differ only in the type name passed to it, so start and
// digits each read under their own name.
Result<std::uint64_t> u64(const Value& v) { return json::read_u64(v, "u64"); }
Result<std::uint64_t> usize(const Value& v) { return json::read_u64(v, "usize"); }

Result<Redaction> read_redaction(const Value& v) {
  Redaction r;
  QM_TRY_VOID(json::read_record(
      v, "struct Redaction", "struct Redaction with 3 elements",
      {member("page", false, r.page, json::read_u16), member("rects", false, r.rects, deserialize_rect_list),
       member("label", true, r.label, json::read_string)}));
  return r;
}

Result<JobDoc> read_job_doc(const Value& v) {
  JobDoc d;
  QM_TRY_VOID(json::read_record(v, "struct JobDoc", "struct JobDoc with 4 elements",
                                {member("path", false, d.path, json::read_string),
                                 member("redactions", true, d.redactions, Redaction::deserialize_list),
                                 member("request", true, d.request, json::read_string),
                                 member("description", true, d.description, json::read_string)}));
  return d;
}

}  // namespace

Result<Rect> deserialize_rect(const Value& v) {
  Rect r;
  QM_TRY_VOID(json::read_record(v, "struct Rect", "struct Rect with 4 elements",
                                {member("x", false, r.x, json::read_f32), member("y", false, r.y, json::read_f32),
                                 member("w", false, r.w, json::read_f32), member("h", false, r.h, json::read_f32)}));
  return r;
}

Result<std::vector<Rect>> deserialize_rect_list(const Value& v) { return json::read_list<Rect>(v, deserialize_rect); }

Result<std::vector<Redaction>> Redaction::deserialize_list(const Value& v) {
  return json::read_list<Redaction>(v, read_redaction);
}

Result<std::vector<JobDoc>> JobDoc::deserialize_list(const Value& v) {
  return json::read_list<JobDoc>(v, read_job_doc);
}

Result<Bates> Bates::deserialize(const Value& v) {
  Bates b;
  QM_TRY_VOID(json::read_record(
      v, "struct Bates", "struct Bates with 9 elements",
      {member("enabled", false, b.enabled, json::read_bool), member("prefix", false, b.prefix, json::read_string),
       member("start", false, b.start, u64), member("digits", false, b.digits, usize),
       member("suffix", true, b.suffix, json::read_string), member("position", false, b.position, json::read_string),
       member("size", false, b.size, json::read_f32), member("margin", false, b.margin, json::read_f32),
       member("legend", true, b.legend, json::read_string)}));
  return b;
}

Result<Job> Job::deserialize(const Value& v) {
  Job j;
  QM_TRY_VOID(json::read_record(
      v, "struct Job", "struct Job with 5 elements",
      {member("docs", false, j.docs, JobDoc::deserialize_list), member("bates", false, j.bates, Bates::deserialize),
       member("out_dir", false, j.out_dir, json::read_string),
       member("name_by_bates", false, j.name_by_bates, json::read_bool), member("dpi", false, j.dpi, json::read_u16)}));
  return j;
}

}  // namespace qm
