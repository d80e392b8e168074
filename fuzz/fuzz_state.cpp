// The state file reader on any bytes: a text it accepts must survive the write of the state
// file and the compact history reply unchanged.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json_read.h"
#include "fuzz_check.h"
#include "state/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto state = qm::State::parse(text);
  if (!state) return 0;

  const std::string written = state->to_indented_json();
  auto again = qm::State::parse(written);
  QM_FUZZ_CHECK(again.has_value(), "the written state file reads back");
  QM_FUZZ_CHECK(*again == *state, "the written state file holds the same State");
  QM_FUZZ_CHECK(again->to_indented_json() == written, "writing is stable");

  const std::string list = qm::serialize_report_list(state->history);
  auto replies = qm::json::parse(list, {.reject_duplicate_keys = true});
  QM_FUZZ_CHECK(replies && replies->is_array() && replies->size() == state->history.size(),
                "the history reply is one array entry per report");
  for (std::size_t i = 0; i < state->history.size(); ++i) {
    std::string one;
    state->history[i].serialize(one);
    QM_FUZZ_CHECK(qm::json::parse(one) == (*replies)[i], "a reply entry is the report's compact object");
  }
  return 0;
}
