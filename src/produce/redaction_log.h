#pragma once
// The redaction-log rows of one produced page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "produce/job.h"

namespace qm::produce {

// One row per redaction, in order: the page's Bates label, the source file name, the 1-based
// page number and the reason as given ("Redacted" when it is empty; never trimmed).
void add_redaction_log_rows(std::string& log, const std::vector<const Redaction*>& redactions,
                            std::string_view bates_label, std::string_view source_file_name, std::uint32_t page_number);

}  // namespace qm::produce
