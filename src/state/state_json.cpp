/*
 * Converts the saved State to and from JSON. State::parse first parses the text with duplicate
 * keys rejected, then read_state, read_report and read_out_file fill fresh structs through member
 * tables that bind each key to a field. write_out_file and write_report write those same keys, and
 * both to_indented_json and Report::serialize use them. fresh builds a default State whose install
 * identifier comes from uuid_v4_text over random bytes.
 */
#include <openssl/rand.h>

#include <cstdio>

#include "core/json_read.h"
#include "core/json_write.h"
#include "core/panic.h"
#include "state/state.h"

namespace qm {

namespace {

using json::member;
using json::Value;

// member binds each key to a field of f by reference, so read_record fills f in place, and f is
// returned only after that call.
Result<OutFile> read_out_file(const Value& v) {
  OutFile f;
  QM_TRY_VOID(json::read_record(
      v, "struct OutFile", "struct OutFile with 9 elements",
      {member("source", false, f.source, json::read_string), member("output", false, f.output, json::read_string),
       member("first", false, f.first, json::read_string), member("last", false, f.last, json::read_string),
       member("pages", false, f.pages, json::read_u32), member("redactions", false, f.redactions, json::read_u32),
       member("sha256", false, f.sha256, json::read_string), member("request", true, f.request, json::read_string),
       member("description", true, f.description, json::read_string)}));
  return f;
}

Result<Report> read_report(const Value& v) {
  Report r;
  // Wraps read_list<OutFile> as a one-argument reader, so the nested file list fits the same
  // member shape as the plain fields.
  auto files = [](const Value& x) { return json::read_list<OutFile>(x, read_out_file); };
  QM_TRY_VOID(json::read_record(
      v, "struct Report", "struct Report with 6 elements",
      {member("folder", true, r.folder, json::read_string), member("created", true, r.created, json::read_string),
       member("files", false, r.files, files), member("log", false, r.log, json::read_string),
       member("redaction_log", false, r.redaction_log, json::read_string),
       member("pages", false, r.pages, json::read_u32)}));
  return r;
}

Result<State> read_state(const Value& v) {
  State s;
  auto history = [](const Value& x) { return json::read_list<Report>(x, read_report); };
  QM_TRY_VOID(json::read_record(
      v, "struct State", "struct State with 5 elements",
      {member("install_id", false, s.install_id, json::read_string),
       member("telemetry", false, s.telemetry, json::read_bool),
       member("output_root", true, s.output_root, json::read_optional_string),
       member("history", true, s.history, history), member("rating_asked", true, s.rating_asked, json::read_bool)}));
  return s;
}

void write_out_file(json::Writer& w, const OutFile& f) {
  w.begin_object();
  w.key("source").string(f.source);
  w.key("output").string(f.output);
  w.key("first").string(f.first);
  w.key("last").string(f.last);
  // The 32-bit counts widen to u64 without loss.
  w.key("pages").u64(f.pages);
  w.key("redactions").u64(f.redactions);
  w.key("sha256").string(f.sha256);
  w.key("request").string(f.request);
  w.key("description").string(f.description);
  w.end_object();
}

void write_report(json::Writer& w, const Report& r) {
  w.begin_object();
  w.key("folder").string(r.folder);
  w.key("created").string(r.created);
  w.key("files").begin_array();
  for (const OutFile& f : r.files) write_out_file(w, f);
  w.end_array();
  w.key("log").string(r.log);
  w.key("redaction_log").string(r.redaction_log);
  w.key("pages").u64(r.pages);
  w.end_object();
}

}  // namespace

std::optional<State> State::parse(std::string_view text) {
  // A key given twice makes the parse fail, so no later value silently overrides an earlier one.
  auto value = json::parse(text, json::ParseOptions{.reject_duplicate_keys = true});
  if (!value) return std::nullopt;
  auto state = read_state(*value);
  // A JSON syntax error and a record that does not match both end as nullopt.
  if (!state.ok()) return std::nullopt;
  return std::move(state).value();
}

// Works on a copy, so the caller's bytes stay unchanged. The version and variant bits are forced:
// b[6]=0xAB becomes 0x4B and b[8]=0xFF becomes 0xBF.
std::string uuid_v4_text(const unsigned char bytes[16]) {
  unsigned char b[16];
  for (int i = 0; i < 16; ++i) b[i] = bytes[i];
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  // 32 hex digits, four hyphens and the terminating NUL make 37.
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

State State::fresh() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) fatal("no random bytes for a fresh install identifier");
  // Every other field keeps its default: telemetry on, no output root and an empty history.
  State s;
  s.install_id = uuid_v4_text(bytes);
  return s;
}

std::string State::to_indented_json() const {
  std::string out;
  json::Writer w(out, /*indented=*/true);
  w.begin_object();
  w.key("install_id").string(install_id);
  w.key("telemetry").boolean(telemetry);
  // The key is always written and holds null when no root is set, so the file keeps the same keys
  // either way.
  w.key("output_root");
  if (output_root) {
    w.string(*output_root);
  } else {
    w.null();
  }
  w.key("history").begin_array();
  for (const Report& r : history) write_report(w, r);
  w.end_array();
  w.key("rating_asked").boolean(rating_asked);
  w.end_object();
  return out;
}

void Report::serialize(std::string& out) const {
  // A writer without the indented flag gives the compact form, added to the end of out so that
  // serialize_report_list can join reports.
  json::Writer w(out);
  write_report(w, *this);
}

std::string serialize_report_list(const std::vector<Report>& reports) {
  std::string out = "[";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    // A comma goes before every report except the first, and an empty list gives "[]".
    if (i) out.push_back(',');
    reports[i].serialize(out);
  }
  out.push_back(']');
  return out;
}

}  // namespace qm
