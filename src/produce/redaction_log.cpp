/*
 * Appends one CSV row per redaction of a page to the growing redaction log, without clearing it.
 */
#include "produce/redaction_log.h"

#include "produce/csv_log.h"

namespace qm::produce {

void add_redaction_log_rows(std::string& log, const std::vector<const Redaction*>& redactions,
                            std::string_view bates_label, std::string_view source_file_name,
                            std::uint32_t page_number) {
  // Formatted once and shared by every row; a page without redactions adds nothing.
  const std::string page = std::to_string(page_number);
  for (const Redaction* redaction : redactions) {
    std::string_view reason = redaction->label.empty() ? std::string_view("Redacted") : redaction->label;
    log += csv_row({bates_label, source_file_name, page, reason});
  }
}

}  // namespace qm::produce
