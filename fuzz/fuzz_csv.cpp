// The CSV rows of the production logs on any fields: a row parses back into the same fields
// under RFC 4180 (with a line feed ending each record, as the logs are written), a field is
// quoted exactly when it holds a comma, a quotation mark or a line feed, and a whole log
// reads back as one record per row with the header's column count.
//
// Input: the first byte separates the fields of the rest (so any byte can be in a field).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "produce/csv_log.h"
#include "produce/job.h"
#include "produce/redaction_log.h"

namespace {

using Record = std::vector<std::string>;

// A strict RFC 4180 reader: quoted fields double their quotation marks, bare fields hold no
// quotation mark, a line feed outside quotes ends the record. Nothing when the text breaks
// the grammar or does not end with a line feed.
std::optional<std::vector<Record>> parse_csv(std::string_view text) {
  std::vector<Record> records;
  std::size_t i = 0;
  while (i < text.size()) {
    Record record;
    for (;;) {
      std::string field;
      if (i < text.size() && text[i] == '"') {
        ++i;
        for (;;) {
          if (i >= text.size()) return std::nullopt;  // unterminated quote
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          field += text[i++];
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n') {
          if (text[i] == '"') return std::nullopt;  // a quotation mark inside a bare field
          field += text[i++];
        }
      }
      record.push_back(std::move(field));
      if (i >= text.size()) return std::nullopt;  // no line feed after the last record
      if (text[i] == ',') {
        ++i;
        continue;
      }
      if (text[i] != '\n') return std::nullopt;  // text after a closing quotation mark
      ++i;
      break;
    }
    records.push_back(std::move(record));
  }
  return records;
}

bool needs_quotes(std::string_view field) { return field.find_first_of(",\"\n") != std::string_view::npos; }

void check_row(const std::vector<std::string_view>& fields) {
  const std::string line = qm::produce::csv_row(fields);
  QM_FUZZ_CHECK(!line.empty() && line.back() == '\n', "a row ends with a line feed");
  auto records = parse_csv(line);
  QM_FUZZ_CHECK(records.has_value(), "a row is valid RFC 4180");
  QM_FUZZ_CHECK(records->size() == 1, "a row is one record");
  const Record& record = records->front();
  QM_FUZZ_CHECK(record.size() == fields.size(), "a row keeps its field count");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    QM_FUZZ_CHECK(record[i] == fields[i], "a field reads back unchanged");
  }

  // Quoting is minimal: a bare field is written byte for byte, a quoted one only when needed.
  std::string bare;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) bare += ',';
    if (needs_quotes(fields[i])) {
      bare += '"';
      for (char c : fields[i]) {
        if (c == '"') bare += '"';
        bare += c;
      }
      bare += '"';
    } else {
      bare += fields[i];
    }
  }
  bare += '\n';
  QM_FUZZ_CHECK(line == bare, "a field is quoted exactly when it holds a comma, quote or line feed");
}

// A production log of rows built from the fields, nine to a row as the log has them.
void check_production_log(const std::vector<std::string_view>& fields) {
  std::string log(qm::produce::kProductionLogHeader);
  std::size_t rows = 0;
  for (std::size_t start = 0; start < fields.size(); start += 9, ++rows) {
    std::vector<std::string_view> row;
    for (std::size_t k = 0; k < 9; ++k) row.push_back(start + k < fields.size() ? fields[start + k] : "");
    log += qm::produce::csv_row(row);
  }
  auto records = parse_csv(log);
  QM_FUZZ_CHECK(records.has_value(), "a production log is valid RFC 4180");
  QM_FUZZ_CHECK(records->size() == rows + 1, "a production log is its header and one record per row");
  for (const Record& record : *records) QM_FUZZ_CHECK(record.size() == 9, "every record has nine columns");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    QM_FUZZ_CHECK((*records)[1 + i / 9][i % 9] == fields[i], "a production log cell reads back unchanged");
  }
}

// A redaction log whose reasons are the fields after the first two (the Bates label and the
// source file name).
void check_redaction_log(const std::vector<std::string_view>& fields, std::uint32_t page) {
  if (fields.size() < 2) return;
  std::vector<qm::Redaction> redactions;
  for (std::size_t i = 2; i < fields.size(); ++i) redactions.push_back(qm::Redaction{0, {}, std::string(fields[i])});
  std::vector<const qm::Redaction*> pointers;
  for (const qm::Redaction& r : redactions) pointers.push_back(&r);
  std::string log(qm::produce::kRedactionLogHeader);
  qm::produce::add_redaction_log_rows(log, pointers, fields[0], fields[1], page);
  auto records = parse_csv(log);
  QM_FUZZ_CHECK(records.has_value(), "a redaction log is valid RFC 4180");
  QM_FUZZ_CHECK(records->size() == redactions.size() + 1, "a redaction log has one record per redaction");
  for (std::size_t i = 0; i < redactions.size(); ++i) {
    const Record& record = (*records)[i + 1];
    QM_FUZZ_CHECK(record.size() == 4, "a redaction record has four columns");
    QM_FUZZ_CHECK(record[0] == fields[0] && record[1] == fields[1], "label and source read back");
    QM_FUZZ_CHECK(record[2] == std::to_string(page), "the page number is decimal");
    const std::string& label = redactions[i].label;
    QM_FUZZ_CHECK(record[3] == (label.empty() ? "Redacted" : label), "the reason is the label or Redacted");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> fields = qm::fuzz::split(text.substr(1), text[0]);
  if (fields.size() > 64) return 0;
  check_row(fields);
  check_production_log(fields);
  check_redaction_log(fields, static_cast<std::uint32_t>(size * 2654435761u));
  return 0;
}
