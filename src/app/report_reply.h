#pragma once

#include <vector>

#include "app/command.h"
#include "state/state.h"

namespace qm {

// Answers a list of reports as one compact JSON array ("[]" when empty).
inline void reply_report_list(Responder& reply, const std::vector<Report>& reports) {
  reply.json(serialize_report_list(reports));
}

}  // namespace qm
